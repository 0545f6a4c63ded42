#!/usr/bin/env bash
# Installs the Debian packages that building and testing the toolset need,
# only those that are missing. Uses sudo when not run as root.
#   scripts/install-deps.sh           the Linux build and its tests
#   scripts/install-deps.sh windows   the Windows cross build (make windows)
#   scripts/install-deps.sh web       the WebAssembly build (make web)
#   scripts/install-deps.sh release   the Debian package and its test (make release)
set -euo pipefail

case ${1:-linux} in
linux)
packages=(
    cmake g++ make pkg-config       # the build
    clang-format                    # the layout check of make test
    libsdl2-dev libpng-dev          # the window driver and the screen dumps
    libgtest-dev libbenchmark-dev   # tests and benchmarks
    xvfb xdotool x11-apps           # the real-window tests under a virtual X server
    clang libclang-rt-14-dev        # the fuzzers (libFuzzer)
    python3-pil                     # pictures made by another tool, for the tests
    desktop-file-utils shared-mime-info  # the install's desktop indexes, and their checks
    libglib2.0-bin                  # gio: the install test asks it what a desktop sees
)
;;
windows)
packages=(
    cmake make pkg-config
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix  # the cross compiler, POSIX threads
    mingw-w64-tools libz-mingw-w64-dev                      # zlib for Windows
    dpkg-dev googletest             # SDL2 and libpng from Debian's sources; GoogleTest's sources
    wine wine64                     # the tests run the .exe files under Wine
)
;;
web)
packages=(
    cmake make pkg-config
    emscripten nodejs               # the compiler; the programs run under node
    terser                          # the page's JavaScript of the programs made smaller
    dpkg-dev googletest             # SDL2, libpng and zlib from Debian's sources; GoogleTest's sources
    chromium                        # the browser test of the web page (make web-test)
)
;;
release)
packages=(
    dpkg-dev                        # dpkg-shlibdeps for the package's Depends, dpkg-buildflags
    lintian                         # the package's check in make release-test
)
;;
*)
    echo "usage: $0 [linux|windows|web|release]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    [[ $package == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything needed is installed"
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
