#!/usr/bin/env bash
# The devserver's street played by a real game on a display, one scenario per run:
#   air    the unattended air-taxi run calls the taxi and boards it for the Airfield pad; the
#          game says it is aboard, the devserver lands the ride at that pad and the purse
#          reads the balance less the fare;
#   car    V at the sedan's driver door gets in, W drives it more than 10 m, Space stops it and
#          V gets out, with the player's EnterCar and ExitCar states shown;
#   reach  4.6 m from the sedan, where the game first offers it ("V Get in the car"), V gets in;
#   fight  Q punches the sparring partner standing in front twice, and the bar on its card falls
#          to the health the devserver reports after each blow;
#   downed Q starts a fight with the sparring partner, whose answers down the player, who gets
#          up again once the down is over, with the empty and the full health bar shown;
#   police Q held at the walker heats the player up, an officer comes and arrests the player,
#          with the chase and the arrest bar shown, the purse reads the balance less the fine
#          and the place card's notice says the player is under arrest;
#   walk   W held walks the player ahead and D held steers them right, by the player's own keys
#          (the devserver walks no one), as the devserver's reported places show;
#   hack   X held at a courier drone hovering in front links the player to it, the link seen
#          ending at the drone, until the hack completes and the link goes;
#   reconnect  F5 reconnects and the purse shows the street's balance in the new session;
#   shoot  3 draws the pistol and Q shoots the sparring partner ahead: the devserver reports the
#          hit, the shot's tracer shows and the bar on the partner's card falls;
#   tether G throws the tether ahead, whose bar shows from the player's head while it holds;
#   halo   X held at the parked sedan stops it, with the green ring over it while it stands;
#   scan   X held at a courier cracks it, and the police drone that comes over the player scans
#          them with its red beam until it has identified them.
# A picture of the window is taken at each step ($KOVALI_TEST_SCREENSHOTS keeps them).
set -u
scenario="$1"
kovali="$2"
devserver="$3"
demo_city="$4"
helpers="$5"  # the game's script helpers (script_checks.sh and png_pixels.py)
cursor_probe="$6"
source "$helpers/script_checks.sh"
source "$(dirname "$0")/keyed_run_support.sh"
export LOCALAPPDATA="$scratch/local"
title="Kovali | Multiplayer city"

