#!/usr/bin/env bash
# Two flows of the city driven by a real game on a display against the devserver, one a run:
#   pads        K calls the air taxi standing by, V opens the landing-pad picker and the digit 3
#               boards the third pad it lists (Harbour, the pad numbered 1): the flight lands
#               there by itself. There V opens the picker again and 4 boards its fourth row
#               (Airfield, the pad numbered 4), and V in flight skips to the landing. The picker's
#               rows, the status chip's destination and the fare in the purse are read on screen.
#   invitation  a city game is announced: its invitation pops up, Esc frees the pointer and a
#               click on JOIN NOW, which leaves the pointer free, starts the guidance to the
#               venue behind the player, S held walks the player there on foot and the game
#               asks to join on arrival, which the devserver accepts. The question, the
#               guidance and the enrolment are read on screen.
# Each step waits on the game's and the devserver's lines. A picture of the screen is taken at
# each step ($KOVALI_KEEP_SHOTS keeps them).
#
#   flow_run.sh pads|invitation KOVALI DEVSERVER DEMO_CITY
set -u
scenario="$1"
kovali="$2"
devserver="$3"
demo_city="$4"
source "$(dirname "$0")/../games_run_support.sh"
title="Kovali | Multiplayer city"

# The picture probe $1 of hud_probes.py on the picture $2 (a name among the shots), with the
# probe's arguments.
hud_probe() {
    local probe="$1" picture="$shots/$2.png"
    shift 2
    KOVALI_SCRIPT_SUPPORT="$support" python3 "$(dirname "$0")/hud_probes.py" "$probe" "$picture" \
        "$@"
}
# Takes picture $1 every second, $2 times at most, until the command that follows passes.
shot_until() {
    local name="$1" tries="$2"
    shift 2
    for _ in $(seq 1 "$tries"); do
        shot "$name"
        "$@" >/dev/null && return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 1
    done
    return 1
}
# Taps key $1 into the game's window until the devserver prints a line matching $2, up to $3
# times, waiting a second after each: a tap is seen only when the game draws a frame while the
# key is down.
tap_until() {
    local key="$1" pattern="$2"
    for _ in $(seq 1 "$3"); do
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool keydown "$key"
        sleep 0.3
        xdotool keyup "$key"
        server_line 10 "$pattern" && return 0
    done
    return 1
}
# Presses V beside the air taxi and takes picture $1 each second until it shows the landing-pad
# picker listing the pad $3 in its row $2. The game says nothing when the picker opens, and a
# second press before a slow frame has drawn the first one's picker would close it again: V is
# pressed again only after a minute of pictures without the picker (a press before the game knew
# the taxi stood there opens nothing).
open_picker() {
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key v
        shot_until "$1" 60 hud_probe pad_row "$1" "$2" "$3" && return 0
    done
    return 1
}
# Boards the pad $3 listed in the picker's row $2 by its digit, picture $1 showing the picker,
# until the devserver prints a line matching $4. The digit is tapped until the game itself says
# it sent the board request, which closes the picker: a tap after that would choose a weapon.
# A digit a slow frame never saw leaves the picker open for the next tap; should the picker
# close without a request, as the game's WEAPON line then says, it is opened again, three times
# at most.
board_by_digit() {
    local name="$1" row="$2" pad="$3" pattern="$4" weapons requests
    requests="$(grep -c '^AIR_BOARD_REQUEST ' "$scratch/stdout")"
    for _ in 1 2 3; do
        open_picker "$name" "$row" "$pad" || return 1
        weapons="$(grep -c '^WEAPON chosen=' "$scratch/stdout")"
        for _ in $(seq 1 10); do
            xdotool windowfocus --sync "$window" 2>/dev/null
            xdotool keydown "$row"
            sleep 0.3
            xdotool keyup "$row"
            for _ in $(seq 1 10); do
                [ "$(grep -c '^AIR_BOARD_REQUEST ' "$scratch/stdout")" -gt "$requests" ] &&
                    { server_line 600 "$pattern"; return; }
                sleep 0.1
            done
            [ "$(grep -c '^WEAPON chosen=' "$scratch/stdout")" -gt "$weapons" ] && break
        done
    done
    return 1
}
# Fails the run at once, with the ends of the logs.
give_up() {
    fail "$1"
    tail -n 30 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
    exit "$failures"
}
start_game() {
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
        --render-quality low >"$scratch/stdout" 2>"$scratch/stderr" &
    game=$!
    background_pids+=("$game")
    await_line "$game" 900 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
        give_up "the local player never appeared"
    window="$(xdotool search --name "^${title}\$" | head -n 1)"
    [ -n "$window" ] || give_up "no game window"
    sleep 2  # the street in view
}

