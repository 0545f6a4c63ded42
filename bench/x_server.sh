# shellcheck shell=bash
# The X server of the window benchmarks: an Xvfb of their own, on a display
# that it chooses, with SDL sent to it. Sourced by a benchmark script:
#
#   . "$here/x_server.sh"
#   need_tools NAME Xvfb xdotool ...       # without one, NAME is skipped
#   start_x_server WORK WIDTHxHEIGHT [Xvfb option ...]
#   ...                                    # and stop_x_server in the cleanup
#
# start_x_server sets DISPLAY, SDL_VIDEODRIVER=x11 and SDL_AUDIODRIVER=dummy
# and unsets HELMET_SCRIPT and HELMET_ASPECT; it ends the script when the
# server takes no clients within ten seconds.

need_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$name: skipped, $tool is not installed"
            exit 0
        fi
    done
}

x_server_pid=""

start_x_server() {
    local work=$1 size=$2
    shift 2
    # Xvfb writes the number of the display it chose once it takes clients.
    Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp "$@" 9>"$work/x-display" 2>/dev/null &
    x_server_pid=$!
    for _ in $(seq 200); do
        [ -s "$work/x-display" ] && break
        sleep 0.05
    done
    if [ ! -s "$work/x-display" ]; then
        echo "$(basename "$0"): Xvfb did not start" >&2
        exit 1
    fi
    DISPLAY=":$(head -n 1 "$work/x-display")"
    export DISPLAY
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
    unset HELMET_SCRIPT HELMET_ASPECT
}

stop_x_server() {
    if [ -n "$x_server_pid" ]; then
        kill "$x_server_pid" 2>/dev/null || true
        wait "$x_server_pid" 2>/dev/null || true
        x_server_pid=""
    fi
}
