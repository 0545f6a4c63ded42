#!/usr/bin/env bash
# The window driver against its floor, side by side in one run, under an X
# server of its own (Xvfb 1280 x 1024, SDL's X11 driver). Each figure is
# the median of BENCH_RUNS starts (default 7), the program and the floor
# taking turns, measured by bin/window_watch from outside:
#   first screen  process start to the first complete screen in the window;
#                 floor: bin/minimal_window, an SDL2 program that opens a
#                 window of the same size and presents once, with the best
#                 settings (software renderer, no framebuffer acceleration);
#                 target helmed <= 1.5 x the floor
#   peak RSS      helmed in its window; target <= 25 MB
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
runs=${BENCH_RUNS:-7}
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
unset HELMET_RENDERER
cp "$samples" "$work/HELMETS.DAT"
cd "$work"

# watch NAME PROGRAM ARGS...: one start, its figures appended to NAME.FIGURE
watch() {
    local name=$1
    shift
    "$build/bin/window_watch" --idle "$idle" "$@" >"$work/out" ||
        { echo "display_window_bench: $name did not show its window" >&2; exit 1; }
    while read -r figure value; do
        echo "$value" >>"$work/$name.$figure"
    done <"$work/out"
}
median() { sort -n "$work/$1.$2" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m }'; }

for _ in $(seq "$runs"); do
    watch floor "$build/bin/minimal_window" software
    watch helmed "$programs/helmed" HELMETS.DAT
done
for _ in $(seq 3); do
    watch gl_floor "$build/bin/minimal_window" default
    watch helmview "$programs/helmview" HELMETS.DAT
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
first=$(median helmed first_screen_ms)
floor=$(median floor first_screen_ms)
echo "window start-up, memory and idle under Xvfb 1280x1024, medians of $runs starts:"
echo "  first complete screen: helmed $first ms, minimal SDL2 program (software renderer," \
     "no framebuffer acceleration) $floor ms: $(ratio "$first" "$floor") x (target <= 1.5 x);" \
     "captures take $(median helmed capture_ms) ms"
echo "    (the minimal program with SDL's default renderer: $(median gl_floor first_screen_ms) ms," \
     "peak RSS $(mb "$(median gl_floor peak_rss_kb)") MB)"
echo "  peak RSS: helmed $(mb "$(median helmed peak_rss_kb)") MB, minimal SDL2 program" \
     "$(mb "$(median floor peak_rss_kb)") MB (target <= 25 MB)"
echo "  idle editor over $idle s: $(median helmed idle_cpu_percent) % of a core," \
     "$(median helmed idle_wakeups_per_s) wake-ups/s; floor (SDL_WaitEvent)" \
     "$(median floor idle_cpu_percent) %, $(median floor idle_wakeups_per_s)/s" \
     "(target <= 0.05 %, at most one wake-up a tick, 18.2/s)"
echo "  helmview waiting for a key: $(median helmview idle_cpu_percent) % of a core," \
     "$(median helmview idle_wakeups_per_s) wake-ups/s (floor 0; target: blocks until input)"
for name in helmed helmview floor; do
    if sort -u "$work/$name.exit_status" | grep -qv '^0$'; then
        echo "display_window_bench: $name ended with status $(sort -u "$work/$name.exit_status" | tr '\n' ' ')" >&2
    fi
done