case "$scenario" in
pads)
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --air-taxis
    start_game
    # The taxi stands 5 m from the spawn: the call has it wait there for the player.
    tap_until k '^AIR_REPLY player=1 request="call" code=AIR_HERE$' 20 ||
        give_up "K called no taxi"
    # V beside the waiting taxi opens the picker, nearest pad first: Main Street, Old Town,
    # Harbour, Skyline Tower, Airfield.
    board_by_digit picker 3 Harbour \
        '^AIR_REPLY player=1 request="board 3500000 1" code=AIR_FIRST_FREE$' ||
        give_up "V and 3 did not board Harbour, listed third in the picker"
    game_line 300 '^AIR_BOARD_REQUEST taxi=3500000 pad=1$' || fail "the game sent no board request"
    server_line 600 '^AIR_TAXI id=3500000 player=1 phase=flying$' || fail "the taxi never flew"
    shot_until harbour 30 hud_probe air_status harbour Harbour ||
        fail "the status chip never read TO HARBOUR"
    server_line 900 '^AIR_LANDED taxi=3500000 player=1 at=Harbour$' ||
        fail "the flight did not land at Harbour: $(grep AIR_ "$scratch/devserver")"
    # From Harbour the picker lists Main Street, Old Town, Skyline Tower and Airfield: 4 boards
    # Airfield.
    board_by_digit again 4 Airfield '^AIR_REPLY player=1 request="board 3500000 4" code=-$' ||
        give_up "V and 4 at Harbour did not board Airfield, listed fourth in the picker"
    game_line 300 '^AIR_BOARD_REQUEST taxi=3500000 pad=4$' || fail "the game sent no board request"
    server_line 600 '^AIR_FARE player=1 pad=4 charged=1$' || fail "the Airfield fare went uncharged"
    server_line 600 '^AIR_TAXI id=3500000 player=1 phase=flying$' || fail "the taxi never flew on"
    shot_until flight 30 hud_probe air_status flight Airfield ||
        fail "the status chip never read TO AIRFIELD"
    # V in flight skips to the landing: the taxi lands at once, without the descent it announces
    # on a flight of its own.
    tap_until v '^AIR_REPLY player=1 request="skip" code=-$' 20 ||
        give_up "V did not skip the flight"
    server_line 300 '^AIR_LANDED taxi=3500000 player=1 at=Airfield$' ||
        fail "the skipped flight did not land at the Airfield"
    sed -n '/request="skip" code=-$/,$p' "$scratch/devserver" | grep -q 'phase=landing$' &&
        fail "the skipped flight still flew its descent"
    # Landed: the status chip goes, and the purse reads the start balance less the 1-credit fare.
    chip_gone() { ! hud_probe air_status "$1" Airfield; }
    shot_until landed 60 chip_gone landed || fail "the status chip stayed after the landing"
    shot_until purse 60 hud_probe purse purse 2499 1 || fail "the purse never read 2,499"
    ;;
invitation)
    # A classic game's venue stands 24 m behind the spawn, along +z: its start zone reaches to
    # 5 m of its middle, for the player on foot.
    # Joining stays open for as long as a loaded machine takes from the invitation to the click.
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour 14 --game code_breaker \
        --game-announced --game-places 4 --game-enrollment 900
    start_game
    server_line 600 '^GAMES_PHASE round=round-1 phase=1 game=code_breaker' ||
        fail "the round was never announced"
    shot_until popup 60 hud_probe invitation popup "Code Breaker" ||
        give_up "the game never asked whether to join Code Breaker"
    # Esc frees the pointer for a click on JOIN NOW, which starts the guidance to the venue: the
    # join waits for the player's arrival.
    xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key Escape
    game_line 300 '^POINTER let go (Esc)$' || fail "Esc did not free the pointer"
    # The press waits until the game shows the button hovered, its fill lighter beside the
    # label: a press the game takes before it has seen the pointer there goes to mouse look,
    # and the pointer's moves would then turn the player.
    read -r x y <<<"$(hud_probe invitation_join popup)"
    [ -n "${y:-}" ] || give_up "no JOIN NOW button on the pop-up"
    # The game may still put the freed pointer back in the middle: it is moved onto the button
    # before each picture.
    hovered() {
        xdotool mousemove --window "$window" "$((x + 1))" "$y" \
            mousemove --window "$window" "$x" "$y"
        sleep 0.5
        shot "$1"
        local g b
        read -r g b <<<"$(convert "$shots/$1.png" -format \
            "%[fx:int(255*p{$((x - 28)),$y}.g)] %[fx:int(255*p{$((x - 28)),$y}.b)]" info:)"
        [ "$g" -gt 60 ] && [ "$b" -gt "$g" ] && [ "$b" -lt 130 ]
    }
    shot_until hover 60 hovered hover || fail "the game never showed JOIN NOW under the pointer"
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
    asks() { hud_probe invitation "$1" "Code Breaker" >/dev/null; }
    guided_shown() { hud_probe guidance guided walk 24 >/dev/null; }
    shot_until guided 30 guided_shown || give_up "JOIN NOW started no guidance (24 m to the venue)"
    asks guided && fail "the pop-up stayed after JOIN NOW"
    # The click was the button's: the pointer stays free, as Esc left it.
    grep -q '^POINTER held again' "$scratch/stdout" &&
        fail "the click on JOIN NOW took the pointer back for mouse look"
    grep -q '^GAMES_REPLY' "$scratch/devserver" && fail "a join went out away from the venue"
    # S held walks the player back to the venue, where the game asks to join by itself. A held
    # key reaches the devserver only for 250 ms after each frame the game draws, so on a loaded
    # machine the 20 m take minutes.
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown s
    server_line 3000 '^GAMES_REPLY request=games-1-.* accepted=true code=ENROLLED$' ||
        give_up "the game was not enrolled on arrival"
    xdotool keyup s
    z="$(sed -n '1,/^GAMES_REPLY/p' "$scratch/devserver" |
        sed -n 's/^PLAYER_KEYED id=1 metres=[0-9]* x=[-0-9.]* z=\([-0-9.]*\)$/\1/p' | tail -n 1)"
    python3 -c "import sys; sys.exit(0 if ${z:-0} > 16.9 else 1)" ||
        fail "the join went out at z=${z:-?}, short of the venue"
    [ "$(grep -c '^GAMES_REPLY' "$scratch/devserver")" -eq 1 ] || fail "more than one games request"
    shot_until enrolled 60 hud_probe guidance enrolled enrolled ||
        fail "the guidance card never said the player is enrolled"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac

if kill -0 "$game" 2>/dev/null; then
    kill "$game"
    wait "$game" 2>/dev/null
fi
[ "$failures" -eq 0 ] || tail -n 30 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
