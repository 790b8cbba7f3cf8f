#!/usr/bin/env bash
# A job in the real game against the devserver's job board, taken as a player would: O opens
# the jobs panel with the board's offers, 1 takes the first offer and 1 again starts its first
# task; the devserver then walks the player to the task's target, where the courier drone and
# the job beacon stand, and the task is done. Pictures of the panel, of the task under way and
# of the task done are taken from the screen and probed; copies are left in the working folder
# as job_*.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
support="$4"
source "$support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
title="Kovali | Multiplayer city"

shoot() {
    import -window root -depth 8 "PNG24:$scratch/$1.png" || fail "no picture of $1"
    cp "$scratch/$1.png" "job_$1.png" 2>/dev/null
}

# The first task leads to the first point of the demo city's job route; the walk there starts
# well after the keys have been pressed.
start_devserver "$devserver" --content "$demo_city" --port 0 --walk 0 0 -2 -30 --walk-wait 45

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 70 --screenshot "$scratch/end.png" \
    >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

window=""
for _ in $(seq 1 600); do
    if grep -q '^ANIMATION_STATE player=' "$scratch/stdout"; then
        window="$(xdotool search --name "^${title}\$" | head -n 1)"
        break
    fi
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
# Presses a key until the devserver answers the job verb with the code.
press_until() {
    local key="$1" verb="$2" code="$3"
    for _ in $(seq 1 8); do
        xdotool windowfocus --sync "$window" && xdotool key "$key"
        await_line "$game" 30 "^MISSION_HOST job verb=$verb code=$code\$" "$scratch/devserver" &&
            return 0
    done
    return 1
}
if [ -z "$window" ]; then
    fail "the player never appeared"
else
    sleep 3
    xdotool windowfocus --sync "$window" && xdotool key o
    sleep 3
    shoot panel
    press_until 1 take JOB_TAKEN || fail "1 took no job: $(grep MISSION_HOST "$scratch/devserver")"
    sleep 2
    press_until 1 start JOB_STARTED || fail "1 started no task"
    sleep 3
    shoot task
    await_line "$game" 450 '^MISSION_HOST task done pay=40$' "$scratch/devserver" ||
        fail "the task was not done: $(grep MISSION_HOST "$scratch/devserver")"
    sleep 2
    shoot done
fi
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "the game exited with $code: $(tail -5 "$scratch/stderr")"

PYTHONPATH="$support" python3 - "$scratch/panel.png" "$scratch/task.png" <<'PY' ||
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
# The panel's gold border, 24 px from the right edge and 150 px from the top.
gold = sum(1 for y in range(150, 400) for x in range(800, 1280)
           if (lambda c: c[0] > 200 and 170 < c[1] < 240 and c[2] < 120)(pixel(rows, x, y)))
assert gold > 200, ("no jobs panel", gold)
size, rows = read_rgb(sys.argv[2])
# The beacon's golden column stands up the street ahead of the player.
column = sum(1 for y in range(0, 500, 2) for x in range(0, 1280, 2)
             if (lambda c: c[0] > 180 and c[1] > 130 and c[2] < 110)(pixel(rows, x, y)))
assert column > 30, ("no job beacon", column)
PY
    fail "screenshot check failed"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
