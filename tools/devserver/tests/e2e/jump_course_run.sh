#!/usr/bin/env bash
# A jump course of the devserver's city games finished by a real game's keys: King of the Roof,
# the player alone on the course (no rival to contest the roof). W walks the player up to the
# central roof, too high to step onto, until its wall stops them; Space jumps, and once the
# jump has risen above the roof's edge a tap of W carries the player onto it (held through the
# whole jump it would carry them over). Each landing the devserver reports says where the player
# came down, from where the next try starts. Twelve seconds on the roof win the round: once the
# player stands there, the devserver plays the rest at once. Pictures of the player on the roof
# and of the result are kept in $KOVALI_TEST_SCREENSHOTS where set.
#
#   jump_course_run.sh KOVALI DEVSERVER DEMO_CITY SUPPORT CURSOR_PROBE
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
helpers="$4"  # the game's script helpers (script_checks.sh and png_pixels.py)
cursor_probe="$5"
run=jump
source "$helpers/script_checks.sh"
source "$(dirname "$0")/keyed_run_support.sh"
export SDL_AUDIODRIVER=dummy

# Where the player last came down on the course, as "x y z" from its origin.
landed_at() {
    sed -n 's/^GAMES_LANDED player=1 x=\([-0-9.]*\) y=\([-0-9.]*\) z=\([-0-9.]*\)$/\1 \2 \3/p' \
        "$scratch/devserver" | tail -n 1
}

# The roof: 6 m square, its top 3.3 m up, its middle 20 m ahead of the start (along -z).
roof_z=-20
roof_top=3.3

start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --no-walker --log-input \
    --game king_of_roof --game-places 1 --game-seed 1
server="${background_pids[-1]}"
start_keyed_game
server_line 1800 '^GAMES_PHASE round=round-1 phase=4 game=king_of_roof' ||
    { fail "the round never went live: $(grep GAMES "$scratch/devserver")"; end_run; }

# Holds the key $1 until the devserver has had it for $2 seconds, and until it has the key let
# go: its lines are counted before the release, which it may report at once.
hold_for() {
    local from
    from="$(lines_now)"
    xdotool windowfocus --sync "$window" && xdotool keydown "$1"
    line_after "$from" '^INPUT move_' 300
    sleep "$2"
    from="$(lines_now)"
    xdotool keyup "$1"
    line_after "$from" '^INPUT move_x=0.00 move_z=0.00 ' 300
}
# One jump: Space until the devserver has the jump, then, while the player rises past the roof's
# edge, a tap of the key $1 toward the roof; returns once the player has come down.
jump_toward() {
    local key="$1" from
    from="$(lines_now)"
    xdotool windowfocus --sync "$window" && xdotool keydown space
    line_after "$from" 'jump=true$' 300 || { xdotool keyup space; return 1; }
    xdotool keyup space
    sleep 0.4
    xdotool keydown "$key"
    line_after "$from" "^INPUT move_x=[-0-9.]* move_z=-\?[1-9]" 300
    xdotool keyup "$key"
    line_after "$from" '^GAMES_LANDED player=1 ' 300
}

on_roof=false
hold_for w 3  # up to the roof's wall, which stops the player
for try in $(seq 1 12); do
    read -r x y z <<<"$(landed_at)"
    # The roof counts the player standing within 2.7 m of its middle.
    if [ -n "${y:-}" ] && holds "$y > $roof_top - 0.2"; then
        holds "$z < $roof_z + 2 && $z > $roof_z - 2" && { on_roof=true; break; }
        # On the roof near an edge: a hop toward the middle.
        key=w && holds "$z < $roof_z" && key=s
    else
        # Short of the roof W leads to its wall, beyond it S leads back to the other.
        key=w && [ -n "${z:-}" ] && holds "$z < $roof_z" && key=s
        [ "$try" -gt 1 ] && hold_for "$key" 1.5
    fi
    jump_toward "$key" || fail "Space gave no jump (try $try)"
done
$on_roof || { fail "the player never came down on the roof: $(grep GAMES_LANDED "$scratch/devserver")"; end_run; }
sleep 1
shot roof
# Pictured on the roof and standing (the devserver's last input from the game moves no one), the
# devserver (SIGUSR1) plays the rest of the round at once, the player standing there.
grep '^INPUT ' "$scratch/devserver" | tail -n 1 | grep -q '^INPUT move_x=0.00 move_z=0.00 ' &&
    kill -USR1 "$server"
server_line 600 '^GAMES_RESULT round=round-1 player=1 outcome=finished ' ||
    { fail "the round was not won on the roof: $(grep 'GAMES_\(RESULT\|LANDED\)' "$scratch/devserver")"; end_run; }
# The win's reward goes to the one purse: it reads the new player's balance and the reward.
reward="$(sed -n 's/^GAMES_REWARD round=round-1 player=1 amount=\([0-9]*\) .*/\1/p' "$scratch/devserver")"
[ "${reward:-0}" -gt 0 ] || { fail "no reward: $(grep GAMES_REWARD "$scratch/devserver")"; end_run; }
balance=$((2500 + reward))
shoot_until result purse "$balance" "$reward" || fail "the purse never read $balance after the win"
end_run
