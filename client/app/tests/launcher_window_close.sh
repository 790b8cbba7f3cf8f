#!/usr/bin/env bash
# The launcher and the game process on a display, ended by the player: closing the game's
# window ends the game process with success, and the launcher then exits with 0, prints no
# error block and leaves no run folder behind.
set -u
kovali="$1"
close_window="$2"
source "$(dirname "$0")/../../test_support/script_checks.sh"

export SDL_VIDEODRIVER=x11
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LOCALAPPDATA="$scratch/local"
reports="$LOCALAPPDATA/Kovali/crash-reports"

# No server answers: the game keeps running with its connection error until the window closes.
timeout 120 "$kovali" --server http://127.0.0.1:1 >"$scratch/out" 2>"$scratch/err" &
launcher=$!
background_pids+=("$launcher")
"$close_window" "Kovali | Multiplayer city" || fail "could not close the game's window"
wait "$launcher"
code=$?
[ "$code" -eq 0 ] || fail "launcher exited with $code: $(cat "$scratch/err")"
if grep -q "^KOVALI_ERROR " "$scratch/err"; then fail "error block: $(cat "$scratch/err")"; fi
cat "$scratch/out" "$scratch/err" | grep -q "^ASSET_ROOT " || fail "the game's output was not mirrored"
[ -d "$reports" ] || fail "no report base folder"
[ -z "$(ls -A "$reports" 2>/dev/null)" ] || fail "run folder left: $(ls -R "$reports")"

exit "$failures"
