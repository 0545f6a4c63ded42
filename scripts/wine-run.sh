#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without any desktop
# integration; the cross-built tests run through it (CMake's cross-compiling
# emulator), and so can the end-to-end tests:
#
#   scripts/wine-run.sh [--prefix DIR] [HOW] PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh --prefix DIR     only makes DIR ready
#
# By default the program runs with Wine's standard handles, the runner's
# own. HOW is one of
#   --own-console     as Explorer starts it: in a new console of its own
#                     (wine start /wait)
#   --shared-console  from a command prompt in a new console, which the two
#                     share (wine start /wait cmd /c)
#   --no-display-variable
#                     as on Windows, without DISPLAY and WAYLAND_DISPLAY in
#                     its environment; Wine itself still draws on $DISPLAY
#                     (wine cmd /c, with the standard handles passed on)
# The last two take a program path and arguments without blanks.
#
# DIR (default: $WINEPREFIX) holds Wine's state. The first run makes it with
# wineboot (about 3 s, 700 MB), under a lock, so that tests started side by
# side wait for the one that makes it. A new prefix could offer to install
# Mono and Gecko, which the programs do not need and which nothing could
# answer headless; those are off, as is the menu builder, which would write
# desktop entries into the user's home. Wine's own messages are off unless
# WINEDEBUG is set. The exit status is the program's.
#
# Wine and every program it starts run without address space randomisation
# (setarch -R) where the system allows it. Debian's Wine has no preloader to
# hold the low Windows addresses before the Linux loader maps anything, and
# the kernel puts the loader's heap anywhere in the 1 GB above wine64's
# fixed image at 0x7d000000: in about one start of 7000 the heap covers
# 0x7ffe0000, the page Wine needs for the shared user data, and Wine ends
# with status 1 before the program starts, saying so only in an err message
# that WINEDEBUG=-all hides ("failed to map the shared user data:
# c0000018"). Without randomisation the heap starts right behind the image.
set -euo pipefail
if read -r personality 2>/dev/null </proc/self/personality &&
    (((16#$personality & 16#0040000) == 0)) && setarch -R true 2>/dev/null; then
    exec setarch -R "${BASH_SOURCE[0]}" "$@"
fi
usage() {
    echo "usage: $0 [--prefix DIR] [--own-console|--shared-console|--no-display-variable] PROGRAM.exe [ARGS...]" >&2
    echo "       $0 --prefix DIR" >&2
    exit 2
}
prefix=${WINEPREFIX:-}
if [ "${1:-}" = --prefix ]; then
    [ $# -ge 2 ] || usage
    prefix=$2
    shift 2
fi
[ -n "$prefix" ] || usage
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=d}

if [ ! -f "$WINEPREFIX/.ready" ]; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ready" ]; then
            wine wineboot --init >/dev/null 2>&1
            touch "$WINEPREFIX/.ready"
        fi
    ) 9>"$WINEPREFIX/.lock"
fi
how=
case ${1:-} in
--own-console | --shared-console | --no-display-variable)
    how=$1
    shift
    ;;
esac
[ $# -ge 1 ] || { [ -z "$how" ] || usage; exit 0; }
case $how in
--own-console) exec wine start /wait /unix "$@" ;;
--shared-console)
    program=$(winepath -w "$1")
    shift
    exec wine start /wait cmd /c "$program" "$@"
    ;;
--no-display-variable)
    program=$(winepath -w "$1")
    shift
    exec wine cmd /c "set DISPLAY=&& set WAYLAND_DISPLAY=&& $program $*"
    ;;
esac
exec wine "$@"
