#!/usr/bin/env bash
# Builds the libraries that Debian ships only for Linux, for a cross target,
# from Debian's own source packages, as static libraries into PREFIX:
#
#   scripts/build-cross-libs.sh mingw PREFIX        SDL2, libpng, GoogleTest
#   scripts/build-cross-libs.sh emscripten PREFIX   SDL2, libpng, zlib, GoogleTest
#
# (make windows and make web run it with build-windows/deps and
# build-web/deps.) For MinGW, zlib is Debian's libz-mingw-w64-dev. GoogleTest
# is built from Debian's googletest package (/usr/src/googletest) for the
# cross-built unit tests.
#
# It builds once: when PREFIX holds a complete build made by this same script
# and toolchain, it does nothing. An interrupted build is started over.
#
# apt-get source needs deb-src entries. The machine's apt configuration is
# left as it is: apt gets a private sources list (the machine's own deb
# entries as deb-src), lists folder and cache through its -o options, all
# inside a scratch folder beside PREFIX that is removed at the end. A version
# can be listed before its source reaches the mirror; then the next version
# listed is tried.
#
# The licence texts of SDL2, libpng and zlib, as the sources carry them, go
# to PREFIX/share/licenses/, and the versions built to PREFIX/VERSIONS.
# JOBS sets the number of parallel compile jobs (default: every core).
set -euo pipefail

usage() {
    echo "usage: $0 mingw|emscripten PREFIX" >&2
    exit 2
}
[ $# -eq 2 ] || usage
target=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case $target in
    mingw) toolchain=$root/cmake/mingw-w64-x86_64.cmake ;;
    emscripten) toolchain=$root/cmake/emscripten.cmake ;;
    *) usage ;;
esac
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
say() { echo "build-cross-libs: $*"; }

# The stamp names what made the prefix: a changed script or toolchain file
# builds it again.
stamp=$prefix/.complete
recipe=$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
    say "$prefix is up to date"
    exit 0
fi
# A prefix left by an interrupted build holds the marker; any other content
# is not this script's to remove.
if [ -n "$(ls -A "$prefix")" ] && [ ! -f "$prefix/.building" ] && [ ! -f "$stamp" ]; then
    echo "build-cross-libs: $prefix holds files this script did not make; give an empty or new folder" >&2
    exit 1
fi
find "$prefix" -mindepth 1 -delete
touch "$prefix/.building"

work=$prefix.work
rm -rf "$work"
mkdir -p "$work"
log=$work/log
started=$SECONDS

# Runs a build step with its output in the log; shows the log's end when the
# step fails.
step() {
    if ! "$@" >>"$log" 2>&1; then
        echo "build-cross-libs: failed: $*" >&2
        tail -n 40 "$log" >&2
        echo "build-cross-libs: the whole log is $log" >&2
        exit 1
    fi
}

# --- Debian's source packages, through a private apt configuration --------

apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
apt_options=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
)

