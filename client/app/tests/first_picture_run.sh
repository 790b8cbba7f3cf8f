#!/usr/bin/env bash
# The first thing a player sees of the game's window, taken from the X server (ImageMagick's
# import) on a display of this script's own, pictures taken as fast as import allows from the
# moment the window exists: within three seconds the window shows the connecting card reading
# "Connecting..." centred at the top over the clear colour, and nothing else, before the first
# frame of the 3D view (which builds the renderer's programs for seconds here). The first
# picture that is not black is kept as first_picture.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"

own_display

start_devserver "$devserver" --content "$demo_city" --port 0 --hour 12 --day-length 100000
start_game_window "$kovali" 60
opened=$(date +%s.%N)

# Pictures until one is not black, for at most ten seconds.
first=""
for i in $(seq 1 200); do
    import -window root "PNG24:$scratch/shot_$i.png" 2>/dev/null
    mean="$(convert "$scratch/shot_$i.png" -format '%[fx:mean]' info: 2>/dev/null)"
    if [ -n "$mean" ] && python3 -c "import sys; sys.exit(0 if float('$mean') > 0.02 else 1)"; then
        first="$scratch/shot_$i.png"
        break
    fi
    python3 -c "import sys,time; sys.exit(0 if time.time() - $opened < 10 else 1)" || break
done
[ -n "$first" ] || { fail "the window stayed black for ten seconds"; exit "$failures"; }
after="$(python3 -c "import time; print(f'{time.time() - $opened:.2f}')")"
cp "$first" first_picture.png
echo "first picture $after s after the window opened"
python3 -c "import sys; sys.exit(0 if $after < 3.0 else 1)" ||
    fail "the first picture came $after s after the window opened"

python3 - "$first" <<'PY' || fail "the first picture is not the connecting card alone"
import subprocess
import sys

path = sys.argv[1]
raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                     capture_output=True).stdout
width = 1280


def at(x, y):
    i = (y * width + x) * 3
    return raw[i], raw[i + 1], raw[i + 2]


clear = (110, 158, 199)


def near(p, q, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


# The card: the HUD's panel colour, 22 px from the top and centred, with white glyphs in it.
card = [at(x, y) for x in range(600, 680, 2) for y in range(24, 29)]
dark = sum(max(p) < 70 and p[2] > p[0] for p in card) / len(card)
glyphs = max(min(at(x, y)) for x in range(560, 720) for y in range(30, 50))
# Everything else is the clear colour: the 3D view, the minimap, the status line, the widget.
rest = [at(x, y) for x in range(0, 1280, 16) for y in range(80, 800, 16)]
plain = sum(near(p, clear) for p in rest) / len(rest)
print(f"card share {dark:.2f}, brightest glyph {glyphs}, clear colour elsewhere {plain:.3f}")
sys.exit(0 if dark > 0.8 and glyphs > 200 and plain > 0.98 else 1)
PY
exit "$failures"
