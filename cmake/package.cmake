# The Debian package, helmet-toolset_VERSION_ARCH.deb, made by CPack's DEB
# generator from this build's install rules (scripts/release.sh runs it for
# make release). Included by the top-level CMakeLists.txt when HELMET_PACKAGE
# is on, after every other install rule.
#
# Beside what make install puts in, the package carries, as Debian's policy
# asks, the manual pages compressed (docs/CMakeLists.txt) and
# /usr/share/doc/helmet-toolset/ with the machine-readable copyright file,
# the changelog (changelog.gz, in Debian's format, made from CHANGELOG.md by
# scripts/debian-changelog.sh), the README and the samples.
# Its Depends line comes from dpkg-shlibdeps, which reads the libraries that
# the programs really link. The MIME database, the desktop entries' index and
# the icon cache are brought up to date on the machine it is installed on by
# the triggers of shared-mime-info, desktop-file-utils and the icon theme:
# the package has no maintainer scripts of its own.
set(HELMET_PACKAGE_NAME helmet-toolset)
set(HELMET_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${HELMET_PACKAGE_NAME})
set(HELMET_PACKAGE_MAINTAINER "Helmet toolset developers <helmet-toolset@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

# Debian's policy: the manual pages and the longer documents compressed with
# gzip -9n (no name, no time stamp, so that the same sources give the same
# package). Each is made in the build folder as FOLDER/NAME.gz from a copy
# named NAME, and installed from there.
set(package_files ${CMAKE_BINARY_DIR}/package)
set(compressed "")
function(helmet_package_gzip source folder name destination)
  set(copy ${package_files}/${folder}/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND gzip -9 -n -f ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${folder}/${name}"
    VERBATIM)
  install(FILES ${copy}.gz DESTINATION ${destination})
  set(compressed ${compressed} ${copy}.gz PARENT_SCOPE)
endfunction()
# The pages that docs/CMakeLists.txt writes with the version in them.
foreach(page ${HELMET_MANUAL_PAGES})
  get_filename_component(name ${page} NAME)
  helmet_package_gzip(${page} man ${name} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The changelog in Debian's format, made from CHANGELOG.md.
add_custom_command(
  OUTPUT ${package_files}/changelog.debian
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${HELMET_PACKAGE_NAME} ${HELMET_PACKAGE_MAINTAINER} ${package_files}/changelog.debian
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/scripts/debian-changelog.sh
  COMMENT "Writing the Debian changelog from CHANGELOG.md"
  VERBATIM)
helmet_package_gzip(${package_files}/changelog.debian doc changelog ${HELMET_PACKAGE_DOCDIR})
helmet_package_gzip(${PROJECT_SOURCE_DIR}/README.md doc README.md ${HELMET_PACKAGE_DOCDIR})
add_custom_target(package_files ALL DEPENDS ${compressed})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${HELMET_PACKAGE_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/samples/HELMETS.DAT ${PROJECT_SOURCE_DIR}/samples/HELMET.PCX
              ${PROJECT_SOURCE_DIR}/samples/DRIVERS.DAT ${PROJECT_SOURCE_DIR}/samples/RIDEZIR.DAT
        DESTINATION ${HELMET_PACKAGE_DOCDIR}/samples)

# The programs go in as Debian's own do: without their symbol tables and
# without the compilers' notes (.comment, .note). The install rules of the
# programs come before this one.
set(package_programs helmed pcxhelm helmview helmtool)
foreach(program ${package_programs})
  install(CODE "
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${program}>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  ")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${HELMET_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${HELMET_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HELMET_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first line is the summary, the others the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "editor and tools for the helmet pictures of an old DOS racing game
Four small programs for the 48 x 48 pixel, 256-colour driver helmets of an
old DOS racing game, rebuilt for today's machines:
 - helmed, the editor: paint a helmet magnified beside the game's palette,
   copy, paste, rotate, undo, fill and recolour, and save;
 - pcxhelm turns a 48 x 48 PCX picture into a one-frame helmet file;
 - helmview shows every frame of a helmet file;
 - helmtool moves helmets to and from PNG and PCX pictures that paint
   programs read, and writes the game palette for them; it compares helmet
   files, copies and swaps helmets with their drivers' names, and draws the
   thumbnails that file managers show for helmet files.
The files they write load in the game exactly as the game's own. Sample
helmets are in /usr/share/doc/helmet-toolset/samples.")
# The control files with the permissions Debian's tools give them
# (release.sh sets the umask for the folders of the staging install).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The install runs into a staging folder through DESTDIR, so the install
# step that makes the desktop's indexes leaves them out of the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
