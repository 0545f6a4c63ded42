# `make uninstall`, the build's uninstall target: removes every file that
# the last `cmake --install` from this build put in, as its
# install_manifest.txt lists them, brings the desktop's indexes up to date
# (desktop_caches.cmake), then removes the folders that the install made
# (install_record.cmake noted them) once they are empty. A folder that was
# there before the install stays, empty or not.
#
#   cmake -DMANIFEST=install_manifest.txt -DRECORD=install_made_paths.txt -P uninstall.cmake
#
# The manifest names the files without DESTDIR: an install into DESTDIR is
# uninstalled with the same DESTDIR set.

cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: ${MANIFEST} is missing: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
set(files "")
foreach(file IN LISTS installed)
  list(APPEND files "$ENV{DESTDIR}${file}")
endforeach()
set(made "")
if(EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" made)
endif()

set(folders "")
set(shares "")
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "uninstall: cannot remove ${file}")
    endif()
  endif()
  # Every folder above the file is a candidate; only those the install made
  # will go.
  get_filename_component(folder "${file}" DIRECTORY)
  while(NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  # The data folders whose desktop indexes may name the file.
  if(file MATCHES "^(.*)/(mime/packages|applications|icons/hicolor)/")
    list(APPEND shares "${CMAKE_MATCH_1}")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/desktop_caches.cmake")
list(REMOVE_DUPLICATES shares)
foreach(share IN LISTS shares)
  helmet_update_desktop_caches("${share}" "${made}")
endforeach()

# Deepest first, so that a folder is empty once its own folders went.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(NOT folder IN_LIST made OR NOT IS_DIRECTORY "${folder}")
    continue()
  endif()
  file(GLOB left LIST_DIRECTORIES true "${folder}/*")
  if(NOT left)
    message(STATUS "Removing: ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()

# The record keeps what is still there.
set(kept "")
foreach(path IN LISTS made)
  if(EXISTS "${path}")
    list(APPEND kept "${path}")
  endif()
endforeach()
if(kept)
  list(JOIN kept "\n" text)
  file(WRITE "${RECORD}" "${text}\n")
else()
  file(REMOVE "${RECORD}")
endif()
