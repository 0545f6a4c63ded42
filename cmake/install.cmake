# Installing and uninstalling, included by the top-level CMakeLists.txt before
# any install rule, so that its first step runs before anything is installed.
#
#   cmake --install BUILD [--prefix P]       (make install)
#   cmake --build BUILD --target uninstall   (make uninstall)
#
# The install's first step notes which of the paths below are missing
# (install_record.cmake); uninstall removes the files of the install
# manifest, brings the desktop's indexes up to date and removes what the
# install made, folders once they are empty (uninstall.cmake).
include(GNUInstallDirs)

# The desktop entry, the MIME type, the thumbnailer and the icons are for
# freedesktop.org desktops, and the icons are drawn by a program of this
# build, which must run where it is built.
if(UNIX AND NOT APPLE AND NOT CMAKE_CROSSCOMPILING)
  set(HELMET_DESKTOP ON)
else()
  set(HELMET_DESKTOP OFF)
endif()

# Every folder that an install rule puts files in, and the desktop indexes
# that the install makes when they are missing (desktop_caches.cmake),
# relative to the prefix.
set(HELMET_INSTALL_PATHS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1)
if(HELMET_DESKTOP)
  list(APPEND HELMET_INSTALL_PATHS
       ${CMAKE_INSTALL_DATADIR}/applications
       ${CMAKE_INSTALL_DATADIR}/applications/mimeinfo.cache
       ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
       ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
       ${CMAKE_INSTALL_DATADIR}/mime/packages
       ${CMAKE_INSTALL_DATADIR}/thumbnailers
       ${CMAKE_INSTALL_DATADIR}/mime/mime.cache
       ${CMAKE_INSTALL_DATADIR}/mime/application)
endif()

set(HELMET_INSTALL_RECORD ${CMAKE_BINARY_DIR}/install_made_paths.txt)
install(CODE "
  set(HELMET_INSTALL_PATHS \"${HELMET_INSTALL_PATHS}\")
  set(HELMET_INSTALL_RECORD \"${HELMET_INSTALL_RECORD}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install_record.cmake\")
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DRECORD=${HELMET_INSTALL_RECORD} -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what the last install from this build put in"
  VERBATIM)
