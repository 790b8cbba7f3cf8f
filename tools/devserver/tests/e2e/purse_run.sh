#!/usr/bin/env bash
# One purse, played by a real game on a display against the devserver: the player's own keys
# walk them (the devserver walks no one) from the spawn to the camera shop's counter, where the
# "Buy" prompt shows and V buys the armour plate; to Hot Delivery's terminal, where V starts the
# mission, and on to the delivery door, which wins it; then O, 1 and 1 take a job and start its
# task, and the keys walk the player to its target. The purse at the top left is read on the
# screen at the start and after each of the three: lower by the price, higher by the reward,
# higher by the pay, as the devserver reports them. Pictures are kept in
# $KOVALI_TEST_SCREENSHOTS where that is set.
#
#   purse_run.sh KOVALI DEVSERVER DEMO_CITY SUPPORT CURSOR_PROBE
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
helpers="$4"  # the game's script helpers (script_checks.sh and png_pixels.py)
cursor_probe="$5"
run=purse
source "$helpers/script_checks.sh"
source "$(dirname "$0")/keyed_run_support.sh"
export SDL_AUDIODRIVER=dummy

# Presses the key $1 until the devserver prints a line matching $2, up to eight times.
press_until() {
    for _ in $(seq 1 8); do
        xdotool windowfocus --sync "$window" && xdotool key "$1"
        server_line 300 "$2" && return 0
    done
    return 1
}
# The number the devserver reports on its first line matching $1 (as "key=NUMBER"), for key $2.
reported() { sed -n "s/^$1.* $2=\([0-9]*\).*/\1/p" "$scratch/devserver" | head -n 1; }

# The demo city's places, on the ground (x z): the camera shop's counter stands 11 m up the
# street from the Drone Nest terminal (the player stops a metre beyond it, clear of that site's
# hint), Hot Delivery's terminal across the street, its order going to the kiosk at the far end
# of the street, and the first job task leading to the job route's first point.
counter="6.3 20.5"
terminal="-6.3 24"
door="0 -46.5"
task="-2 -30"

start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --no-walker --log-input
start_keyed_game

# The purse the player starts with: the devserver's new player's balance.
balance=2500
shoot_until start purse "$balance" 150 || fail "the purse never read $balance at the start"

# The shop: its prompt at the counter, then V buys what it offers.
walk_to $counter 2 || { fail "the keys never took the player to the counter"; end_run; }
shoot_until counter prompt \
    "Buy Armour Plate for 150 credits: 100 more health in the next mission you start." ||
    fail "the shop's Buy prompt never showed at the counter"
press_until v '^MISSION_HOST shop code=' || fail "V bought nothing: $(grep SHOP "$scratch/stdout")"
grep -q '^SHOP_REQUEST buy armour_plate$' "$scratch/stdout" || fail "the game asked for no plate"
grep -q '^MISSION_HOST shop code=BOUGHT paid=150$' "$scratch/devserver" ||
    fail "the plate was not sold: $(grep 'MISSION_HOST shop' "$scratch/devserver")"
balance=$((balance - 150))
shoot_until bought purse "$balance" 150 || fail "the purse never read $balance after the purchase"

# The mission: started by V at its terminal, won at the delivery door.
walk_to $terminal 1.5 || { fail "the keys never took the player to the terminal"; end_run; }
press_until v '^MISSION_HOST started id=hot_delivery player=1$' ||
    fail "V started no mission: $(grep MISSION "$scratch/stdout" "$scratch/devserver")"
walk_to $door 1.5 || fail "the keys never took the player to the delivery door"
server_line 600 '^MISSION_HOST ended id=hot_delivery outcome=complete$' ||
    { fail "the mission was not won: $(grep MISSION_HOST "$scratch/devserver")"; end_run; }
reward="$(reported 'MISSION_HOST reward' credits)"
[ "${reward:-0}" -gt 0 ] || { fail "no reward: $(grep MISSION_HOST "$scratch/devserver")"; end_run; }
balance=$((balance + reward))
shoot_until won purse "$balance" "$reward" || fail "the purse never read $balance after the win"

# The job: taken and started from the jobs panel, once it shows, its task done at its target.
opened=false
for _ in $(seq 1 8); do
    xdotool windowfocus --sync "$window" && xdotool key o
    for _ in $(seq 1 15); do
        shot panel
        PYTHONPATH="$helpers:$(dirname "$0")" python3 -c "import sys, series_probes as p, png_pixels as q
sys.exit(0 if p.jobs_panel(q.read_rgb(sys.argv[1])[1]) else 1)" "$scratch/purse-panel.png" &&
            { opened=true; break 2; }
        sleep 1
    done
done
$opened || fail "O never opened the jobs panel"
press_until 1 '^MISSION_HOST job verb=take code=JOB_TAKEN$' ||
    fail "1 took no job: $(grep MISSION_HOST "$scratch/devserver")"
press_until 1 '^MISSION_HOST job verb=start code=JOB_STARTED$' || fail "1 started no task"
walk_to $task 1.5 || fail "the keys never took the player to the task's target"
server_line 600 '^MISSION_HOST task done pay=' ||
    { fail "the task was not done: $(grep MISSION_HOST "$scratch/devserver")"; end_run; }
pay="$(reported 'MISSION_HOST task done' pay)"
balance=$((balance + pay))
shoot_until paid purse "$balance" "$pay" || fail "the purse never read $balance after the pay"
end_run
