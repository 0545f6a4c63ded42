#!/usr/bin/env bash
# The web test leg (make web-test), once make web has built BUILD (default
# build-web):
#
#   scripts/web-test.sh [BUILD [JOBS]]
#
# 1. The programs' module (web/toolset_web.cpp), both links of it (for
#    node with the four programs, for the page without helmtool): asyncify
#    has instrumented exactly the functions that can be on the stack during
#    a wait (tests/web/asyncify_test.js, web/asyncify-only*.txt).
# 2. The Linux build of the tests that the Windows and web legs share
#    (scripts/e2e-tests.sh, build-e2e) starts the programs of BUILD/bin
#    (NAME.js) under node through scripts/node-run.sh
#    (HELMET_TEST_PROGRAMS, HELMET_TEST_TARGET=node, HELMET_TEST_RUNNER;
#    see tests/support/test_support.h) and runs every end-to-end test:
#    messages, exit status, files and screen dumps, and the comparison
#    with its own Linux programs byte for byte. The tests of what node does
#    not give a program (a real window, signals, resource limits) skip,
#    saying why.
# 3. The browser test (tests/web/page_test.js and its parts): playwright-core,
#    at the version tests/web/package-lock.json pins, is installed with npm
#    ci into BUILD/web-test (scripts/web-tools.sh); headless Chromium
#    (Debian's chromium, or HELMET_CHROMIUM) loads BUILD/site from a server
#    on 127.0.0.1 and uses it as a user would: at every pixel ratio, on
#    phones with touch, with its storage refused, over plain http, saving
#    to disk, offline. The screenshots and the downloaded files stay in
#    BUILD/web-test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-web}" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
say() { echo "web-test: $*"; }

# The runner is a list of words separated by spaces.
case "$root$build" in
*" "*)
    echo "web-test: the paths $root and $build must hold no space" >&2
    exit 2
    ;;
esac
for file in site/index.html site/toolset.js site/helmtool.js bin/toolset.js bin/helmed.js bin/display_probe.js; do
    [ -f "$build/$file" ] || {
        echo "web-test: $build/$file is missing; run make web first" >&2
        exit 2
    }
done

say "asyncify in the programs' module"
node "$root/tests/web/asyncify_test.js" \
    "$build/bin/toolset.js" "$build/bin/toolset.js.symbols" "$build/asyncify-only.rsp" \
    "$build/site/toolset.js" "$build/toolset-page.js.symbols" "$build/asyncify-only-page.rsp"

"$root/scripts/e2e-tests.sh" web-test node "$build/bin" "$jobs" "$root/scripts/node-run.sh"

started=$SECONDS
say "the page in headless Chromium"
modules=$("$root/scripts/web-tools.sh" "$build")
NODE_PATH=$modules node "$root/tests/web/page_test.js" "$build/site" "$build/bin" "$build/web-test"
say "browser test $((SECONDS - started)) s"
