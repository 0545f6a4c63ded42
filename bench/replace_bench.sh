#!/usr/bin/env bash
# What a rewrite in place costs against the rename that replaces an
# ordinary file: helmtool import of one helmet, 25 times each, into a helmet
# file of one name (written beside it, synced, renamed over it) and into
# one of two names, a hard link (a synced copy of the old file kept beside
# it, the file rewritten and synced, the copy removed). The rename is the
# floor; the aim is a rewrite in place within 3 times its median. The
# files lie in $TMPDIR (or /tmp): the figures are those of its disk.
set -euo pipefail
build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/bin/helmtool"
[ -x "$tool" ] || { echo "replace_bench: no $tool; build first" >&2; exit 1; }
tool=$(cd "$(dirname "$tool")" && pwd)/helmtool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/../samples/HELMETS.DAT" single.dat
cp "$here/../samples/HELMETS.DAT" linked.dat
ln linked.dat other-name.dat
"$tool" export single.dat out > /dev/null

runs=25
aim_ratio=3
# median_us COMMAND...: runs the command $runs times, prints the median in microseconds.
median_us() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        # The imports' report lines would repeat each run; a failure still shows.
        "$@" > /dev/null 2> "$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( runs / 2 + 1 ))p"
}

renamed=$(median_us "$tool" import single.dat 17 out/helmet-03.png)
in_place=$(median_us "$tool" import linked.dat 17 out/helmet-03.png)
[ "$(stat -c %i linked.dat)" = "$(stat -c %i other-name.dat)" ] ||
    { echo "replace_bench: the hard link was split" >&2; exit 1; }
awk -v renamed="$renamed" -v in_place="$in_place" -v aim="$aim_ratio" 'BEGIN {
    ratio = in_place / renamed
    printf "%-34s median %6.2f ms\n", "import, renamed over the file", renamed / 1000
    printf "%-34s median %6.2f ms  %.2f times the rename (%s %d)\n", "import, rewritten in place",
        in_place / 1000, ratio, ratio <= aim ? "within" : "OVER", aim
}'
