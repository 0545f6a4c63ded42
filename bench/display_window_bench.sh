#!/usr/bin/env bash
# The window driver against its floor, side by side in one run, under an X
# server of its own (Xvfb 1280 x 1024, SDL's X11 driver), measured by
# bin/window_watch from outside. The floor is bin/minimal_window, an SDL2
# program that opens a window of the editor's first size and presents once,
# with the best settings (software renderer, no framebuffer acceleration).
#   first screen  process start to the first complete screen in the window;
#                 target helmed <= 1.05 x the floor
#   peak RSS      helmed in its window; target <= 1.15 x the floor's
# Each is measured BENCH_RUNS times (default 15), helmed and the floor
# taking turns; the figures are medians, the ratio the median of the paired
# ratios of the runs (one start of each, one after the other), and the
# spread of those ratios and of the floor's own times says how noisy the
# machine was. Beside them, for information, the floor once more without X's
# compose table (XCOMPOSEFILE=/dev/null), which the window driver leaves
# out: what helmed's own work costs above the least an SDL2 window costs.
# Then, over BENCH_IDLE_RUNS starts (default 3):
#   idle          CPU share of one core and wake-ups a second of an idle
#                 editor in its window over BENCH_IDLE_SECONDS (default 5);
#                 floor: the minimal program blocked in SDL_WaitEvent;
#                 target <= 0.05 % and at most one wake-up per tick (18.2/s)
#   helmview      the same while the viewer waits for a key; target: it
#                 blocks until input (no wake-ups)
# Usage: display_window_bench.sh BUILD_FOLDER (an optimised build).
# BENCH_PROGRAMS=FOLDER takes helmed and helmview from another build's bin/
# (to compare with an older version), the rest from BUILD_FOLDER.
set -euo pipefail

