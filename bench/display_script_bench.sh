#!/usr/bin/env bash
# The script driver's own cost: helmed runs a long script (40 strokes of
# 100 mouse steps painting across the magnified view, one step a poll, then
# a close request answered Yes, so nothing is saved) BENCH_RUNS times
# (default 9); prints the median wall-clock time
# of a run and of an empty run (start-up and end alone), and the
# difference, the time the steps took. Compare builds with BENCH_PROGRAMS.
# Usage: display_script_bench.sh BUILD_FOLDER (an optimised build).
# BENCH_PROGRAMS=FOLDER takes helmed from another build's bin/ (to compare
# with an older version).
set -euo pipefail

build=$(cd "${1:-build-release}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
programs=$(cd "${BENCH_PROGRAMS:-$build/bin}" && pwd)
runs=${BENCH_RUNS:-9}
[ -x "$programs/helmed" ] || { echo "display_script_bench: no $programs/helmed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../samples/HELMETS.DAT" "$work/HELMETS.DAT"
cd "$work"

# The view: pixels 128..319 across (driver units 256..638), 0..191 down.
{
    echo "gap 0"
    for ((stroke = 0; stroke < 40; ++stroke)); do
        echo "move 256 0; press left"
        for ((i = stroke * 100; i < stroke * 100 + 100; ++i)); do
            echo "move $((256 + (i * 7) % 383)) $(((i * 13) % 192))"
        done
        echo "release left"
    done
    echo "gap 200"
    echo "close"
    echo "key y"
} >paint.script
printf 'close\n' >empty.script

now_us() { local t=$EPOCHREALTIME; echo $(( ${t%.*} * 1000000 + 10#${t#*.} )); }
time_run() {
    local script=$1 t0 t1
    t0=$(now_us)
    HELMET_SCRIPT="$work/$script" "$programs/helmed" HELMETS.DAT >/dev/null 2>"$work/err" ||
        { echo "display_script_bench: helmed failed:" >&2; cat "$work/err" >&2; exit 1; }
    t1=$(now_us)
    echo $((t1 - t0))
}
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }
: >"$work/paint.times"
: >"$work/empty.times"
for _ in $(seq "$runs"); do
    time_run paint.script >>"$work/paint.times"
    time_run empty.script >>"$work/empty.times"
done
paint=$(median <"$work/paint.times")
empty=$(median <"$work/empty.times")
echo "script run of 4,000 painting steps: $paint ms, empty run $empty ms:" \
     "$(awk -v p="$paint" -v e="$empty" 'BEGIN { printf "%.1f", p - e }') ms for the steps" \
     "(medians of $runs)"
