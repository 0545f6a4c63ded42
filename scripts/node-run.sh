#!/usr/bin/env bash
# Runs a program of the web build (build-web/bin/NAME.js) under node; the
# web leg's end-to-end tests start the programs through it
# (HELMET_TEST_RUNNER, see tests/support/child_process.h):
#
#   scripts/node-run.sh PROGRAM.js [ARGS...]
#
# The program sees ARGS as its arguments and names itself NAME
# (web/node-pre.js). tests/support/start_named_node.js in PROGRAM.js's
# place starts a program with another first word. The exit status is the
# program's; 127 when node is missing.
set -euo pipefail
[ $# -ge 1 ] || {
    echo "usage: $0 PROGRAM.js [ARGS...]" >&2
    exit 2
}
command -v node >/dev/null || {
    echo "node-run: node is not installed (apt-get install nodejs)" >&2
    exit 127
}
exec node "$@"