build=$(cd "${1:-build-release}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
samples="$here/../samples/HELMETS.DAT"
programs=$(cd "${BENCH_PROGRAMS:-$build/bin}" && pwd)
runs=${BENCH_RUNS:-15}
idle_runs=${BENCH_IDLE_RUNS:-3}
idle=${BENCH_IDLE_SECONDS:-5}

. "$here/x_server.sh"
need_tools display_window_bench Xvfb
for program in "$build/bin/window_watch" "$build/bin/minimal_window" "$programs/helmed" "$programs/helmview"; do
    [ -x "$program" ] || { echo "display_window_bench: no $program" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
    stop_x_server
    rm -rf "$work"
}
trap cleanup EXIT

start_x_server "$work" 1280x1024
unset HELMET_RENDERER XCOMPOSEFILE
cp "$samples" "$work/HELMETS.DAT"
cd "$work"

# watch NAME IDLE_SECONDS PROGRAM ARGS...: one start, its figures appended
# to NAME.FIGURE, one line a start
watch() {
    local name=$1 seconds=$2
    shift 2
    "$build/bin/window_watch" --idle "$seconds" "$@" >"$work/out" ||
        { echo "display_window_bench: $name did not show its window" >&2; exit 1; }
    while read -r figure value; do
        echo "$value" >>"$work/$name.$figure"
    done <"$work/out"
}
# quartile NAME.FIGURE Q: the value at quarter Q (0 smallest .. 4 largest, 2 the median)
quartile() {
    sort -n "$work/$1" | awk -v q="$2" '{ v[NR] = $1 }
        END { at = 1 + (NR - 1) * q / 4; i = int(at); f = at - i
              printf "%.4g", (i < NR) ? v[i] + f * (v[i + 1] - v[i]) : v[i] }'
}
median() { quartile "$1.$2" 2; }
# ratio NAME.FIGURE Q: quartile Q of a paired ratio, to two places
ratio() { awk -v r="$(quartile "$1" "$2")" 'BEGIN { printf "%.2f", r }'; }
# paired NAME FLOOR FIGURE: NAME's figure over FLOOR's, run by run, into NAME-FLOOR.FIGURE
paired() {
    paste "$work/$1.$3" "$work/$2.$3" | awk '{ printf "%.4f\n", $1 / $2 }' >"$work/$1-$2.$3"
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
load() { cut -d ' ' -f 1-3 /proc/loadavg; }

load_before=$(load)
for _ in $(seq "$runs"); do
    watch floor 0 "$build/bin/minimal_window" software
    watch helmed 0 "$programs/helmed" HELMETS.DAT
    XCOMPOSEFILE=/dev/null watch bare_floor 0 "$build/bin/minimal_window" software
done
for _ in $(seq "$idle_runs"); do
    watch idle_floor "$idle" "$build/bin/minimal_window" software
    watch idle_helmed "$idle" "$programs/helmed" HELMETS.DAT
    watch gl_floor 0 "$build/bin/minimal_window" default
    watch helmview "$idle" "$programs/helmview" HELMETS.DAT
done
load_after=$(load)
for figure in first_screen_ms peak_rss_kb; do
    paired helmed floor "$figure"
    paired helmed bare_floor "$figure"
done

echo "window start-up and memory under Xvfb 1280x1024, $runs starts each, medians:"
echo "  first complete screen: helmed $(median helmed first_screen_ms) ms, minimal SDL2 program" \
     "(software renderer, no framebuffer acceleration) $(median floor first_screen_ms) ms:" \
     "$(ratio helmed-floor.first_screen_ms 2) x (target <= 1.05 x); captures take" \
     "$(median helmed capture_ms) ms"
echo "  peak RSS: helmed $(mb "$(median helmed peak_rss_kb)") MB, minimal SDL2 program" \
     "$(mb "$(median floor peak_rss_kb)") MB: $(ratio helmed-floor.peak_rss_kb 2) x (target <= 1.15 x)"
echo "  the minimal program without X's compose table, as the window driver opens it:" \
     "$(median bare_floor first_screen_ms) ms, $(mb "$(median bare_floor peak_rss_kb)") MB;" \
     "helmed against it $(ratio helmed-bare_floor.first_screen_ms 2) x and" \
     "$(ratio helmed-bare_floor.peak_rss_kb 2) x"
echo "  noise: paired first-screen ratios $(ratio helmed-floor.first_screen_ms 1) .." \
     "$(ratio helmed-floor.first_screen_ms 3) x (quartiles), the floor's own first screen" \
     "$(quartile floor.first_screen_ms 0) .. $(quartile floor.first_screen_ms 4) ms" \
     "(quartiles $(quartile floor.first_screen_ms 1) .. $(quartile floor.first_screen_ms 3));" \
     "load average $load_before before, $load_after after"
echo "    (the minimal program with SDL's default renderer: $(median gl_floor first_screen_ms) ms," \
     "peak RSS $(mb "$(median gl_floor peak_rss_kb)") MB, medians of $idle_runs)"
echo "idle over $idle s, medians of $idle_runs starts:"
echo "  idle editor: $(median idle_helmed idle_cpu_percent) % of a core," \
     "$(median idle_helmed idle_wakeups_per_s) wake-ups/s; floor (SDL_WaitEvent)" \
     "$(median idle_floor idle_cpu_percent) %, $(median idle_floor idle_wakeups_per_s)/s" \
     "(target <= 0.05 %, at most one wake-up a tick, 18.2/s)"
echo "  helmview waiting for a key: $(median helmview idle_cpu_percent) % of a core," \
     "$(median helmview idle_wakeups_per_s) wake-ups/s (floor 0; target: blocks until input)"
for name in helmed floor bare_floor idle_helmed idle_floor gl_floor helmview; do
    if sort -u "$work/$name.exit_status" | grep -qv '^0$'; then
        echo "display_window_bench: $name ended with status $(sort -u "$work/$name.exit_status" | tr '\n' ' ')" >&2
    fi
done