# -quality 11 writes a picture quickly with its rows unfiltered, which the probes read at once.
shot() {
    import -window root -depth 8 -quality 11 "png24:$scratch/$scenario-$1.png" ||
        fail "no picture at step $1"
    [ -n "${KOVALI_TEST_SCREENSHOTS:-}" ] && cp "$scratch/$scenario-$1.png" "$KOVALI_TEST_SCREENSHOTS/"
}
# The share of pixels of picture $1 that differ from picture $2 by more than 40 in a channel.
probe() {
    python3 - "$helpers" "$scratch/$scenario-$1.png" "$scratch/$scenario-$2.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_rgb
(_, a), (_, b) = read_rgb(sys.argv[2]), read_rgb(sys.argv[3])
changed = total = 0
for ra, rb in zip(a[::2], b[::2]):  # every other row and column
    for i in range(0, len(ra), 6):
        total += 1
        changed += max(abs(ra[i + k] - rb[i + k]) for k in range(3)) > 40
print(f"{changed / total:.4f}")
PY
}
server_line() { await_line "$game" "$1" "$2" "$scratch/devserver"; }
game_line() { await_line "$game" "$1" "$2" "$scratch/stdout"; }
# The number of gold pixels (as the purse's figure is) in the box x0 y0 x1 y1 of picture $1.
gold_pixels() {
    python3 - "$helpers" "$scratch/$scenario-$1.png" "$2" "$3" "$4" "$5" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_rgb
_, rows = read_rgb(sys.argv[2])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
gold = 0
for row in rows[y0:y1]:
    for i in range(3 * x0, 3 * x1, 3):
        r, g, b = row[i : i + 3]
        gold += r > 180 and g > 140 and b < 110
print(gold)
PY
}
# The share of the pixels in the box x0 y0 x1 y1 of picture $1 that are of the kind $6: "red"
# (as a heart at low health and the edges of a hurt player's screen are), "green" (as a healthy
# bar and heart are) or "bright" (strongly coloured with some blue in them, as the arrest bar's
# red-to-blue fill and lit chase stars are, but not the gold of the purse's figures).
colour_share() {
    python3 - "$helpers" "$scratch/$scenario-$1.png" "$2" "$3" "$4" "$5" "$6" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_rgb
_, rows = read_rgb(sys.argv[2])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
kind = sys.argv[7]
found = total = 0
for row in rows[y0:y1]:
    for i in range(3 * x0, 3 * x1, 3):
        r, g, b = row[i : i + 3]
        total += 1
        if kind == "red":
            found += r > g + 80 and r > b + 40
        elif kind == "green":
            found += g > r + 50 and g > b + 10
        else:
            found += max(r, g, b) - min(r, g, b) > 100 and b > 90
print(f"{found / total:.4f}")
PY
}
# The mean of red less green over the rectangle x0 y0 x1 y1 ($2-$5) of picture $1.
redness() {
    python3 - "$helpers" "$scratch/$scenario-$1.png" "$2" "$3" "$4" "$5" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import box_pixels, read_rgb
_, rows = read_rgb(sys.argv[2])
values = [p[0] - p[1] for p in box_pixels(rows, tuple(int(v) for v in sys.argv[3:7]))]
print(f"{sum(values) / len(values):.1f}")
PY
}
# The picture probe $1 of hud_probes.py on the picture file $2, with the probe's arguments.
hud_probe() {
    KOVALI_SCRIPT_SUPPORT="$helpers" python3 "$(dirname "$0")/hud_probes.py" "$@"
}
# Whether picture $1 shows the opponent card's health bar filled to the health $2.
bar_shows() { hud_probe opponent_bar "$scratch/$scenario-$1.png" "$2"; }
# Whether the purse on picture $1 reads the amount $2 (in credits), not the amount with the
# charge $3 not taken or taken twice.
purse_reads() { hud_probe purse "$scratch/$scenario-$1.png" "$2" "$3"; }
# The devserver's wallet of a new player.
start_balance=2500
# The devserver's report of the player walked by their own keys: the last whole count of metres.
keyed_last() {
    sed -n 's/^PLAYER_KEYED id=1 metres=\([0-9]*\) .*/\1/p' "$scratch/devserver" | tail -n 1
}
# Where the player stands once the devserver has the game's input without the key just let go:
# on slow frames the held key moves the player on after the count of metres was reported. The
# stop may have come before this looks, so after 3 s the last place reported holds.
stopped_after_release() {
    local lines
    lines="$(wc -l <"$scratch/devserver")"
    for _ in $(seq 1 30); do
        tail -n +"$((lines + 1))" "$scratch/devserver" | grep -q '^PLAYER_STOPPED id=1 ' && break
        sleep 0.1
    done
    player_at
}
# Whether the number $1 is above $2.
above() { python3 -c "import sys; sys.exit(0 if $1 > $2 else 1)"; }
# Takes picture $1 every $2 seconds, 120 times at most, until the command that follows passes.
picture_until() {
    local name="$1" pause="$2"
    shift 2
    for _ in $(seq 1 120); do
        sleep "$pause"
        shot "$name"
        "$@" && return 0
    done
    return 1
}
# Keeps the first of the pictures $1<N> (in order of N, N above $keep_after where that is set) on
# which the command that follows passes, given the picture's name, as the picture $2; sets
# kept_at to its N.
keep_first() {
    local series="$1" kept="$2" name
    shift 2
    for name in $(ls "$scratch/$scenario-$series"[0-9]*.png 2>/dev/null |
        sed "s|.*/$scenario-||; s|\.png\$||" | sort -V); do
        [ "${name#"$series"}" -gt "${keep_after:-0}" ] || continue
        "$@" "$name" || continue
        kept_at="${name#"$series"}"
        cp "$scratch/$scenario-$name.png" "$scratch/$scenario-$kept.png"
        [ -n "${KOVALI_TEST_SCREENSHOTS:-}" ] &&
            cp "$scratch/$scenario-$kept.png" "$KOVALI_TEST_SCREENSHOTS/"
        return 0
    done
    return 1
}
# The game at low render quality draws its frames sooner on a software renderer: a held key
# reaches the devserver only for 250 ms after each frame the game draws.
start_game() {
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
        --render-quality low "$@" \
        >"$scratch/stdout" 2>"$scratch/stderr" &
    game=$!
    background_pids+=("$game")
    await_line "$game" 900 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
        { fail "the local player never appeared: $(tail -n 5 "$scratch/stderr")"; exit "$failures"; }
}
# Holds key $1 down until the devserver prints a line matching $2, waiting up to $3 tenths of a
# second: a loaded machine may draw a frame every few seconds, and a press released within one
# frame is never seen held.
hold_until() {
    xdotool keydown "$1"
    server_line "$3" "$2"
    local found=$?
    xdotool keyup "$1"
    return "$found"
}
# Fails a step the rest of the run needs, and ends the run with what the programs said.
give_up() {
    fail "$*"
    tail -n 40 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
    exit "$failures"
}
# Whether the picture $2 shows the mark $1 (tracer, tether, halo, scan_beam) where the run
# draws it.
mark_shows() {
    KOVALI_SCRIPT_SUPPORT="$helpers" python3 "$(dirname "$0")/mark_probes.py" "$1" \
        "$scratch/$scenario-$2.png"
}
not_shown() { ! mark_shows "$@"; }
# Waits until the devserver (run with --log-frames) has had input from $2 frames (2 where not
# given) of the game's after its first $1 lines: the second frame took in what the keyboard and
# mouse did before the first was sent, and what the devserver sent by then.
frame_after() {
    local from="$1" frames="${2:-2}"
    for _ in $(seq 1 600); do
        [ "$(tail -n +"$((from + 1))" "$scratch/devserver" | grep -c '^FRAME ')" -ge "$frames" ] &&
            return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# Drags the mouse with the right button held, $1 times by $2 pixels down (up where negative)
# with a pause of $3 seconds between: down raises the camera over the player, up lowers it and
# turns the view up. The game turns the view by the motion its frames take in while the button
# is held, and a slow frame that took in the release with the last moves would drop them: so the
# button is let go only once a frame has taken in the last move.
drag_view() {
    xdotool mousemove --window "$window" 640 400
    xdotool mousedown 3
    for _ in $(seq 1 "$1"); do
        xdotool mousemove_relative -- 0 "$2"
        sleep "$3"
    done
    frame_after "$(lines_now)" || { xdotool mouseup 3; give_up "the game drew no frame"; }
    xdotool mouseup 3
}
# Lowers the reticle, which sits over the head of someone a few metres ahead, onto them.
lower_reticle() {
    drag_view 8 10 0.3
}

case "$scenario" in
air)
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --traffic --air-taxis
    server="${background_pids[-1]}"
    start_game --smoke-air 4
    server_line 600 'phase=doors' || fail "the taxi was never boarded: $(grep AIR "$scratch/devserver")"
    # The pictures follow what the game shows, which may lag the server on a loaded machine.
    game_line 900 '^AIR_TAXI_AUDIO_READY id=3500000 aboard=true$' || fail "the game never showed the ride"
    sleep 1
    shot aboard
    game_line 900 '^AIR_SMOKE aboard$' || fail "the game never said it was aboard"
    # Aboard and pictured, the ride cruising: the devserver (SIGUSR1) lands it at its pad.
    server_line 900 '^AIR_TAXI id=3500000 player=1 phase=flying$' || fail "the ride never cruised"
    kill -USR1 "$server"
    server_line 900 '^AIR_LANDED taxi=3500000 player=1 at=Airfield$' ||
        fail "the ride did not land at the Airfield: $(grep AIR "$scratch/devserver")"
    left=false  # the second "aboard=false" line: the first came before the ride
    for _ in $(seq 1 900); do
        [ "$(grep -c '^AIR_TAXI_AUDIO_READY id=3500000 aboard=false$' "$scratch/stdout")" -ge 2 ] &&
            { left=true; break; }
        sleep 0.1
    done
    $left || fail "the game never left the ride"
    grep -q '^AIR_FARE player=1 pad=4 charged=1$' "$scratch/devserver" ||
        fail "the fare was not charged once: $(grep AIR_FARE "$scratch/devserver")"
    [ "$(grep -c '^AIR_FARE' "$scratch/devserver")" -eq 1 ] || fail "charged more than once"
    # The purse at the top left reads the balance the player started with, less the fare.
    picture_until landed 1 purse_reads landed $((start_balance - 1)) 1 ||
        fail "the purse never read the balance less the 1-credit fare"
    read -r changed <<<"$(probe landed aboard)"
    python3 -c "import sys; sys.exit(0 if $changed > 0.2 else 1)" ||
        fail "the view did not move with the flight ($changed of the pixels changed)"
    ;;
