# The indexes that a freedesktop.org desktop reads from a data folder
# (PREFIX/share), brought up to date after the install put files in or the
# uninstall took them out. Included by the install (desktop/CMakeLists.txt)
# and by uninstall.cmake.
#
# - The MIME database, made by update-mime-database from mime/packages, and
#   the desktop entries' MIME index, applications/mimeinfo.cache, made by
#   update-desktop-database: file managers find the type of helmet files and
#   the editor for it only through them, so the install makes them. When
#   the uninstall leaves no source for an index that the install made, the
#   index goes; otherwise it is made again from what is left.
# - The icon theme's cache, icons/hicolor/icon-theme.cache, is refreshed
#   only where it exists: without one the desktop reads the icon folders.
#
# Nothing is run for an install into DESTDIR: a package's own scripts make
# the indexes on the machine it is installed on.

# The functions keep the policies of 3.25 (if's IN_LIST among them) inside
# the install script, which runs with none set.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# The files update-mime-database writes beside mime/packages, and the one it
# writes for the helmet file type in a folder of its own.
set(HELMET_MIME_DATABASE_FILES
    XMLnamespaces aliases generic-icons globs globs2 icons magic mime.cache subclasses
    treemagic types version application/x-helmet-animation.xml)

# Runs a program of the desktop's tools when it is there; says so when not.
function(helmet_run_tool tool)
  # A variable of its own for each tool: find_program does not look again
  # for a variable that is set.
  find_program(HELMET_TOOL_${tool} ${tool})
  if(NOT HELMET_TOOL_${tool})
    message(STATUS "${tool} not found: run it yourself once it is installed")
    return()
  endif()
  execute_process(COMMAND ${HELMET_TOOL_${tool}} ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "${tool} ${ARGN} failed (${status})")
  endif()
endfunction()

# share: the data folder; made: the paths the install made, as
# install_record.cmake noted them (empty at install time).
function(helmet_update_desktop_caches share made)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()

  set(mime "${share}/mime")
  file(GLOB packages "${mime}/packages/*.xml")
  if(packages)
    helmet_run_tool(update-mime-database "${mime}")
  elseif("${mime}/mime.cache" IN_LIST made)
    foreach(name IN LISTS HELMET_MIME_DATABASE_FILES)
      file(REMOVE "${mime}/${name}")
    endforeach()
  elseif(EXISTS "${mime}/mime.cache")
    helmet_run_tool(update-mime-database "${mime}")
  endif()
  # update-mime-database keeps a type's folder after its last type.
  if("${mime}/application" IN_LIST made AND IS_DIRECTORY "${mime}/application")
    file(GLOB left "${mime}/application/*")
    if(NOT left)
      file(REMOVE_RECURSE "${mime}/application")
    endif()
  endif()

  set(applications "${share}/applications")
  file(GLOB entries "${applications}/*.desktop")
  if(entries)
    helmet_run_tool(update-desktop-database -q "${applications}")
  elseif("${applications}/mimeinfo.cache" IN_LIST made)
    file(REMOVE "${applications}/mimeinfo.cache")
  elseif(EXISTS "${applications}/mimeinfo.cache")
    helmet_run_tool(update-desktop-database -q "${applications}")
  endif()

  if(EXISTS "${share}/icons/hicolor/icon-theme.cache")
    helmet_run_tool(gtk-update-icon-cache -q -t -f "${share}/icons/hicolor")
  endif()
endfunction()

cmake_policy(POP)
