#!/usr/bin/env bash
# The player's controls in the real game on a display, against the devserver: without keyboard
# focus movement pauses with its INPUT_STATE line and the pointer shows; with focus back, mouse
# look holds the pointer hidden at the window's centre, W held down arrives at the devserver as
# a move of -1 along z (the camera looks along -z at the start) and the local player walks while
# it is held, Esc frees the pointer with its POINTER line and a click in the game takes it back.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
cursor_probe="$4"
close_window="$5"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
title="Kovali | Multiplayer city"

start_devserver "$devserver" --content "$demo_city" --port 0 --log-input

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

# Waits up to 60 s for a line matching the pattern in a file.
wait_for() { await_line "$game" 600 "$1" "$2"; }
cursor() { "$cursor_probe"; }

wait_for '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the local player never appeared: $(cat "$scratch/stdout")"; exit "$failures"; }
window="$(xdotool search --name "^${title}\$" | head -n 1)"
[ -n "$window" ] || { fail "no game window"; exit "$failures"; }

# Another program takes the keyboard: movement pauses and says why, the pointer is free.
"$cursor_probe" --drop-focus >/dev/null
wait_for '^INPUT_STATE reason=Click the game window to restore focus server_tick=[1-9][0-9]* game_phase=0$' \
    "$scratch/stdout" || fail "no pause without focus: $(grep INPUT_STATE "$scratch/stdout")"
freed=false
for _ in $(seq 1 100); do
    [[ "$(cursor)" == *" visible=true" ]] && { freed=true; break; }
    sleep 0.1
done
$freed || fail "pointer hidden without focus: $(cursor)"
# Moved away meanwhile: mouse look brings it back to the centre, and that warp turns nothing
# (the walk below stays straight along -z).
xdotool mousemove 100 100

# What a window manager does on a click into the window: focus goes back to the game.
xdotool windowfocus --sync "$window"
wait_for '^INPUT_STATE reason=city controls ready ' "$scratch/stdout" ||
    fail "controls not ready after focus: $(grep INPUT_STATE "$scratch/stdout")"
eval "$(xdotool getwindowgeometry --shell "$window")"
centre="x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2))"
held=false
for _ in $(seq 1 100); do
    [ "$(cursor)" == "CURSOR $centre visible=false" ] && { held=true; break; }
    sleep 0.1
done
$held || fail "pointer not hidden at the centre ($centre): $(cursor)"

xdotool keydown w
wait_for '^INPUT move_x=0.00 move_z=-1.00 run=false jump=false$' "$scratch/devserver" ||
    fail "W did not arrive as move_z -1: $(grep '^INPUT' "$scratch/devserver" | tail -n 5)"
# While W stays down the local player walks, however far apart this machine's frames come
# (frames more than 250 ms apart send the server zeroed input between them).
held_from="$(wc -l <"$scratch/stdout")"
walked=false
for _ in $(seq 1 600); do
    tail -n "+$((held_from + 1))" "$scratch/stdout" | grep -q '^ANIMATION_STATE player=1 state=Walk ' &&
        { walked=true; break; }
    sleep 0.1
done
$walked || fail "no walking while W is held: $(grep '^ANIMATION_STATE player=1 ' "$scratch/stdout")"
sleep 3
walking="$(grep '^ANIMATION_STATE player=1 ' "$scratch/stdout" | tail -n 1)"
[[ "$walking" == *" state=Walk "* ]] || fail "the walk stopped while W is held: $walking"
xdotool keyup w
wait_for '^INPUT move_x=0.00 move_z=0.00 run=false jump=false$' "$scratch/devserver" ||
    fail "releasing W did not stop: $(grep '^INPUT' "$scratch/devserver" | tail -n 5)"

xdotool key Escape
wait_for '^POINTER let go (Esc)$' "$scratch/stdout" || fail "Esc did not free the pointer"
freed=false
for _ in $(seq 1 100); do
    [[ "$(cursor)" == *" visible=true" ]] && { freed=true; break; }
    sleep 0.1
done
$freed || fail "pointer still hidden after Esc: $(cursor)"
xdotool mousemove --window "$window" 200 200 click 1
wait_for '^POINTER held again (click)$' "$scratch/stdout" || fail "a click did not take it back"
[ "$(grep -c '^POINTER ' "$scratch/stdout")" -eq 2 ] ||
    fail "not one POINTER line each: $(grep '^POINTER ' "$scratch/stdout")"

"$close_window" "$title" || fail "could not ask the window to close"
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "the game exited with $code"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