car)
    # The sedan's driver door is at (5.2, -2.3); the walk puts the player there. Getting in and
    # out takes 20 s, so that a loaded machine draws the game's EnterCar and ExitCar states; once
    # the game has shown each, the devserver (SIGUSR1) has the door through.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --cars --walk 5.2 -2.3 \
        --car-door-seconds 20
    server="${background_pids[-1]}"
    start_game
    focus_game
    shot beside
    hold_until v '^CAR id=3100000 driver=1 phase=Entering' 600 || fail "V did not open the car"
    game_line 600 '^ANIMATION_STATE player=1 state=EnterCar ' || fail "no EnterCar state"
    sleep 1
    shot entering
    kill -USR1 "$server"
    server_line 600 '^CAR id=3100000 driver=1 phase=Driving' || fail "the entry never finished"
    # W held until the car has gone 10 m, the picture taken while it still drives.
    xdotool keydown w
    server_line 1200 '^CAR_DRIVEN id=3100000 driver=1 metres=10$' || fail "W did not drive 10 m"
    shot driving
    xdotool keyup w
    # Space held brakes; V is tapped as a player would until the stopped car lets them out.
    xdotool keydown space
    left=false
    for _ in $(seq 1 60); do
        hold_until v '^CAR id=3100000 driver=1 phase=Exiting' 10 && { left=true; break; }
        sleep 1
    done
    xdotool keyup space
    $left || fail "V did not leave the car"
    game_line 600 '^ANIMATION_STATE player=1 state=ExitCar ' || fail "no ExitCar state"
    kill -USR1 "$server"
    server_line 600 '^CAR id=3100000 driver=1 phase=Parked' || fail "the exit never finished"
    sleep 1
    shot left
    z="$(sed -n 's/^CAR id=3100000 driver=1 phase=Parked x=[-0-9.]* z=//p' "$scratch/devserver")"
    python3 -c "import sys; sys.exit(0 if $z < -12.3 else 1)" || fail "driven only to z=$z"
    read -r changed <<<"$(probe driving beside)"
    python3 -c "import sys; sys.exit(0 if $changed > 0.05 else 1)" ||
        fail "the view did not follow the car ($changed of the pixels changed)"
    ;;
