# Cross-compiles to WebAssembly with Debian's emscripten:
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# emscripten's own toolchain file does the work; this one adds what Debian's
# emscripten needs here. HELMET_DEPS is the prefix that
# `scripts/build-cross-libs.sh emscripten` fills with SDL2, libpng, zlib and
# GoogleTest (default: deps/ in the build folder): emscripten's ports of
# those would be downloaded, which cannot happen here.
if(DEFINED ENV{EMSCRIPTEN})
  set(HELMET_EMSCRIPTEN_ROOT $ENV{EMSCRIPTEN})
else()
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE HELMET_EMSCRIPTEN_ROOT
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
include(${HELMET_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

if(NOT DEFINED HELMET_DEPS)
  set(HELMET_DEPS ${CMAKE_BINARY_DIR}/deps)
endif()
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HELMET_DEPS)
list(PREPEND CMAKE_FIND_ROOT_PATH ${HELMET_DEPS})

# pkg-config sees the prefix's .pc files only, with the static libraries'
# dependencies (Libs.private).
set(ENV{PKG_CONFIG_LIBDIR} ${HELMET_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments given to pkg-config")

# The environment emcc runs in. At -O2 and above its JavaScript optimiser
# needs acorn, which Debian installs under /usr/share/nodejs, where a node
# that is not Debian's own does not look. emcc is a Python program run by the
# python3 on PATH; Debian's own starts much faster than a version manager's
# shim.
set(HELMET_EMCC_ENV NODE_PATH=/usr/share/nodejs)
if(EXISTS /usr/bin/python3)
  list(APPEND HELMET_EMCC_ENV EMSDK_PYTHON=/usr/bin/python3)
endif()
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${HELMET_EMCC_ENV})
  set(CMAKE_${language}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${HELMET_EMCC_ENV})
endforeach()
