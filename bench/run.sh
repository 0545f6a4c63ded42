#!/usr/bin/env bash
# Runs every benchmark against an optimised build folder (make bench).
set -euo pipefail
build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
for program in "$build"/bin/*_bench; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program"
done
for script in "$here"/*_bench.sh; do
    [ -x "$script" ] || continue
    echo "== $(basename "$script")"
    "$script" "$build"
done