reach)
    # The sedan stands at (3.5, -2.5), its driver's door at (5.2, -2.3): the walk puts the player
    # 4.6 m behind the car and 4.7 m from the door, where the game offers the car, alone (no
    # walker to be offered a talk with). Getting in takes 20 s, so that a loaded machine draws the
    # game's EnterCar state; once it has, the devserver (SIGUSR1) has the door through.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --cars --no-walker \
        --walk 3.5 2.1 --car-door-seconds 20
    server="${background_pids[-1]}"
    start_game
    focus_game
    offered() {
        KOVALI_SCRIPT_SUPPORT="$helpers" python3 "$(dirname "$0")/hud_probes.py" prompt \
            "$scratch/$scenario-offered.png" "Get in the car"
    }
    picture_until offered 1 offered || fail "the game never offered the car 4.6 m away"
    hold_until v '^CAR id=3100000 driver=1 phase=Entering' 600 ||
        fail "V did not open the car from where the game offers it: $(grep CAR "$scratch/devserver")"
    game_line 600 '^ANIMATION_STATE player=1 state=EnterCar ' || fail "no EnterCar state"
    kill -USR1 "$server"
    server_line 600 '^CAR id=3100000 driver=1 phase=Driving' || fail "the entry never finished"
    ;;
fight)
    # The first sparring partner stands at (6.5, 3); the player stands 1.5 m behind it, facing
    # it as the camera looks along -z.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --fights \
        --walk 6.5 4.5 --log-frames
    start_game
    focus_game
    shot facing
    hold_until q '^STREET_HIT by=1 on=4000001 health=92' 600 ||
        fail "the punch did not land: $(grep STREET_HIT "$scratch/devserver")"
    # The game shows the hit when it draws its next frames: the partner's card at the top of the
    # window, its health bar filled to the health the devserver reports.
    picture_until punched 0.5 bar_shows punched 92 || fail "the partner's bar never showed 92"
    # The release seen by the devserver before the next press.
    frame_after "$(lines_now)" || give_up "the game drew no frame after the first punch"
    hold_until q '^STREET_HIT by=1 on=4000001 health=8[0-9]' 600 || fail "the second punch missed"
    health="$(sed -n 's/^STREET_HIT by=1 on=4000001 health=\(8[0-9]\).*/\1/p' "$scratch/devserver" |
        head -n 1)"
    # The bar shorter after the second hit, by what it took.
    picture_until again 0.5 bar_shows again "${health:-0}" ||
        fail "the partner's bar never fell to ${health:-?} after the second hit"
    ;;
