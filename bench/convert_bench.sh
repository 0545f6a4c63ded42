#!/usr/bin/env bash
# Whole-process time and peak resident memory of pcxhelm converting one
# 48 x 48 picture, measured on an optimised build (make bench).
# Targets: under 5 ms a conversion, under 4 MB peak resident memory.
# Usage: bench/convert_bench.sh [build-folder]   (default build-release)
set -euo pipefail
build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
program=$build/bin/pcxhelm
# The full-colour picture quantised to 256 colours: the most colour-matching
# work of the sample pictures, every palette entry searched in full.
picture=$here/../tests/fixtures/pcx/g_rgb__pil-quantize256.pcx
runs=${CONVERT_BENCH_RUNS:-300}

if [ ! -x "$program" ]; then
    echo "convert_bench: no $program (build it first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/HELMET.DAT

"$program" "$picture" "$out"    # warm the file cache once

start=$(date +%s%N)
for ((i = 0; i < runs; i++)); do
    "$program" "$picture" "$out"
done
end=$(date +%s%N)
per_run_us=$(( (end - start) / runs / 1000 ))

# What starting any program costs on this machine, for comparison.
start=$(date +%s%N)
for ((i = 0; i < runs; i++)); do
    /bin/true
done
end=$(date +%s%N)
baseline_us=$(( (end - start) / runs / 1000 ))

peak_kb=0
if [ -x /usr/bin/time ]; then
    for ((i = 0; i < 20; i++)); do
        kb=$(/usr/bin/time -f %M "$program" "$picture" "$out" 2>&1 >/dev/null | tail -n 1)
        (( kb > peak_kb )) && peak_kb=$kb
    done
fi

verdict() { if (( $1 < $2 )); then echo "within target"; else echo "OVER TARGET"; fi; }
printf 'pcxhelm convert 48x48: %d.%03d ms a run (mean of %d, whole process)  target < 5 ms: %s\n' \
    $((per_run_us / 1000)) $((per_run_us % 1000)) "$runs" "$(verdict "$per_run_us" 5000)"
printf '  (starting /bin/true in the same loop: %d.%03d ms a run)\n' $((baseline_us / 1000)) $((baseline_us % 1000))
if (( peak_kb > 0 )); then
    printf 'pcxhelm peak resident memory: %d KB (max of 20 runs)  target < 4096 KB: %s\n' \
        "$peak_kb" "$(verdict "$peak_kb" 4096)"
else
    echo "pcxhelm peak resident memory: not measured (no /usr/bin/time)"
fi
