#!/usr/bin/env bash
# A job in the real game against the devserver's job board, taken and done as a player would,
# each key's effect seen before the next: O opens the jobs panel with the board's offers (seen on
# the screen), 1 takes the first offer and 1 again starts its first task (each answered by the
# devserver), and W held walks the player ahead to the task's target, where the courier drone
# and the job beacon stand, until the task is done (the devserver walks no one: its reports of
# the player's keyed walk show where the keys took them). The screen is taken every two seconds:
# a shot must show the panel, a later one the beacon, and a later one the street without it once
# the task is done; copies of those are left in the working folder as job_NNN.png. The window is
# closed once the checks are done.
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

close_window="$5"
# The first task leads to the first point of the demo city's job route, (-2, -30): 30 m ahead of
# the spawn at (0, 0), along -z as the camera looks, within the task's 3 m reach of the line.
start_devserver "$devserver" --content "$demo_city" --port 0

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")
start_shots "$game"

await_game_window "$game"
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
        await_picture 30 'p.jobs_panel(rows)' && { opened=true; break; }
    done
    if ! $opened; then
        fail "O never opened the jobs panel"
    else
        press_until 1 take JOB_TAKEN ||
            fail "1 took no job: $(grep MISSION_HOST "$scratch/devserver")"
        press_until 1 start JOB_STARTED || fail "1 started no task"
    fi
    # W held walks the player ahead: first seen moving on the devserver, then held until the
    # task is done at the target (a loaded machine draws few frames, and a held key reaches the
    # devserver only for 250 ms after each).
    xdotool windowfocus --sync "$window" && xdotool keydown w
    if await_line "$game" 1200 '^PLAYER_KEYED id=1 metres=2 ' "$scratch/devserver"; then
        await_line "$game" 3000 '^MISSION_HOST task done pay=40$' "$scratch/devserver" ||
            fail "the task was not done: $(grep MISSION_HOST "$scratch/devserver")"
    else
        fail "W did not walk the player"
    fi
    xdotool keyup w
    # Where the keys took the player: ahead along -z, near the line to the target.
    keyed='s/^PLAYER_KEYED id=1 metres=[0-9]* x=\([-0-9.]*\) z=\([-0-9.]*\)$/\1 \2/p'
    read -r x z <<<"$(sed -n "$keyed" "$scratch/devserver" | tail -n 1)"
    python3 -c "import sys; sys.exit(0 if -35 < ${z:-0} < -24 and abs(${x:-9}) < 1 else 1)" ||
        fail "the keys walked the player to x=${x:-?} z=${z:-?}, not ahead to the target"
    # Once the screen shows the street without the beacon, one more shot of the series.
    await_picture 600 'not p.beacon(rows)' || fail "the beacon never went"
    await_next_shot
fi
"$close_window" "$title" || fail "could not ask the window to close"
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
