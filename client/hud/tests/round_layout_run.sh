#!/usr/bin/env bash
# Where the panels of a show round and of the city game invitation after it meet in the game's
# window (1280 x 800, or the size given as the fourth argument, such as 960x600), taken from the
# X server itself (ImageMagick's import) on a display of this script's own, the keys typed with
# xdotool: while the round is announced the show's join card with its instructions inside its
# borders and its box clear of the prompt row's key hints and of the companion widget, the open
# chat line (T) above the announcer bar, the announcer bar above the companion's open talk panel
# (B) with no edge of the show's join card across the panel, nor over the vitals panel, the
# minimap or the place card; while it runs, the standings below the minimap and the place card,
# the show's top panel below the vitals panel and no empty developer status box (F7); then the
# next round's invitation above the companion widget and the games strip below the vitals panel,
# clear of the invitation and of the announcer bar. Copies are left as round_layout_<size>_*.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
size="${4:-1280x800}"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
checks="$(dirname "$0")/round_layout_checks.py"
width="${size%x*}"
height="${size#*x}"

own_display

# A devserver announcing a show round for the player to join, and the game in a window of the
# size under test, until the local player stands in the world. Joining stays open until the run
# has seen the panels beside the join card (SIGUSR1 closes it then, and ends the play once the
# running round is judged): bounds of fifteen minutes each, a busy machine taking its time. The
# countdown, the results and the pause before the next announcement last a second each: no
# check judges them.
start_devserver "$devserver" --content "$demo_city" --port 0 --hour 12 --day-length 100000 \
    --game meteor_storm --game-announced --game-places 6 --game-enrollment 900 \
    --game-countdown 1 --game-results 1 --games-idle 1
server="${background_pids[-1]}"
start_game_window "$kovali" 1800
xdotool windowsize --sync "$window" "$width" "$height"
await_line "$game" 1800 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the player never appeared: $(tail -3 "$scratch/stderr")"; exit "$failures"; }
server_line() { await_line "$game" "$1" "$2" "$scratch/devserver"; }

# The check named $1 run on the picture $2; its report goes to $scratch/$1.txt.
check() {
    python3 "$checks" "$1" "$2" "$width" "$height" >"$scratch/$1.txt"
}

# Pictures a second apart until the check named $1 finds its region (a frame takes seconds
# here), then one more a few frames later, once the panels that make room for it have moved;
# that one is judged, by $1 and by the further checks named after it, and kept.
judge() {
    local result=2
    for _ in $(seq 1 60); do
        sleep 1
        import -window root "PNG24:$scratch/$1.png" 2>/dev/null
        check "$1" "$scratch/$1.png"
        result=$?
        [ "$result" -ne 2 ] && break
    done
    if [ "$result" -ne 2 ]; then
        sleep 4
        import -window root "PNG24:$scratch/$1.png" 2>/dev/null
        check "$1" "$scratch/$1.png"
        result=$?
    fi
    cp "$scratch/$1.png" "round_layout_${size}_$1.png"
    [ "$result" -eq 0 ] || fail "$size $1: $(cat "$scratch/$1.txt")"
    local picture="$scratch/$1.png"
    shift
    for check in "$@"; do
        check "$check" "$picture" || fail "$size $check: $(cat "$scratch/$check.txt")"
    done
}

# Pictures half a second apart until one shows the panel that the check named $1 looks for
# closed, the key that closes it seen (two minutes at most).
closed() {
    for _ in $(seq 1 240); do
        sleep 0.5
        import -window root "PNG24:$scratch/closed.png" 2>/dev/null
        check "$1" "$scratch/closed.png" && return 0
    done
    fail "$size the panel of $1 stayed open"
}

# While the round is announced: the chat line and the talk panel beside the announcer bar and
# the join card.
server_line 600 '^GAMES_PHASE round=round-1 phase=1 ' || fail "the round was never announced"
# The join card's own picture also shows it beside the prompt row and the companion widget, and
# the talk panel's the join card below the top panels, each judged without another wait.
judge join join_clear
key b
judge talk talk_top
key Escape
closed talk_closed
key t
judge chat
key Escape
# Joining closes, and the round runs.
kill -USR1 "$server"
server_line 1800 '^GAMES_PHASE round=round-1 phase=4 ' || fail "the round never started"
# The developer status line is on (F7) before the standings show, and the three checks of the
# running round share one picture: one after another they outlasted the round on a busy machine.
key F7
judge standings top status
key F7
# The running round judged, its play ends at once, and the next round's invitation follows.
kill -USR1 "$server"
server_line 1800 '^GAMES_PHASE round=round-2 phase=1 ' || fail "no second round was announced"
# The invitation's picture also shows the games strip, judged without another wait.
judge invitation strip
exit "$failures"
