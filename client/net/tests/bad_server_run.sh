#!/usr/bin/env bash
# A mistyped server address in the real game on a display: the game stays open and its status
# line reports the connection attempt's failure, with F5 to retry; closing the window then ends
# the launcher with success and no error block. One run per address.
set -u
kovali="$1"
close_window="$2"
source "$(dirname "$0")/../../test_support/script_checks.sh"

export SDL_VIDEODRIVER=x11
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LOCALAPPDATA="$scratch/local"
line='Connection error: Invalid server scheme - F5 retries'

for server in "htp:/not a url" "localhost:3000"; do
    timeout 120 "$kovali" --server "$server" >"$scratch/out" 2>"$scratch/err" &
    launcher=$!
    background_pids+=("$launcher")
    await_line "$launcher" 600 "^NETWORK $line\$" "$scratch/out" ||
        fail "$server: no failed attempt in the status: $(grep NETWORK "$scratch/out")"
    "$close_window" "Kovali | Multiplayer city" || fail "$server: could not close the window"
    wait "$launcher"
    code=$?
    [ "$code" -eq 0 ] || fail "$server: the launcher exited with $code: $(cat "$scratch/err")"
    if grep -q "GAME_PANIC\|^KOVALI_ERROR " "$scratch/out" "$scratch/err"; then
        fail "$server: crash report: $(cat "$scratch/err")"
    fi
done
exit "$failures"
