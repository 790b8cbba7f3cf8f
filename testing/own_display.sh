#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, one 1280x800 screen at 24 bits), so
# that GUI tests and end-to-end runs can run side by side: each has its own windows, pointer and
# focus. Usage: own_display.sh COMMAND [ARGS...]; exits with the command's status.
#
# The server picks a free display number itself and reports it (-displayfd), so runs started at
# the same moment never race for one. A fresh cookie in a private authority file admits only this
# run's clients. The server ends with the command, and with this script if it is killed.
set -euo pipefail

# Listing a test program's cases (CTest's discovery at build time) opens no window.
if [ "${2:-}" = --gtest_list_tests ]; then
    exec "$@"
fi

scratch="$(mktemp -d -t kovali-display.XXXXXX)"
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

export XAUTHORITY="$scratch/Xauthority"
cookie="$(mcookie)"
# The server admits every cookie in its authority file, whatever display an entry names; the
# clients' entry for the display it picks is added once the number is known.
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

mkfifo "$scratch/display"
setpriv --pdeathsig TERM \
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x800x24 \
    3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
if ! read -r number <"$scratch/display" || [ -z "$number" ]; then
    echo "own_display.sh: Xvfb did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=":$number"

status=0
"$@" || status=$?
exit "$status"
