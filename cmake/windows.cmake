# The Windows build (make windows): cross-compiled with
# cmake/mingw-w64-x86_64.cmake against the static libraries that
# scripts/build-cross-libs.sh builds into build-windows/deps. Included by the
# top-level CMakeLists.txt before the libraries are looked up.

# Static libraries only, so that no program needs a DLL beside it: the import
# libraries (.dll.a) that lie beside some static ones, zlib's among them, are
# not taken.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# printf and its kin as C99 has them (%zu, %lld, the same %g as on Linux),
# from MinGW's own implementation rather than msvcrt.dll's.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

# Every program has its own main. SDL's headers would otherwise rename it to
# SDL_main for an SDL2main that this build leaves out.
add_compile_definitions(SDL_MAIN_HANDLED)

# The programs are console programs (see scripts/build-cross-libs.sh, which
# takes -mwindows out of sdl2.pc): helmed and helmview hide the console
# that Explorer gives them (common/platform_windows.cpp).

# The optimised programs go out without their symbol tables.
add_link_options($<$<CONFIG:Release>:-s>)

# Every program carries the toolset's application manifest (windows/
# toolset.rc): UTF-8 as its code page and real pixels on scaled screens.
# Called at the end of the top-level CMakeLists.txt, once every program is
# defined.
enable_language(RC)
set(HELMET_WINDOWS_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/../windows/toolset.rc)
function(helmet_add_manifests directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${HELMET_WINDOWS_RESOURCES})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    helmet_add_manifests(${subdirectory})
  endforeach()
endfunction()

# The zip for Windows users, dist/helmet-toolset-VERSION-windows-x64.zip
# (see windows-zip.cmake); make windows builds it.
function(helmet_windows_zip)
  set(programs helmed helmview pcxhelm helmtool)
  set(files)
  foreach(program ${programs})
    list(APPEND files $<TARGET_FILE:${program}>)
  endforeach()
  set(zip ${CMAKE_SOURCE_DIR}/dist/helmet-toolset-${PROJECT_VERSION}-windows-x64.zip)
  add_custom_target(windows_zip
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DDEPS=${HELMET_DEPS}
              "-DPROGRAMS=${files}" -DSTAGE=${CMAKE_BINARY_DIR}/zip -DZIP=${zip}
              -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/windows-zip.cmake
      DEPENDS ${programs}
      COMMENT "Making ${zip}"
      VERBATIM)
endfunction()