downed)
    # The player stands 1.5 m behind the first sparring partner (at 6.5, 3), within its reach.
    # One punch starts the fight; the partner answers every 1.4 s, each answer taking a quarter
    # of the player's health, while the player keeps it going with a punch every few seconds,
    # until the player's health runs out, the player lies down until the run has seen it (a
    # loaded machine may draw a frame only every few seconds; the devserver's SIGUSR1 ends the
    # down, which lasts 300 s at most) and gets up at full health.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --fights \
        --walk 6.5 4.5 --down-seconds 300 --partner-damage 25
    server="${background_pids[-1]}"
    start_game
    focus_game
    shot standing
    hold_until q '^STREET_HIT by=1 on=4000001 ' 600 ||
        fail "the punch did not land: $(grep STREET_HIT "$scratch/devserver")"
    for _ in $(seq 1 60); do
        grep -q '^STREET_HIT by=4000001 on=1 health=0 down$' "$scratch/devserver" && break
        xdotool keydown q
        sleep 0.6
        xdotool keyup q
        sleep 2.4
    done
    server_line 1800 '^STREET_HIT by=4000001 on=1 health=0 down$' ||
        fail "the partner never downed the player: $(grep 'on=1 ' "$scratch/devserver" | tail -n 3)"
    game_line 900 '^ANIMATION_STATE player=1 state=Down ' || fail "the game never showed Down"
    # Downed, the health panel shows 0 beside an empty bar and a red heart. Pictures are taken
    # as fast as they are judged until one shows it, the down picture; then the devserver ends
    # the down. A down that ends first (the game left the Down state) ends the pictures.
    left_down() {
        sed -n '/^ANIMATION_STATE player=1 state=Down /,$p' "$scratch/stdout" |
            grep -q '^ANIMATION_STATE player=1 state=[^D]'
    }
    health_out() {
        above "$(colour_share "$1" 228 32 254 56 red)" 0.3 &&
            ! above "$(colour_share "$1" 262 37 436 50 green)" 0.02 &&
            ! above "$(colour_share "$1" 262 37 436 50 red)" 0.02
    }
    shown_down=false
    taken=0
    while [ "$taken" -lt 300 ] && kill -0 "$game" 2>/dev/null && ! left_down; do
        taken=$((taken + 1))
        shot down
        health_out down && { shown_down=true; break; }
    done
    kill -USR1 "$server"
    $shown_down || fail "the game never showed the player's health run out ($taken pictures)"
    server_line 900 '^STREET_UP id=1 health=100$' || fail "the player never got up"
    # Up again: the game leaves the Down state, and the bar and the heart are green and full.
    up=false
    for _ in $(seq 1 900); do
        left_down && { up=true; break; }
        sleep 0.1
    done
    $up || fail "the game never left the Down state"
    health_back() {
        above "$(colour_share up 228 32 254 56 green)" 0.2 &&
            above "$(colour_share up 262 37 436 50 green)" 0.9 &&
            ! above "$(colour_share up 0 250 12 550 red)" 0.1
    }
    picture_until up 1 health_back || fail "the game never showed the player's health back"
    # The edges of the screen glowed red while the player was down: the glow pulses, so the
    # left edge is compared with itself once up, on the same view, not with a fixed red. Without
    # a down picture there is nothing to compare.
    if $shown_down; then
        read -r down_red up_red <<<"$(redness down 0 250 12 550) $(redness up 0 250 12 550)"
        above "$down_red" "$up_red + 15" ||
            fail "the screen's edges did not glow red while down: red over green $down_red, up $up_red"
    fi
    ;;
