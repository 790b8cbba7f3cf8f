#!/usr/bin/env bash
# Where the HUD's regions meet in the game's window, taken from the X server itself (ImageMagick's
# import) on a display of this script's own, the keys typed with xdotool: the developer status
# line (F7) below the place card, the help page over the companion widget, the homes card (F10)
# and the companion's talk panel (B) clear of the movement-pause hint, and in a 960 x 600 window
# the prompt row's key caps whole, the open companion panel's title clear of the objective
# tracker and the talk panel still clear of the hint.
# Copies are left as window_layout_*.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
checks="$(dirname "$0")/window_layout_checks.py"

own_display

start_devserver "$devserver" --content "$demo_city" --port 0 --hour 12 --day-length 100000
start_game_window "$kovali" 500
await_line "$game" 1200 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the player never appeared: $(tail -3 "$scratch/stderr")"; exit "$failures"; }
sleep 3

# Pictures a second apart until the check named $1 finds its region (a frame takes seconds
# here); the last one is judged and kept as window_layout_$1.png.
judge() {
    local result=2
    for _ in $(seq 1 90); do
        sleep 1
        import -window root "PNG24:$scratch/$1.png" 2>/dev/null
        python3 "$checks" "$1" "$scratch/$1.png" >"$scratch/$1.txt"
        result=$?
        [ "$result" -ne 2 ] && break
    done
    cp "$scratch/$1.png" "window_layout_$1.png"
    [ "$result" -eq 0 ] || fail "$1: $(cat "$scratch/$1.txt")"
}

# Each key once the frame of the one before has been drawn.
key F7
judge status
key F7
sleep 3
key slash
judge help
key Escape
sleep 3
key F10
judge homes
key F10
sleep 3
key b
judge talk
key Escape
sleep 3
xdotool windowsize --sync "$window" 960 600
geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')"
[ "$geometry" = 960x600 ] || fail "the window is $geometry, not 960x600"
# The checks wait for a picture laid out for the new size: the frame that was being drawn when
# the window changed still shows the old layout, clipped.
judge prompts
key b
judge companion
judge talk_small
exit "$failures"
