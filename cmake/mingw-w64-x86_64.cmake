# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 GCC (the POSIX
# threads variant, which C++ threads and <mutex> need):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# HELMET_DEPS is the prefix that `scripts/build-cross-libs.sh mingw` fills
# with SDL2, libpng and GoogleTest (default: deps/ in the build folder);
# zlib comes from the MinGW sysroot (Debian's libz-mingw-w64-dev). The
# programs are linked statically, so they need no DLL beyond Windows' own,
# and tests run under Wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HELMET_MINGW_TRIPLE x86_64-w64-mingw32)
set(HELMET_MINGW_SYSROOT /usr/${HELMET_MINGW_TRIPLE})
set(CMAKE_C_COMPILER ${HELMET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HELMET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HELMET_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${HELMET_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${HELMET_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

if(NOT DEFINED HELMET_DEPS)
  set(HELMET_DEPS ${CMAKE_BINARY_DIR}/deps)
endif()
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HELMET_DEPS)

set(CMAKE_FIND_ROOT_PATH ${HELMET_DEPS} ${HELMET_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the target's .pc files only, and answers with the static
# libraries' dependencies too (Libs.private), since everything is linked
# statically.
set(ENV{PKG_CONFIG_LIBDIR} ${HELMET_DEPS}/lib/pkgconfig:${HELMET_MINGW_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments given to pkg-config")

# libgcc, libstdc++ and winpthread linked in: no DLL beside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine keeps its state in the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh --prefix
    ${CMAKE_BINARY_DIR}/wine)
