#!/usr/bin/env bash
# The Windows test leg (make windows-test), once make windows has built
# BUILD (default build-windows):
#
#   scripts/windows-test.sh [BUILD [JOBS]]
#
# 1. The unit tests, built for Windows in BUILD, run under Wine through
#    CTest (the cross-compiling emulator is scripts/wine-run.sh).
# 2. The Linux build of the tests that the Windows and web legs share
#    (scripts/e2e-tests.sh, build-e2e) starts the programs of BUILD/bin as
#    Windows programs through the same runner (HELMET_TEST_PROGRAMS,
#    HELMET_TEST_TARGET=windows, HELMET_TEST_RUNNER; see
#    tests/support/test_support.h) and runs every end-to-end test:
#    messages, exit status, files and screen dumps; the comparison with its
#    own Linux programs byte for byte; the message boxes of a start from
#    Explorer; the real window under Xvfb; the zip in dist/.
#
# One wineserver serves the whole leg, so that a program starts in about
# 50 ms instead of 0.4 s; it is stopped at the end. Wine's prefix stays in
# BUILD/wine (about 700 MB); make clean-cross removes it with the rest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
prefix=$build/wine
say() { echo "windows-test: $*"; }

# The runner is a list of words separated by spaces.
case "$root$build" in
*" "*)
    echo "windows-test: the paths $root and $build must hold no space" >&2
    exit 2
    ;;
esac
[ -f "$build/CMakeCache.txt" ] || {
    echo "windows-test: $build is not built; run make windows first" >&2
    exit 2
}

"$root/scripts/wine-run.sh" --prefix "$prefix"
export WINEPREFIX=$prefix
# (One already running for this prefix serves as well.) Wine's own
# services start with the first program and stay as long as the server:
# they start here, so that they hold no test's output pipes open.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
"$root/scripts/wine-run.sh" --prefix "$prefix" cmd /c exit </dev/null >/dev/null 2>&1

started=$SECONDS
say "the unit tests under Wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
unit_seconds=$((SECONDS - started))

"$root/scripts/e2e-tests.sh" windows-test windows "$build/bin" "$jobs" \
    "$root/scripts/wine-run.sh" --prefix "$prefix"
say "unit tests ${unit_seconds} s"
