# Run by `cmake --install` before anything is installed (see install.cmake):
# notes which of the paths that the install makes do not exist yet, with
# their missing parent folders, so that uninstall.cmake takes away again
# what the install made, and only that.
#
# In: HELMET_INSTALL_PATHS, the folders that install rules put files in and
#     the desktop indexes that the install may make, relative to the prefix;
#     HELMET_INSTALL_RECORD, the record file, one absolute path a line.
# The record keeps what earlier installs noted: a folder made by the first
# install already exists at the second.

set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "")
if(EXISTS "${HELMET_INSTALL_RECORD}")
  file(STRINGS "${HELMET_INSTALL_RECORD}" made)
endif()
foreach(relative IN LISTS HELMET_INSTALL_PATHS)
  set(path "${prefix}/${relative}")
  # Up from the path to the prefix, noting each one still missing.
  while(NOT EXISTS "${path}" AND NOT path STREQUAL prefix)
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
if(made)
  list(REMOVE_DUPLICATES made)
  list(JOIN made "\n" text)
  file(WRITE "${HELMET_INSTALL_RECORD}" "${text}\n")
endif()
