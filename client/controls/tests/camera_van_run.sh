#!/usr/bin/env bash
# The camera beside the demo city's parked delivery van, in the real game on a display against
# the devserver: the player stands 1.8 m in front of the van's nose, which the camera's orbit
# (7 m behind the player, looking along -z as at the start) would place inside the van. The
# camera stops short of the van instead: the player's figure shows in the middle of the window
# and the van's white body does not fill it. The picture is left as camera_van.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
support="$(dirname "$0")/../../test_support"

own_display

# The van stands at (-6, 0, 12), 5.4 m long along z: its nose at z 9.3.
start_devserver "$devserver" --content "$demo_city" --port 0 --hour 12 --day-length 100000 \
    --walk -6 7.5 -6 7.45 --walk-wait 600
start_game_window "$kovali" 300
await_line "$game" 1800 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the player never appeared: $(tail -3 "$scratch/stderr")"; exit "$failures"; }

# Pictures a few seconds apart until the van's scene has loaded and the camera has settled:
# the last one is judged.
verdict=""
for _ in $(seq 1 20); do
    sleep 4
    import -window root "PNG24:$scratch/van.png" 2>/dev/null
    verdict="$(PYTHONPATH="$support" python3 - "$scratch/van.png" <<'PY'
import sys
from png_pixels import box_pixels, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
# The van's body paint, sRGB near (0.95, 0.95, 0.96), lit or in shade, and the player's pink
# suit in the window's middle third.
body = lambda p: min(p) > 150 and max(p) - min(p) < 24
pink = lambda p: p[0] > 100 and p[0] > p[1] + 40 and p[2] > p[1] + 10
screen = list(box_pixels(rows, (0, 0, 1280, 800), 8))
share = sum(body(p) for p in screen) / len(screen)
figure = sum(pink(p) for p in box_pixels(rows, (430, 200, 850, 800), 4))
print(f"van body share {share:.2f}, player pixels in the middle {figure}")
sys.exit(0 if share < 0.5 and figure > 200 else 1)
PY
)"
    result=$?
    [ "$result" -eq 0 ] && break
done
cp "$scratch/van.png" camera_van.png
[ "$result" -eq 0 ] || fail "the camera stands inside the van or behind what shares its place: $verdict"
exit "$failures"