police)
    # The player stands inside the walker's loop, 1.2 m from where it passes on its way along +x,
    # facing that point. Q held punches at each frame the game draws; blows on the passer-by heat
    # the player up until an officer comes running and arrests the player, who stands still.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --fights \
        --walk 0 3.2
    start_game
    focus_game
    shot calm
    hold_until q '^STREET_OFFICER for=1$' 1800 ||
        fail "no officer came: $(grep STREET_ "$scratch/devserver")"
    grep -q '^STREET_HIT by=1 on=2 ' "$scratch/devserver" || fail "the walker was never hit"
    # The arrest bar shows for the arrest's 4 s on the devserver's clock, the arrest's notice in
    # the place card for a few seconds of the game's clock and the arrest's end for the minute of
    # the hack lock, which a loaded machine's judging of each picture could outlast (the arrest
    # may even come and go while the chase is judged): from the officer's coming on, pictures are
    # taken every fifth of a second or slower until the purse has read the fine, and judged then.
    # No picture taken before the devserver began the arrest shows its bar, and none taken before
    # it caught the player shows the notice: the last picture that may have come after each is
    # noted, and the series is judged from there.
    touch "$scratch/arresting"
    (
        taken=0
        while [ -e "$scratch/arresting" ] && [ "$taken" -lt 300 ]; do
            taken=$((taken + 1))
            grep -q '^STREET_ARREST for=1$' "$scratch/devserver" ||
                echo "$taken" >"$scratch/arrest_from"
            grep -q '^STREET_CAUGHT player=1$' "$scratch/devserver" ||
                echo "$taken" >"$scratch/caught_from"
            import -window root -depth 8 -quality 11 "png24:$scratch/$scenario-notice$taken.png"
            sleep 0.2
        done
    ) &
    notice_shots=$!
    background_pids+=("$notice_shots")
    # The chase: lit stars in red and blue and the police label beside them in pink ("OFFICER
    # COMING", then the arrest's).
    chase_shown() {
        above "$(colour_share coming 228 62 328 78 bright)" 0.1 &&
            above "$(colour_share coming 330 62 430 78 bright)" 0.05
    }
    picture_until coming 1 chase_shown || fail "the game never showed the officer coming"
    server_line 900 '^STREET_ARREST for=1$' || fail "the officer never reached the player"
    server_line 900 '^STREET_CAUGHT player=1$' || fail "the arrest never completed"
    # Caught: the heat is gone (no lit star) and the panel of picture $1 says hacking is locked,
    # in gold.
    locked_on() {
        ! above "$(colour_share "$1" 228 62 328 78 bright)" 0.02 &&
            [ "$(gold_pixels "$1" 330 62 470 78)" -gt 40 ]
    }
    locked_shown() { locked_on caught; }
    # The arrest fines the player 50 credits: the purse reads the balance less the fine.
    picture_until fined 1 purse_reads fined $((start_balance - 50)) 50 ||
        fail "the purse never read the balance less the 50-credit fine"
    rm -f "$scratch/arresting"
    wait "$notice_shots"
    # The arrest bar under the stars fills while the officer holds the player: the devserver
    # completes the arrest in 4 s, which the game may show a few seconds later.
    bar_on() { above "$(colour_share "$1" 232 84 480 92 bright)" 0.04; }
    keep_after=$(($(cat "$scratch/arrest_from" 2>/dev/null || echo 1) - 1))
    kept_at=""
    keep_first notice arrest bar_on || fail "the game never showed the arrest bar"
    # The arrest's end comes after the bar: before the chase the panel's gold label of a lower
    # heat would pass for it.
    keep_after="${kept_at:-0}"
    keep_first notice caught locked_on || picture_until caught 1 locked_shown ||
        fail "the game never showed the arrest's end"
    # What is left to judge is in the pictures taken: the game is done.
    kill "$game" && wait "$game" 2>/dev/null
    # The notice tells the player what happened, in the game's words.
    arrest_said() { hud_probe notice "$scratch/$scenario-$1.png" POLICE_CAUGHT >/dev/null; }
    keep_after=$(($(cat "$scratch/caught_from" 2>/dev/null || echo 1) - 1))
    keep_first notice notice arrest_said || fail "the game never said the player is under arrest"
    keep_after=0
    ;;
walk)
    # No walk of the devserver's: the player goes where the keys take them. W held walks the
    # player ahead, away from the camera (along -z), then D held steers them right (along +x).
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14
    start_game
    focus_game
    shot standing
    hold_until w '^PLAYER_KEYED id=1 metres=4 ' 1200 ||
        fail "W did not walk the player: $(grep PLAYER_KEYED "$scratch/devserver" | tail -n 2)"
    read -r x1 z1 <<<"$(stopped_after_release)"
    python3 -c "import sys; sys.exit(0 if $z1 < -3 and abs($x1) < 1 else 1)" ||
        fail "W walked the player to x=$x1 z=$z1, not ahead"
    shot walked
    hold_until d "^PLAYER_KEYED id=1 metres=$(($(keyed_last) + 4)) " 1200 ||
        fail "D did not walk the player: $(grep PLAYER_KEYED "$scratch/devserver" | tail -n 2)"
    read -r x2 z2 <<<"$(stopped_after_release)"
    python3 -c "import sys; sys.exit(0 if $x2 > $x1 + 3 and abs($z2 - $z1) < 1 else 1)" ||
        fail "D walked the player from x=$x1 z=$z1 to x=$x2 z=$z2, not to the right"
    read -r changed <<<"$(probe walked standing)"
    above "$changed" 0.05 || fail "the view did not follow the walk ($changed of the pixels changed)"
    ;;
