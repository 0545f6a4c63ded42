#!/usr/bin/env bash
# The end-to-end tests of a Linux build run against the programs of another
# build: the Windows leg's .exe files under Wine, the web leg's .js files
# under node.
#
#   scripts/e2e-tests.sh NAME TARGET PROGRAMS JOBS RUNNER [WORD ...]
#
# One Linux build of the tests serves every leg: E2E_BUILD (default
# build-e2e), an optimised build without sanitizers, configured and built
# the first time and brought up to date after. The programs under test are
# chosen when the tests run, by the environment variables that override
# the build's settings (see tests/support/test_support.h):
# HELMET_TEST_PROGRAMS=PROGRAMS, HELMET_TEST_TARGET=TARGET and
# HELMET_TEST_RUNNER=the RUNNER words. Prints the time of the build and of
# the run, each line starting with NAME.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 5 ] || {
    echo "usage: $0 NAME TARGET PROGRAMS JOBS RUNNER [WORD ...]" >&2
    exit 2
}
name=$1 target=$2 programs=$3 jobs=$4
shift 4
build=${E2E_BUILD:-$root/build-e2e}
say() { echo "$name: $*"; }

# The runner reaches the tests as one string of words separated by spaces.
for word in "$@" "$programs"; do
    case $word in
    *" "*)
        echo "$name: $word must hold no space" >&2
        exit 2
        ;;
    esac
done

started=$SECONDS
say "the end-to-end tests against $programs"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHELMET_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$jobs"
built_seconds=$((SECONDS - started))
HELMET_TEST_PROGRAMS=$programs HELMET_TEST_TARGET=$target HELMET_TEST_RUNNER="$*" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
say "Linux build of the tests ${built_seconds} s; end-to-end tests" \
    "$((SECONDS - started - built_seconds)) s"
