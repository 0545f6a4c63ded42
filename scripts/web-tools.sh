#!/usr/bin/env bash
# Installs the web leg's node packages (playwright-core, as
# tests/web/package-lock.json pins it) with npm ci into BUILD/web-test and
# prints the folder to put on NODE_PATH:
#
#   NODE_PATH=$(scripts/web-tools.sh build-web) node tests/web/page_test.js ...
#
# The packages stay out of the source tree; a lock file that has not
# changed since the last install is not installed again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-web}" && pwd)
tools=$build/web-test
command -v npm >/dev/null || {
    echo "web-tools: npm is missing; it comes with node (Debian: apt-get install npm)" >&2
    exit 2
}
mkdir -p "$tools"
if ! cmp -s "$root/tests/web/package-lock.json" "$tools/package-lock.json" ||
    [ ! -d "$tools/node_modules/playwright-core" ]; then
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$tools/"
    (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi
echo "$tools/node_modules"