hack)
    # A held key reaches the devserver only in the 250 ms after each frame the game draws, and
    # the street starts a hack over whenever X is not held: the devserver keeps the hack's
    # progress through 5 s of X let go, so that the slow frames of a loaded machine complete it.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --drones \
        --courier-at 0 2.0 -8 --hack-let-go-seconds 5
    start_game
    focus_game
    shot aiming
    # The link shows while X is held and the hack runs: a picture each half second until the
    # devserver completes it, the first that shows the link ending at the drone being the
    # picture of the link.
    xdotool keydown x
    for step in $(seq 1 120); do
        sleep 0.5
        shot "link$step"
        grep -q '^HACK_DONE player=1 target=3600000$' "$scratch/devserver" && break
    done
    server_line 300 '^HACK_DONE player=1 target=3600000$' ||
        fail "the hack on the courier never completed: $(tail -n 3 "$scratch/devserver")"
    xdotool keyup x
    linked() { hud_probe hack_link "$scratch/$scenario-$1.png" >/dev/null; }
    linked aiming && fail "a link showed at the drone before X was held"
    keep_first link linked linked ||
        fail "none of $(ls "$scratch"/hack-link*.png | wc -l) pictures showed the link at the drone"
    # Done, the link goes.
    unlinked() { ! linked done; }
    picture_until done 1 unlinked || fail "the link stayed after the hack completed"
    ;;
reconnect)
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --traffic
    start_game
    focus_game
    purse_shown() { [ "$(gold_pixels "$1" 250 84 312 110)" -gt 150 ]; }
    xdotool windowfocus --sync "$window" && xdotool keydown F5 && sleep 0.4 && xdotool keyup F5
    game_line 900 '^NETWORK Connection error: connection restarted - F5 retries$' ||
        fail "F5 did not reconnect: $(grep NETWORK "$scratch/stdout")"
    for _ in $(seq 1 900); do
        [ "$(grep -c '^LOCAL_PLAYER id=1$' "$scratch/stdout")" -ge 2 ] && break
        sleep 0.1
    done
    # The purse shows the balance in the new session, not "---".
    picture_until after 0.5 purse_shown after ||
        fail "after F5 the purse shows no balance ($(gold_pixels after 250 84 312 110) gold pixels)"
    ;;
shoot)
    # The player stands 6 m behind the first sparring partner (at 6.5, 3), facing it as the
    # camera looks along -z. 3 draws the pistol, in hand before any shot; the reticle, lowered
    # onto the partner, aims each Q fired. The beam lives 0.12 s and its flashes 0.2 s, so a
    # loaded machine may draw them in one frame only: pictures are taken as fast as they come
    # around each shot, a few shots at most, until one shows them.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --fights \
        --walk 6.5 9 --log-frames
    start_game
    focus_game
    xdotool keydown 3
    game_line 600 '^WEAPON chosen=2 name="Pistol"$' || give_up "3 did not choose the pistol"
    xdotool keyup 3
    game_line 600 '^WEAPON_SHOWN player=1 weapon=2$' || fail "the pistol never showed in hand"
    lower_reticle
    shot aimed
    mark_shows tracer aimed && fail "a tracer shows before any shot"
    # The pictures are taken from before the press, so that a tracer drawn the moment the game
    # hears of the shot is caught, until a second after the devserver has counted it and had
    # three more frames of the game's, the first frame to hear of the shot drawn by then.
    traced=false
    for round in $(seq 1 8); do
        rm -f "$scratch/$scenario-fired"[0-9]*.png
        (
            for step in $(seq 1 60); do
                [ -e "$scratch/enough" ] && break
                import -window root -depth 8 -quality 11 "png24:$scratch/$scenario-fired$step.png"
            done
        ) &
        pictures=$!
        hold_until q "^STREET_SHOT by=1 weapon=2 serial=$round on=4000001$" 600 ||
            give_up "shot $round missed: $(grep STREET_SHOT "$scratch/devserver" | tail -n 1)"
        frame_after "$(lines_now)" 3 || give_up "the game drew no frame after shot $round"
        sleep 1
        touch "$scratch/enough"
        wait "$pictures"
        rm -f "$scratch/enough"
        keep_first fired traced mark_shows tracer >/dev/null && { traced=true; break; }
        sleep 1  # the release seen by the devserver before the next press
    done
    $traced || fail "no shot's tracer showed between the player and the partner"
    # Each shot took the pistol's 9 points. The partner's card, shown for 10 s after the last
    # blow, shows the health the devserver reports after one more.
    grep -q '^STREET_HIT by=1 on=4000001 health=91$' "$scratch/devserver" ||
        fail "the first shot did not take 9 points: $(grep STREET_HIT "$scratch/devserver")"
    sleep 1
    next=$(($(grep -c '^STREET_SHOT by=1 ' "$scratch/devserver") + 1))
    hold_until q "^STREET_SHOT by=1 weapon=2 serial=$next on=4000001$" 600 ||
        give_up "shot $next missed"
    server_line 600 "^STREET_HIT by=1 on=4000001 health=$((100 - 9 * next))$" ||
        fail "shot $next did not take 9 points: $(grep STREET_HIT "$scratch/devserver" | tail -n 1)"
    picture_until hit 0.5 bar_shows hit $((100 - 9 * next)) ||
        fail "the partner's bar never fell to $((100 - 9 * next))"
    ;;
