#!/usr/bin/env bash
# Runs every fuzz target for a while (make fuzz). Usage:
#   scripts/fuzz.sh BUILD_DIR SECONDS_PER_TARGET
# Each target starts from its seed corpus in tests/fuzz/corpus/ and works
# in a scratch copy, so the repo's corpus stays as it is. Any finding (a
# crash, a sanitizer report, a hang, a leak) fails the run; the input that
# caused it is kept in the scratch folder, whose name is printed.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/helmet-fuzz-XXXXXX")
status=0
for target in "$build"/bin/fuzz_*; do
    name=$(basename "$target")
    mkdir -p "$work/$name/corpus" "$work/$name/findings"
    cp "$here/tests/fuzz/corpus/$name/"* "$work/$name/corpus/" 2>/dev/null || true
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
            -artifact_prefix="$work/$name/findings/" -print_final_stats=1 \
            "$work/$name/corpus" >"$work/$name/log" 2>&1; then
        echo "fuzz: $name FOUND A FAULT; see $work/$name/log and $work/$name/findings/"
        tail -n 40 "$work/$name/log"
        status=1
        continue
    fi
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/$name/log" | sed "s/^/fuzz: $name /"
done
if [ $status -eq 0 ]; then
    rm -rf "$work"
    echo "fuzz: no findings"
fi
exit $status
