#!/usr/bin/env bash
# A story mission in the real game against the devserver's missions host, played to its end.
#   terminal: the devserver walks the player to the drone nest's terminal and V starts the
#     mission there; the fade takes the player to the mission's own stage, the drones win, the
#     result card shows and the player is sent back to the street.
#   smoke: a test server (--mission hot_delivery) agrees to the game's diagnostic start at the
#     spawn, away from any terminal; the devserver walks the player to the delivery door and the
#     mission completes.
# The screen is taken every two seconds: a shot must show the room mission's stage with the HUD's
# mission line reading "Drone Nest 0/3" (terminal) or a shot the line reading "Hot Delivery 0/1"
# (smoke), a later one the result card saying the mission failed
# because the player's health ran out (terminal) or that it is complete (smoke), and one from
# then on the street; copies of those are left in the working folder as mission_<mode>_NNN.png.
# The window is closed once the street shows again.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
support="$4"
mode="$5"
close_window="$6"
source "$support/script_checks.sh"
source "$(dirname "$0")/screen_series.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
# The texts the picture probes draw to compare are kept for the run's later probes.
export KOVALI_PROBE_TEXTS="$scratch"
title="Kovali | Multiplayer city"

case "$mode" in
terminal)
    id=drone_nest
    outcome=failed
    start_devserver "$devserver" --content "$demo_city" --port 0 --walk 0 0 5.2 8.5 --walk-wait 1
    smoke=()
    ;;
smoke)
    id=hot_delivery
    outcome=complete
    # The walk to the door waits at the spawn until a shot of the series shows the mission
    # line, 300 s at most.
    start_devserver "$devserver" --content "$demo_city" --port 0 --mission "$id" \
        --walk 0 0 -2 -30 --walk-wait 300
    smoke=(--smoke-mission "$id")
    ;;
*)
    fail "unknown mode $mode"
    exit "$failures"
    ;;
esac
server="${background_pids[-1]}"

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    "${smoke[@]}" >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")
start_shots "$game"
await_game_window "$game"
[ -n "$window" ] || fail "the player never appeared"

if [ "$mode" = terminal ]; then
    # V once the devserver's walk has brought the player to the terminal, pressed until the
    # devserver has started the mission, as a loaded machine may not see the first presses.
    await_line "$game" 600 '^PLAYER_WALKED id=1 ' "$scratch/devserver" ||
        fail "the walk to the terminal never ended"
    for _ in $(seq 1 10); do
        [ -n "$window" ] || break
        xdotool windowfocus --sync "$window" && xdotool key v
        await_line "$game" 30 "^MISSION_HOST started id=$id player=1\$" "$scratch/devserver" && break
    done
fi
await_line "$game" 300 "^MISSION_HOST started id=$id player=1\$" "$scratch/devserver" ||
    fail "the mission did not start: $(grep MISSION "$scratch/stdout" "$scratch/devserver")"
if [ "$mode" = smoke ]; then
    # Once a shot of the series shows the line reading Hot Delivery 0/1 (the newest, which may
    # still be being written, only once a later one exists), the devserver (SIGUSR1) sets the
    # walk off.
    checked=0
    for _ in $(seq 1 300); do
        seen=false
        taken="$(ls "$scratch"/shot_*.png 2>/dev/null | wc -l)"
        for path in $(ls "$scratch"/shot_*.png 2>/dev/null | sort | head -n $((taken - 1)) |
            tail -n +$((checked + 1))); do
            checked=$((checked + 1))
            KOVALI_SCRIPT_SUPPORT="$support" python3 "$(dirname "$0")/hud_probes.py" mission_line \
                "$path" "Hot Delivery" 0/1 >/dev/null && { seen=true; break; }
        done
        $seen && break
        kill -0 "$game" 2>/dev/null || break
        sleep 1
    done
    kill -USR1 "$server"
fi
await_line "$game" 600 "^MISSION_HOST ended id=$id outcome=$outcome\$" "$scratch/devserver" ||
    fail "the mission did not end $outcome: $(grep MISSION_HOST "$scratch/devserver")"
# Once the screen has shown the result card and then the street again without it, one more shot
# of the series, and the window is closed. The devserver sends the player back and clears the
# result 5 and 11 s after the end, or at once on SIGUSR1, which it gets once a shot of the series
# has been taken with the card on the screen.
await_picture 1800 'p.result_card(rows)' || fail "the result card never showed"
await_next_shot
kill -USR1 "$server"
await_picture 1800 'p.sky(rows) > 300 and not p.stage(rows) and not p.result_card(rows)' ||
    fail "the street never showed again after the mission"
await_next_shot
"$close_window" "$title" || fail "could not ask the window to close"
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "the game exited with $code: $(tail -5 "$scratch/stderr")"

if [ "$mode" = terminal ]; then
    grep -q "^MISSION_REQUEST start $id\$" "$scratch/stdout" || fail "V sent no start"
else
    grep -q "^MISSION_REQUEST start $id (smoke)\$" "$scratch/stdout" || fail "no diagnostic start"
fi

kept="$(KOVALI_SCRIPT_SUPPORT="$support" PYTHONPATH="$support:$(dirname "$0")" python3 - \
    "$scratch" "$mode" "$outcome" <<'PY'
import os
import sys
import hud_probes
from series_probes import first, result_card, series, sky, stage
folder, mode, outcome = sys.argv[1:4]
shots = series(folder)
assert shots, "no shots"
def read(probe, *args):
    return lambda i: probe(hud_probes.Picture(os.path.join(folder, shots[i][0])), *args)[0]
def first_index(test, after=-1):
    return next((i for i in range(after + 1, len(shots)) if test(i)), None)
start = -1
if mode == "terminal":
    start = first(shots, stage)
    assert start is not None, "no shot of the mission's stage"
    # The HUD's mission line names the mission and counts the drones jammed: none yet as the
    # mission begins.
    assert first_index(read(hud_probes.mission_line, "Drone Nest", "0/3"), start - 1) is not None, (
        "no shot of the mission line reading Drone Nest 0/3")
else:
    # The delivery counts the one parcel delivered.
    start = first_index(read(hud_probes.mission_line, "Hot Delivery", "0/1"))
    assert start is not None, "no shot of the mission line reading Hot Delivery 0/1"
# The card over the stage or the street (not over the black of a fade), then the street.
card = first(shots, lambda rows: result_card(rows) and (sky(rows) > 300 or stage(rows)), start)
assert card is not None, "no shot of the result card"
said = first_index(read(hud_probes.result_label, outcome), card - 1)
assert said is not None, f"no result card saying the mission {outcome}"
if mode == "terminal":
    # The drones win: the player's health runs out, and the card says so.
    assert read(hud_probes.result_reason, "DOWN")(said), "the card gives another reason"
street = first(shots, lambda rows: sky(rows) > 300 and not stage(rows), card - 1)
assert street is not None, "no shot of the street after the mission"
print(" ".join(shots[i][0] for i in (start, card, street) if i is not None and i >= 0))
PY
)" || {
    fail "screenshot check failed"
    keep_series "mission_$mode"
}
keep_shots "mission_$mode" $kept
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