tether)
    # No walk: the player stands at the spawn, facing away from the camera. G throws the tether
    # 20 m ahead along the aim, which the devserver holds for 6 s (its own 1.5 s would pass
    # between two pictures of a loaded machine): the bar rises from the player's head to its end
    # while it holds, and is gone once it has let go.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --drones \
        --tether-seconds 6
    start_game
    focus_game
    shot standing
    mark_shows tether standing && fail "a tether shows before G"
    # Pictures are taken as fast as they come from the press until a few seconds after the tether
    # has let go, then judged.
    xdotool keydown g
    server_line 600 '^TETHER player=1 ' || give_up "G threw no tether"
    xdotool keyup g
    grep -q '^TETHER player=1 x=-*0\.[0-9] y=[0-9.]* z=-\(19\|20\)\.[0-9]$' "$scratch/devserver" ||
        fail "the tether was not thrown 20 m ahead: $(grep TETHER "$scratch/devserver")"
    let_go=""
    for step in $(seq 1 150); do
        import -window root -depth 8 -quality 11 "png24:$scratch/$scenario-pull$step.png"
        [ -z "$let_go" ] && grep -q '^TETHER_END player=1$' "$scratch/devserver" && let_go=$SECONDS
        [ -n "$let_go" ] && [ $((SECONDS - let_go)) -ge 3 ] && break
    done
    [ -n "$let_go" ] || fail "the tether never let go"
    keep_first pull tied mark_shows tether >/dev/null ||
        fail "the game never showed the tether ($(ls "$scratch"/tether-pull*.png | wc -l) pictures)"
    picture_until loose 0.5 not_shown tether loose || fail "the tether stayed on screen"
    ;;
halo)
    # The player stands 8 m behind the parked sedan (at 3.5, -2.5), with the reticle lowered
    # onto it, and holds X until the hack stops it: a green ring turns 2.1 m over its roof while
    # it is stopped, gone once the stop is over (8 s on; once the ring is pictured the devserver,
    # on SIGUSR1, ends the stop). The couriers fly out of the aim. As in the hack run, the
    # devserver keeps the hack's progress through 5 s of X let go.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --cars --drones \
        --courier-at 0 2.0 40 --walk 3.5 5.5 --hack-let-go-seconds 5 --log-frames
    server="${background_pids[-1]}"
    start_game
    focus_game
    lower_reticle
    shot aiming
    mark_shows halo aiming && fail "a halo shows before the hack"
    hold_until x '^HACK_DONE player=1 target=3100000$' 900 ||
        give_up "the hack on the sedan never completed: $(grep HACK "$scratch/devserver")"
    picture_until haloed 0.5 mark_shows halo haloed || fail "the game never showed the halo"
    kill -USR1 "$server"
    picture_until moving 1 not_shown halo moving || fail "the halo stayed after the stop"
    ;;
scan)
    # X held at the courier hovering in front cracks it, which sends the police drone: it
    # hovers 6 m over the player and scans them, until it has identified them. The view, turned
    # up as soon as the scan starts, shows its red beam coming down from under it. The devserver
    # makes the scan take 30 s (its own 5 s may pass before a loaded machine has turned the view
    # up) and, as in the hack run, keeps the hack's progress through 5 s of X let go; once the
    # beam is pictured, the devserver (SIGUSR1) ends the scan.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --drones \
        --courier-at 0 2.0 -8 --hack-let-go-seconds 5 --scan-seconds 30 --log-frames
    server="${background_pids[-1]}"
    start_game
    focus_game
    shot calm
    mark_shows scan_beam calm && fail "a scan beam shows before the hack"
    hold_until x '^HACK_DONE player=1 target=3600000$' 900 ||
        give_up "the hack on the courier never completed: $(grep HACK "$scratch/devserver")"
    server_line 900 '^POLICE_SCAN drone=3600002 player=1$' || give_up "the police drone never scanned"
    drag_view 4 -50 0.2
    picture_until scanned 0.3 mark_shows scan_beam scanned ||
        fail "the game never showed the scan beam under the drone"
    kill -USR1 "$server"
    server_line 900 '^POLICE_IDENTIFIED drone=3600002 player=1$' || fail "the scan never finished"
    picture_until over 0.5 not_shown scan_beam over || fail "the scan beam stayed after the scan"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac

if kill -0 "$game" 2>/dev/null; then
    kill "$game"
    wait "$game" 2>/dev/null
fi
[ "$failures" -eq 0 ] || tail -n 40 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
