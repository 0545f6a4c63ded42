#!/usr/bin/env bash
# The window driver under an X server of its own (Xvfb, SDL's X11 driver),
# with bin/display_idle polling in mode 0x13 as the editor does:
#   idle      CPU time (all threads, from /proc/PID/task/*/schedstat) over 10 s
#             with nothing happening, as a share of one core; target < 1 %.
#   latency   from a key to the frame that shows its effect; target at most
#             one display frame (16.7 ms at 60 Hz). xdotool sends a key
#             (times t0 before it starts, t1 after it ends: the event leaves
#             in between); the program notes when read_key gave the key and
#             when the poll after its redraw, which presents, returned; xwd
#             captures the window again and again until one differs from
#             the capture before the key. Printed as medians over the runs:
#               key->shown   presented - t1 .. presented - t0: the event
#                            left between t0 and t1
#               read->shown  presented - read: the redraw, conversion and
#                            present alone, timed inside the program
#               key->capture end of the first capture showing the change
#                            - t1: an upper bound, late by up to one
#                            capture (capture time printed too)
#               xdotool      t1 - t0
# Usage: display_idle_bench.sh BUILD_FOLDER (an optimised build).
set -euo pipefail

build=${1:-build-release}
program="$build/bin/display_idle"
measure_seconds=10
runs=20

for tool in Xvfb xdotool xwd md5sum; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "display_idle_bench: skipped, $tool is not installed"
        exit 0
    fi
done
[ -x "$program" ] || { echo "display_idle_bench: no $program" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    exec 3>&- 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Microseconds of the wall clock, without starting a process.
now_us() { local t=$EPOCHREALTIME; echo $(( ${t%.*} * 1000000 + 10#${t#*.} )); }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_VIDEODRIVER=x11
unset HELMET_SCRIPT HELMET_ASPECT

mkfifo "$work/out"
"$program" >"$work/out" 2>"$work/err" &
program_pid=$!
exec 3<"$work/out"
read -r -t 10 line <&3 || { echo "display_idle_bench: the program did not start" >&2; cat "$work/err" >&2; exit 1; }
[ "$line" = ready ] || { echo "display_idle_bench: unexpected: $line" >&2; exit 1; }
window=$(xdotool search --sync --name '^display_idle$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The pointer over the window gives it the keyboard focus (no window manager).
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 1

# Nanoseconds on a CPU, summed over the program's threads (the renderer may
# have some): finer than the clock ticks of /proc/PID/stat.
cpu_ns() { cat /proc/"$program_pid"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
before=$(cpu_ns)
sleep "$measure_seconds"
after=$(cpu_ns)
idle=$(awk -v t=$((after - before)) -v s="$measure_seconds" 'BEGIN { printf "%.2f", 100 * t / 1e9 / s }')
echo "idle in mode 0x13, ${WIDTH}x${HEIGHT} window, ${measure_seconds} s: ${idle} % of one core (target < 1 %)"

capture() { xwd -silent -id "$window" | md5sum; }
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }
: >"$work/shown"; : >"$work/shown0"; : >"$work/drawn"; : >"$work/captured"; : >"$work/xdotool"; : >"$work/capture_time"
for _ in $(seq "$runs"); do
    old=$(capture)
    t0=$(now_us)
    xdotool key --delay 0 space
    t1=$(now_us)
    while :; do
        c0=$(now_us)
        shot=$(capture)
        c1=$(now_us)
        [ "$shot" != "$old" ] && break
    done
    read -r -t 10 word read_us shown_us <&3 || { echo "display_idle_bench: no key report" >&2; exit 1; }
    echo $((shown_us - t1)) >>"$work/shown"
    echo $((shown_us - t0)) >>"$work/shown0"
    echo $((shown_us - read_us)) >>"$work/drawn"
    echo $((c1 - t1)) >>"$work/captured"
    echo $((t1 - t0)) >>"$work/xdotool"
    echo $((c1 - c0)) >>"$work/capture_time"
    sleep 0.1
done
echo "latency over $runs keys (medians, ms): key->shown $(median <"$work/shown") .. $(median <"$work/shown0")," \
     "read->shown $(median <"$work/drawn")," \
     "key->capture $(median <"$work/captured") (one capture takes $(median <"$work/capture_time"))," \
     "xdotool $(median <"$work/xdotool"); target <= 16.7"
