#!/usr/bin/env bash
# The window driver under an X server of its own (Xvfb 2560 x 1600, SDL's
# X11 driver), with bin/display_idle polling in mode 0x13 (keys, mouse
# status and presses, shift flags and the tick count in every pass) at two
# window sizes: the first size on that screen, and 1920 x 1440:
#   idle      CPU time (all threads, from /proc/PID/task/*/schedstat) over
#             BENCH_SECONDS (default 10) with nothing happening, as a share
#             of one core, and wake-ups a second (context switches). A
#             program that reads the clock may wait for it, so the driver
#             wakes it at each tick: at most one wake-up a tick (18.2/s).
#             (The idle editor, which does not read the clock, is measured
#             by display_window_bench.sh.)
#   latency   from a key to the frame that shows its effect; target at most
#             one display frame (16.7 ms at 60 Hz). xdotool sends a key
#             (times t0 before it starts, t1 after it ends: the event leaves
#             in between); the program notes when read_key gave the key and
#             when the poll after its redraw of the whole screen, which
#             presents, returned; xwd captures the window again and again
#             until one differs from the capture before the key. Printed
#             as medians over the runs:
#               key->shown   presented - t1 .. presented - t0: the event
#                            left between t0 and t1
#               read->shown  presented - read: the redraw, conversion,
#                            scaling and present alone, timed inside the
#                            program: the painting cost
#               key->capture end of the first capture showing the change
#                            - t1: an upper bound, late by up to one
#                            capture (capture time printed too)
#               xdotool      t1 - t0
# Usage: display_idle_bench.sh BUILD_FOLDER (an optimised build). The
# window driver's renderer is the default one unless HELMET_RENDERER is set.
set -euo pipefail

build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/bin/display_idle"
measure_seconds=${BENCH_SECONDS:-10}
runs=${BENCH_RUNS:-20}

. "$here/x_server.sh"
need_tools display_idle_bench Xvfb xdotool xwd md5sum
[ -x "$program" ] || { echo "display_idle_bench: no $program" >&2; exit 1; }

work=$(mktemp -d)
program_pid=""
stop_program() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
    program_pid=""
    exec 3>&- 2>/dev/null || true
}
cleanup() {
    stop_program
    stop_x_server
    rm -rf "$work"
}
trap cleanup EXIT

# Microseconds of the wall clock, without starting a process.
now_us() { local t=$EPOCHREALTIME; echo $(( ${t%.*} * 1000000 + 10#${t#*.} )); }

start_x_server "$work" 2560x1600 -noreset

# Nanoseconds on a CPU and context switches, summed over the program's
# threads (the renderer may have some).
cpu_ns() { cat /proc/"$program_pid"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
switches() { cat /proc/"$program_pid"/task/*/status | awk '/ctxt_switches/ { s += $2 } END { printf "%d", s }'; }
capture() { xwd -silent -id "$window" | md5sum; }
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

# measure SIZE: SIZE is "first" (the window's first size) or WIDTHxHEIGHT.
measure() {
    local size=$1
    rm -f "$work/out"
    mkfifo "$work/out"
    "$program" >"$work/out" 2>"$work/err" &
    program_pid=$!
    exec 3<"$work/out"
    read -r -t 10 line <&3 || { echo "display_idle_bench: the program did not start" >&2; cat "$work/err" >&2; exit 1; }
    [ "$line" = ready ] || { echo "display_idle_bench: unexpected: $line" >&2; exit 1; }
    window=$(xdotool search --sync --name '^display_idle$' | head -n 1)
    if [ "$size" != first ]; then
        xdotool windowsize "$window" "${size%x*}" "${size#*x}"
        sleep 0.5
    fi
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The pointer over the window gives it the keyboard focus (no window manager).
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 1

    local before_ns before_switches after_ns after_switches
    before_ns=$(cpu_ns)
    before_switches=$(switches)
    sleep "$measure_seconds"
    after_ns=$(cpu_ns)
    after_switches=$(switches)
    awk -v t=$((after_ns - before_ns)) -v w=$((after_switches - before_switches)) -v s="$measure_seconds" \
        -v size="${WIDTH}x${HEIGHT}" 'BEGIN {
            printf "idle in mode 0x13 reading the clock, %s window, %d s: %.3f %% of one core, %.1f wake-ups/s (target <= 18.2/s, one a tick)\n",
                size, s, 100 * t / 1e9 / s, w / s }'

    : >"$work/shown"; : >"$work/shown0"; : >"$work/drawn"; : >"$work/captured"; : >"$work/xdotool"; : >"$work/capture_time"
    local old t0 t1 c0 c1 shot word read_us shown_us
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
    echo "latency over $runs keys, ${WIDTH}x${HEIGHT} window (medians, ms):" \
         "key->shown $(median <"$work/shown") .. $(median <"$work/shown0")," \
         "read->shown $(median <"$work/drawn") (painting; target <= 16.7)," \
         "key->capture $(median <"$work/captured") (one capture takes $(median <"$work/capture_time"))," \
         "xdotool $(median <"$work/xdotool")"
    stop_program
}

measure first
measure 1920x1440
