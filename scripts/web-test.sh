#!/usr/bin/env bash
# The web test leg (make web-test), once make web has built BUILD (default
# build-web):
#
#   scripts/web-test.sh [BUILD [JOBS]]
#
# The browser test (tests/web/page_test.js): playwright-core, at the
# version tests/web/package-lock.json pins, is installed with npm ci into
# BUILD/web-test (scripts/web-tools.sh); headless Chromium (Debian's chromium, or HELMET_CHROMIUM)
# loads BUILD/site from a server on 127.0.0.1, paints, saves, reloads and
# downloads. The screenshot of the page and the downloaded file stay in
# BUILD/web-test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-web}" && pwd)
say() { echo "web-test: $*"; }

for file in site/index.html bin/helmed.js; do
    [ -f "$build/$file" ] || {
        echo "web-test: $build/$file is missing; run make web first" >&2
        exit 2
    }
done

started=$SECONDS
say "the page in headless Chromium"
modules=$("$root/scripts/web-tools.sh" "$build")
NODE_PATH=$modules node "$root/tests/web/page_test.js" "$build/site" "$build/bin" "$build/web-test"
say "browser test $((SECONDS - started)) s"
