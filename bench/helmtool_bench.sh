#!/usr/bin/env bash
# helmtool, whole process: exporting 40 helmets (and the sheet), importing
# them back from the sheet, and importing one helmet, each run 25 times on
# a temporary copy of the sample helmet file. Prints the median and the
# slowest run in milliseconds against the 20 ms aim.
set -euo pipefail
build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/bin/helmtool"
[ -x "$tool" ] || { echo "helmtool_bench: no $tool; build first" >&2; exit 1; }
tool=$(cd "$(dirname "$tool")" && pwd)/helmtool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../samples/HELMETS.DAT" "$work/helmets.dat"
cd "$work"
"$tool" export helmets.dat out --sheet sheet.png

runs=25
aim_ms=20
# measure NAME COMMAND...: runs the command $runs times, prints median and maximum.
measure() {
    local name=$1
    shift
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        # The imports' report lines would repeat each run; a failure still shows.
        "$@" > /dev/null 2> "$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    local sorted
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    local median max
    median=$(echo "$sorted" | sed -n "$(( runs / 2 + 1 ))p")
    max=$(echo "$sorted" | tail -1)
    local verdict="within"
    [ "$median" -le $(( aim_ms * 1000 )) ] || verdict="OVER"
    awk -v name="$name" -v median="$median" -v max="$max" -v verdict="$verdict" -v aim="$aim_ms" \
        'BEGIN { printf "%-34s median %6.2f ms  slowest %6.2f ms  (%s %d ms)\n", name, median / 1000, max / 1000, verdict, aim }'
}

measure "export 40 helmets" "$tool" export helmets.dat out
measure "export 40 helmets and the sheet" "$tool" export helmets.dat out --sheet sheet.png
measure "import-sheet 40 helmets" "$tool" import-sheet helmets.dat sheet.png
measure "import 1 helmet" "$tool" import helmets.dat 17 out/helmet-17.png
measure "info" "$tool" info helmets.dat
