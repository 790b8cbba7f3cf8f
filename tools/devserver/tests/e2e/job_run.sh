#!/usr/bin/env bash
# A job in the real game against the devserver's job board, taken as a player would: O opens
# the jobs panel with the board's offers (seen on the screen before the next key), 1 takes the
# first offer and 1 again starts its first task (each answered by the devserver before the
# next key); the devserver then walks the player to the task's target, where the courier drone and
# the job beacon stand, and the task is done. The screen is taken every two seconds: a shot
# must show the panel, a later one the beacon, and a later one the street without it once the
# task is done; copies of those are left in the working folder as job_NNN.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
support="$4"
source "$support/script_checks.sh"
source "$(dirname "$0")/screen_series.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
title="Kovali | Multiplayer city"

# The first task leads to the first point of the demo city's job route; the walk there starts
# well after the keys have been pressed.
start_devserver "$devserver" --content "$demo_city" --port 0 --walk 0 0 -2 -30 --walk-wait 45

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 70 --screenshot "$scratch/end.png" \
    >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")
start_shots "$game"

await_game_window "$game"
# Takes a picture of the screen every second, for up to $1 tenths of a second, until the probe
# $2 of series_probes.py passes on it.
await_picture() {
    local tenths="$1" probe="$2"
    for _ in $(seq 1 $(((tenths + 9) / 10))); do
        import -window root -depth 8 "PNG24:$scratch/now.png" 2>/dev/null &&
            PYTHONPATH="$support:$(dirname "$0")" python3 -c \
                "import sys, series_probes as p, png_pixels as q
sys.exit(0 if p.$probe(q.read_rgb(sys.argv[1])[1]) else 1)" "$scratch/now.png" &&
            return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 1
    done
    return 1
}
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
    # O is pressed until the screen shows the jobs panel: only then does 1 take an offer.
    opened=false
    for _ in $(seq 1 8); do
        xdotool windowfocus --sync "$window" && xdotool key o
        await_picture 30 jobs_panel && { opened=true; break; }
    done
    if ! $opened; then
        fail "O never opened the jobs panel"
    else
        press_until 1 take JOB_TAKEN ||
            fail "1 took no job: $(grep MISSION_HOST "$scratch/devserver")"
        press_until 1 start JOB_STARTED || fail "1 started no task"
    fi
    await_line "$game" 450 '^MISSION_HOST task done pay=40$' "$scratch/devserver" ||
        fail "the task was not done: $(grep MISSION_HOST "$scratch/devserver")"
fi
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "the game exited with $code: $(tail -5 "$scratch/stderr")"

kept="$(PYTHONPATH="$support:$(dirname "$0")" python3 - "$scratch" <<'PY'
import sys
from series_probes import beacon, first, jobs_panel, series
shots = series(sys.argv[1])
assert shots, "no shots"
panel = first(shots, jobs_panel)
assert panel is not None, "no shot of the jobs panel"
column = first(shots, lambda rows: beacon(rows) and not jobs_panel(rows), panel)
assert column is not None, "no shot of the job beacon once the panel closed"
done = first(shots, lambda rows: not beacon(rows), column)
assert done is not None, "the beacon stayed after the task was done"
print(shots[panel][0], shots[column][0], shots[done][0])
PY
)" || {
    fail "screenshot check failed"
    keep_series "job"
}
keep_shots job $kept
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
