#!/usr/bin/env bash
# What a player sees of the game's window, taken from the X server itself (ImageMagick's import)
# on a display of this script's own: a series of pictures in the city and in the regional world
# with no black 3D view, the companion's portrait showing a face, and the picture and the HUD
# corners after the window is made 960 x 600 without a window manager. Copies are left as
# window_look_*.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
demo_region="$4"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
title="Kovali | Multiplayer city"
checks="$(dirname "$0")/window_look_checks.py"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
background_pids+=("$!")
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { fail "no display"; exit "$failures"; }
export DISPLAY=":$(cat "$scratch/display")"

shot() { import -window root "PNG24:$1" 2>/dev/null; }

# One game against a devserver serving $1; its output in $scratch/$2.*
play() {
    start_devserver "$devserver" --content "$1" --port 0 --hour 12 --day-length 100000
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
        --smoke-test-seconds 200 >"$scratch/$2.stdout" 2>"$scratch/$2.stderr" &
    game=$!
    background_pids+=("$game")
}

# Once the player of the game named $1 is there: twelve pictures half a second apart, none with
# a black 3D view; the last is kept as window_look_$1.png.
series() {
    await_line "$game" 1200 '^ANIMATION_STATE player=1 ' "$scratch/${1}.stdout" ||
        fail "the player never appeared in the ${1}: $(tail -3 "$scratch/${1}.stderr")"
    sleep 3
    for i in $(seq 1 12); do
        shot "$scratch/${1}_${i}.png"
        sleep 0.5
    done
    cp "$scratch/${1}_12.png" "window_look_${1}.png"
    python3 "$checks" view "$scratch/${1}"_*.png || fail "a black 3D view in the ${1}"
}

# The city.
play "$demo_city" city
# The window opens once the game has started up, which takes long on a loaded machine: up to
# two minutes while the game runs.
window=""
for _ in $(seq 1 1200); do
    window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { fail "the game window never opened: $(tail -3 "$scratch/city.stderr")"; exit "$failures"; }
series city
python3 "$checks" portrait "$scratch/city_12.png" || fail "the portrait shows no face"

# Without a window manager the X server resizes the window at once; the game follows in the
# frame in which it hears of it (a frame takes seconds on the software renderer here).
xdotool windowsize "$window" 960 600
followed=false
for _ in $(seq 1 30); do
    sleep 1
    shot "$scratch/resized.png"
    python3 "$checks" resized "$scratch/resized.png" >"$scratch/resized.txt" && followed=true && break
done
cp "$scratch/resized.png" window_look_resized.png
$followed || fail "the picture did not follow the resize: $(cat "$scratch/resized.txt")"
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null

# The regional world.
play "$demo_region" region
series region
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
exit "$failures"