# The machine's deb entries, as deb-src entries for the same archives.
machine_list=
machine_parts=
eval "$(apt-config shell machine_list Dir::Etc::sourcelist/f machine_parts Dir::Etc::sourceparts/d)"
if [ -n "$machine_list" ] && [ -f "$machine_list" ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$machine_list" >"$apt_dir/sources.list"
else
    : >"$apt_dir/sources.list"
fi
for file in ${machine_parts:+"$machine_parts"*.list}; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
for file in ${machine_parts:+"$machine_parts"*.sources}; do
    [ -f "$file" ] || continue
    sed -E 's/^Types:.*\<deb\>.*$/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done

say "reading the source package lists"
# An archive without sources only warns; a missing package fails below.
apt-get "${apt_options[@]}" -qq update >>"$log" 2>&1 || say "apt-get update reported errors (see $log)"

# The versions of a source package that the lists name, newest first.
versions_of() {
    local package=$1 versions=() sorted=() version i
    mapfile -t versions < <(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
        awk -v p="$package" '/^Package: /{name=$2} /^Version: /&&name==p{print $2}' | sort -u)
    for version in "${versions[@]}"; do
        i=${#sorted[@]}
        sorted+=("$version")
        while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[i - 1]}" lt "$version"; do
            sorted[i]=${sorted[i - 1]}
            sorted[i - 1]=$version
            i=$((i - 1))
        done
    done
    printf '%s\n' "${sorted[@]}"
}

# Downloads and unpacks a source package, with Debian's patches applied, into
# $work/src/NAME; echoes the version it got.
fetch_source() {
    local package=$1 name=$2 version dsc
    local download=$work/download/$package
    for version in $(versions_of "$package"); do
        rm -rf "$download"
        mkdir -p "$download"
        # apt downloads as the user _apt where it can.
        if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
            chown _apt "$download" 2>/dev/null || true
        fi
        if (cd "$download" && apt-get "${apt_options[@]}" -q source --download-only "$package=$version") >>"$log" 2>&1; then
            dsc=$(ls "$download"/*.dsc)
            step dpkg-source -x "$dsc" "$work/src/$name"
            echo "$version"
            return 0
        fi
        echo "build-cross-libs: $package $version could not be downloaded; trying the version before" >&2
    done
    echo "build-cross-libs: no source of $package could be downloaded; the log is $log" >&2
    exit 1
}

mkdir -p "$work/src" "$prefix/share/licenses"
say "downloading the sources"
sdl_version=$(fetch_source libsdl2 SDL2)
png_version=$(fetch_source libpng1.6 libpng)
zlib_version=$(fetch_source zlib zlib)
{
    echo "SDL2 $sdl_version (Debian source package libsdl2)"
    echo "libpng $png_version (Debian source package libpng1.6)"
    if [ "$target" = mingw ]; then
        echo "zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (Debian package libz-mingw-w64-dev; licence from source package zlib $zlib_version)"
    else
        echo "zlib $zlib_version (Debian source package zlib)"
    fi
    echo "GoogleTest $(dpkg-query -W -f='${Version}' googletest) (Debian package googletest, for the tests only)"
} >"$prefix/VERSIONS"
for license in SDL2/LICENSE.txt libpng/LICENSE zlib/LICENSE; do
    mkdir -p "$prefix/share/licenses/${license%%/*}"
    cp "$work/src/$license" "$prefix/share/licenses/${license%%/*}/"
done

# --- the builds -----------------------------------------------------------

cmake_build() {
    local name=$1 source=$2 begun=$SECONDS
    shift 2
    say "building $name"
    step cmake -S "$source" -B "$work/build/$name" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHELMET_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@"
    local configured=$SECONDS
    step cmake --build "$work/build/$name" -j "$jobs"
    step cmake --install "$work/build/$name"
    say "built $name: configured in $((configured - begun)) s, compiled in $((SECONDS - configured)) s"
}

if [ "$target" = emscripten ]; then
    # Debian's emscripten is a Python program run by the python3 on PATH;
    # Debian's own starts much faster than a version manager's shim, and
    # SDL's configuration alone runs emcc hundreds of times.
    if [ -x /usr/bin/python3 ]; then
        export EMSDK_PYTHON=/usr/bin/python3
    fi
    # zlib's CMake file wants a Windows resource file that Debian's source
    # lacks; its C files need no configuration, so emcc compiles them.
    say "building zlib"
    mkdir -p "$work/build/zlib" "$prefix/lib/pkgconfig" "$prefix/include"
    # As zlib's configure does: the target has <unistd.h> and <stdarg.h>.
    step sed -i -e 's/^#ifdef HAVE_UNISTD_H\(.*\) may be/#if 1\1 was/' \
        -e 's/^#ifdef HAVE_STDARG_H\(.*\) may be/#if 1\1 was/' "$work/src/zlib/zconf.h"
    cp "$work/src/zlib/zlib.h" "$work/src/zlib/zconf.h" "$prefix/include/"
    for source in "$work"/src/zlib/*.c; do
        step emcc -O2 -c "$source" -o "$work/build/zlib/$(basename "$source" .c).o"
    done
    step emar rcs "$prefix/lib/libz.a" "$work"/build/zlib/*.o
    zlib_upstream=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$work/src/zlib/zlib.h")
    sed -e "s|@prefix@|$prefix|" -e 's|@exec_prefix@|${prefix}|' -e 's|@libdir@|${exec_prefix}/lib|' \
        -e 's|@sharedlibdir@|${libdir}|' -e 's|@includedir@|${prefix}/include|' \
        -e "s|@VERSION@|$zlib_upstream|" "$work/src/zlib/zlib.pc.in" >"$prefix/lib/pkgconfig/zlib.pc"
    zlib_options=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")
    # The page and the node programs use SDL's video, events and timers
    # only: the rest (sound, joysticks and game controllers with their
    # mapping table, haptics, sensors, power, the renderer with OpenGL ES,
    # locale, URLs, shared objects, the preference folder) is left out,
    # 72 KB of every visitor's WebAssembly and 31 KB of its script (the
    # minimal page of make web-bench, built with the same SDL, loses 74 KB and
    # 58 KB).
    sdl_options=(-DSDL_THREADS=OFF -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF
        -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_RENDER=OFF -DSDL_OPENGLES=OFF
        -DSDL_OPENGL=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_LOADSO=OFF -DSDL_FILESYSTEM=OFF)
    # GoogleTest reports a test's exceptions only when they can be caught.
    gtest_options=(-Dgtest_disable_pthreads=ON -DCMAKE_CXX_FLAGS=-fexceptions)
else
    zlib_options=()
    sdl_options=()
    gtest_options=()
fi

# The programs have their own main and use SDL only in the window driver, so
# SDL2main (which renames main) is left out of sdl2.pc.
cmake_build SDL2 "$work/src/SDL2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON "${sdl_options[@]}"
if [ "$target" = mingw ]; then
    # sdl2.pc makes every program that links SDL a window program
    # (-mwindows): Windows gives such a program no console, a console that
    # starts it neither waits for it nor sees its exit status, and its
    # messages go nowhere. The programs stay console programs; one that
    # wants the window subsystem says so itself.
    step sed -i 's/ -mwindows//g' "$prefix/lib/pkgconfig/sdl2.pc" "$prefix/bin/sdl2-config"
fi
cmake_build libpng "$work/src/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF "${zlib_options[@]}"
cmake_build GoogleTest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON "${gtest_options[@]}"

rm -rf "$work" "$prefix/.building"
echo "$recipe" >"$stamp"
say "built $prefix in $((SECONDS - started)) s ($(du -sh "$prefix" | cut -f1))"
