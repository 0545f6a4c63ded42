#!/usr/bin/env bash
# helmed in a real window under an X server of its own (Xvfb, SDL's X11
# driver), on a scratch copy of the sample helmets:
#   first screen   time from starting the program until the window shows
#                  the complete first screen (grid, buttons, helmet 1);
#                  target under 150 ms. Measured by capturing the window
#                  with xwd again and again, so the figure is the end of the
#                  first capture that shows the full screen: an upper bound,
#                  late by at most one capture (printed alongside).
#   idle           CPU time of the editor over 10 s with nothing happening,
#                  as a share of one core; target under 1 %.
#   painting       the same while the mouse paints without pause: the left
#                  button drags across a row of the view, the middle button
#                  drags back (restoring from the clipboard), so every pass
#                  really changes cells; target under 10 %.
# Usage: editor_bench.sh BUILD_FOLDER (an optimised build, without sanitizers).
set -euo pipefail

build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
program="$(cd "$build" && pwd)/bin/helmed"
samples="$here/../samples/HELMETS.DAT"
runs=${BENCH_RUNS:-5}
measure_seconds=${BENCH_SECONDS:-10}

. "$here/x_server.sh"
need_tools editor_bench Xvfb xdotool xwd md5sum
[ -x "$program" ] || { echo "editor_bench: no $program" >&2; exit 1; }
# BENCH_RUNS and BENCH_SECONDS shorten a trial run.

work=$(mktemp -d)
editor_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null && wait "$editor_pid" 2>/dev/null
    stop_x_server
    rm -rf "$work"
}
trap cleanup EXIT

start_x_server "$work" 1280x1024

now_ns() { date +%s%N; }

# CPU seconds (user + system) the process has used, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start_editor() {
    cp "$samples" "$work/helmets.dat"
    (cd "$work" && exec "$program" helmets.dat >/dev/null 2>"$work/err.txt") &
    editor_pid=$!
}

# Waits for the editor's window; ends the benchmark when the editor ended.
find_window() {
    window=""
    until [ -n "$window" ]; do
        if ! kill -0 "$editor_pid" 2>/dev/null; then
            echo "editor_bench: helmed ended before its window showed:" >&2
            cat "$work/err.txt" >&2
            exit 1
        fi
        window=$(xdotool search --onlyvisible --name 'helmed$' 2>/dev/null | head -n 1 || true)
    done
}

stop_editor() {
    xdotool key --window "$window" q >/dev/null 2>&1 || true
    sleep 0.2
    xdotool key --window "$window" y >/dev/null 2>&1 || true  # modified: yes, discard
    for _ in $(seq 100); do
        kill -0 "$editor_pid" 2>/dev/null || break
        sleep 0.02
    done
    kill "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
}

# --- first screen -----------------------------------------------------------
first_ms=()
mapped_ms=()
capture_ms=()
for run in $(seq "$runs"); do
    started=$(now_ns)
    start_editor
    find_window
    mapped_ms+=("$(( ($(now_ns) - started) / 1000000 ))")
    : >"$work/captures"
    for _ in $(seq 40); do
        before=$(now_ns)
        hash=$(xwd -silent -id "$window" 2>/dev/null | md5sum | cut -d' ' -f1)
        after=$(now_ns)
        echo "$hash $(( (after - started) / 1000000 )) $(( (after - before) / 1000000 ))" >>"$work/captures"
    done
    sleep 0.5
    settled=$(xwd -silent -id "$window" | md5sum | cut -d' ' -f1)
    read -r ms capture < <(awk -v h="$settled" '$1 == h { print $2, $3; exit }' "$work/captures")
    first_ms+=("${ms:-none}")
    capture_ms+=("${capture:-?}")
    stop_editor
done
echo "first screen: ${first_ms[*]} ms over $runs starts (window found at ${mapped_ms[*]} ms;" \
    "captures take ${capture_ms[*]} ms); target < 150 ms"

# --- idle and painting ------------------------------------------------------
start_editor
find_window
sleep 1
hz=$(getconf CLK_TCK)

begin=$(cpu_ticks "$editor_pid")
sleep "$measure_seconds"
end=$(cpu_ticks "$editor_pid")
awk -v t=$((end - begin)) -v hz="$hz" -v s="$measure_seconds" \
    'BEGIN { printf "idle: %.2f %% of one core over %d s; target < 1 %%\n", 100 * t / hz / s, s }'

# The view is x 128..319 of the 320 x 200 picture; the window shows the
# picture as the largest 4:3 rectangle centred in it.
read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/WIDTH/ { w = $2 } /HEIGHT/ { h = $2 } END { print w, h }')
read -r left top scale_x scale_y < <(awk -v w="$width" -v h="$height" 'BEGIN {
    pw = w; if (h * 4 / 3 < pw) pw = h * 4 / 3; ph = pw * 3 / 4
    print int((w - pw) / 2), int((h - ph) / 2), pw / 320, ph / 200 }')
row_y=$(awk -v t="$top" -v s="$scale_y" 'BEGIN { print int(t + 100 * s) }')
x_from=$(awk -v l="$left" -v s="$scale_x" 'BEGIN { print int(l + 132 * s) }')
x_to=$(awk -v l="$left" -v s="$scale_x" 'BEGIN { print int(l + 315 * s) }')

paint_moves() {
    local button=$1 from=$2 to=$3 step=$4 x
    printf 'mousemove --window %s %d %d\nmousedown %d\n' "$window" "$from" "$row_y" "$button"
    for ((x = from; step > 0 ? x <= to : x >= to; x += step)); do
        printf 'mousemove --window %s %d %d\nsleep 0.005\n' "$window" "$x" "$row_y"
    done
    printf 'mouseup %d\n' "$button"
}
{
    for _ in $(seq 200); do
        paint_moves 1 "$x_from" "$x_to" 8
        paint_moves 2 "$x_to" "$x_from" -8
    done
} >"$work/paint.xdo"

xdotool "$work/paint.xdo" &
painter=$!
sleep 1
begin=$(cpu_ticks "$editor_pid")
sleep "$measure_seconds"
end=$(cpu_ticks "$editor_pid")
kill "$painter" 2>/dev/null || true
wait "$painter" 2>/dev/null || true
xdotool mouseup 1 mouseup 2 >/dev/null 2>&1 || true
awk -v t=$((end - begin)) -v hz="$hz" -v s="$measure_seconds" \
    'BEGIN { printf "painting: %.2f %% of one core over %d s; target < 10 %%\n", 100 * t / hz / s, s }'
stop_editor
if [ -s "$work/err.txt" ]; then
    echo "editor_bench: helmed wrote on standard error:" >&2
    cat "$work/err.txt" >&2
fi
