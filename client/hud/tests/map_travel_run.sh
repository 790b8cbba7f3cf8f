#!/usr/bin/env bash
# The city map end to end against the devserver's demo city: Tab opens the map with the
# overview picture and the destinations, Digit2 asks to travel to the second one, the server
# moves the player there and the HUD's notice reports the arrival; the map is shut again.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
support="$(dirname "$0")/../../test_support"
title="Kovali | Multiplayer city"

start_devserver "$devserver" --content "$demo_city" --port 0

SDL_AUDIODRIVER=dummy "$kovali" --internal-game-process --server "$origin" \
    --login-dir "$scratch/logins" >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

# Waits up to 120 s for a line matching the pattern in a file.
wait_for() { await_line "$game" 1200 "$1" "$2"; }
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null; }
# Whether the pixel at x, y of the picture is within 8 of the colour.
pixel_is() {
    PYTHONPATH="$support" python3 -c "
import sys
from png_pixels import pixel, read_rgb
_, rows = read_rgb('$1')
sys.exit(0 if all(abs(p - q) <= 8 for p, q in zip(pixel(rows, $2, $3), ($4))) else 1)"
}
# Screenshots until the pixel shows (or no longer shows) the colour, for up to two minutes: a
# loaded machine draws a frame every few seconds.
wait_pixel() {
    local file="$1" want="$2" x="$3" y="$4" colour="$5"
    for _ in $(seq 1 120); do
        shot "$file"
        if pixel_is "$file" "$x" "$y" "$colour"; then [ "$want" = shown ] && return 0
        else [ "$want" = gone ] && return 0; fi
        sleep 1
    done
    return 1
}

# Whether the picture $1 shows the open map: the panel's dark fill at its padding, the overview
# picture with the street and the red player dot at the spawn, in the middle of the city's
# picture, and the city's streets and buildings spread over most of the picture (not a sliver
# in the middle of bare ground).
map_probes() {
    PYTHONPATH="$support" python3 - "$1" <<'PY'
import sys
from png_pixels import pixel, read_rgb

_, shown = read_rgb(sys.argv[1])
def near(c, target, tolerance=10):
    return all(abs(p - q) <= tolerance for p, q in zip(c, target))
failures = []
panel = (13, 20, 28)
if not near(pixel(shown, 140, 135), panel, 8):
    failures.append(f"no map panel: {pixel(shown, 140, 135)}")
# The overview spans (152..652, 147..647); its centre is the world origin.
dot = [(x, y) for x in range(392, 412) for y in range(387, 407)
       if near(pixel(shown, x, y), (242, 46, 41), 40)]
if len(dot) < 20:
    failures.append(f"no player dot at the overview's centre ({len(dot)} pixels)")
ground = sum(1 for x in range(160, 640, 20) for y in range(160, 640, 20)
             if near(pixel(shown, x, y), (20, 30, 42), 6))
if ground < 300:
    failures.append(f"no overview ground ({ground} samples)")
# The rows and columns of the overview that show the city: neither bare ground nor the dot.
city = [(x, y) for x in range(152, 652, 2) for y in range(147, 647, 2)
        if not near(pixel(shown, x, y), (20, 30, 42), 6)
        and not near(pixel(shown, x, y), (242, 46, 41), 40)]
if city:
    across = (max(x for x, _ in city) - min(x for x, _ in city)) / 500
    down = (max(y for _, y in city) - min(y for _, y in city)) / 500
else:
    across = down = 0.0
print(f"the city spans {across:.0%} of the overview's width and {down:.0%} of its height")
if across < 0.85 or down < 0.85:
    failures.append(f"the city fills only {across:.0%} x {down:.0%} of the overview")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
}

wait_for '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the local player never appeared: $(tail -5 "$scratch/stdout")"; exit "$failures"; }
window="$(xdotool search --name "^${title}\$" | head -n 1)"
[ -n "$window" ] || { fail "no game window"; exit "$failures"; }
xdotool windowmove --sync "$window" 0 0
xdotool windowfocus --sync "$window"
sleep 2
xdotool key --window "$window" Tab
# The panel's fill, sRGB (0.05, 0.08, 0.11) at alpha 0.97, inside its padding.
panel="13, 20, 28"
wait_pixel "$scratch/map.png" shown 140 135 "$panel" || fail "the map did not open"
# A slow frame can show the panel's fill before the whole map: screenshots until the open map
# shows it all, for up to two minutes.
mapped=false
for _ in $(seq 1 120); do
    map_probes "$scratch/map.png" >"$scratch/map_probes.txt" && mapped=true && break
    sleep 1
    shot "$scratch/map.png"
done
$mapped || fail "map probes: $(cat "$scratch/map_probes.txt")"
xdotool key --window "$window" 2
wait_for '^DEVSERVER_TRAVEL destination=north_end$' "$scratch/devserver" ||
    fail "no travel to north_end reached the server: $(cat "$scratch/devserver")"
wait_pixel "$scratch/closed.png" gone 140 135 "$panel" || fail "the map stayed open"
# Kept for a person to look at, not judged: the HUD back with the arrival line once the
# server's pose is there.
if [ -n "${KOVALI_TEST_SCREENSHOTS:-}" ]; then
    sleep 8
    shot "$scratch/arrived.png"
    cp "$scratch/map.png" "$scratch/arrived.png" "$KOVALI_TEST_SCREENSHOTS/"
fi
[ "$failures" -eq 0 ] || { tail -20 "$scratch/stdout"; tail -20 "$scratch/stderr"; }
exit "$failures"
