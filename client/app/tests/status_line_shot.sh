#!/usr/bin/env bash
# The start-up scene on a display: a smoke run without a server saves a screenshot in which the
# HUD's connecting card with the connection status in white (the refused connection by then)
# sits centred at the top over the clear colour, the developer status line (off until F7) draws nothing, the movement-pause hint at the
# bottom left says in amber that the game is disconnected, and no other HUD region shows before
# the world is ready.
set -u
kovali="$1"
support="$(dirname "$0")/../../test_support"
out="$(mktemp -d)"
export TMPDIR="$out"  # what the game writes to the temporary folder goes with it
trap 'rm -rf "$out"' EXIT

timeout 120 "$kovali" --internal-game-process --server http://127.0.0.1:1 \
    --smoke-test-seconds 3 --screenshot "$out/shot.png" >"$out/stdout" 2>"$out/stderr"
code=$?
if [ "$code" -ne 1 ] || [ ! -f "$out/shot.png" ]; then
    echo "FAIL: smoke run exited with $code, screenshot $(ls "$out")"
    cat "$out/stdout" "$out/stderr"
    exit 1
fi
PYTHONPATH="$support" python3 - "$out/shot.png" <<'PY'
import sys
from png_pixels import pixel, read_rgb

size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
clear = (110, 158, 199)
# The HUD's panel colour, sRGB (0.075, 0.05, 0.17) at alpha 0.88, over the clear colour.
card = tuple(round(255 * (0.88 * c + 0.12 * k / 255)) for c, k in zip((0.075, 0.05, 0.17), clear))
failures = []
def expect(x, y, colour, what, tolerance=4):
    got = pixel(rows, x, y)
    if any(abs(p - q) > tolerance for p, q in zip(got, colour)):
        failures.append(f"{what} at {x},{y}: {got}, expected {colour}")
# The card, 22 px from the top and centred, as wide as its status text: its two sides equally
# far from the window's centre, its fill along the padding, the clear colour just outside.
left = next(x for x in range(0, 640) if pixel(rows, x, 40) != clear)
right = next(x for x in range(1279, 640, -1) if pixel(rows, x, 40) != clear)
if abs((left + right + 1) / 2 - 640) > 1:
    failures.append(f"connecting card not centred: {left}..{right}")
if right - left < 150:
    failures.append(f"connecting card too narrow for its status: {left}..{right}")
for x, y in [(640, 24), (left + 6, 40), (right - 6, 40), (left + 10, 51), (right - 10, 26)]:
    expect(x, y, card, "connecting card")
for x, y in [(640, 20), (640, 58), (left - 4, 40), (right + 4, 40), (0, 0), (1279, 799)]:
    expect(x, y, clear, "clear colour")
# White glyphs in the card.
brightest = max(min(pixel(rows, x, y)) for x in range(left + 14, right - 14) for y in range(30, 50))
if brightest < 200:
    failures.append(f"no white text in the connecting card (brightest {brightest})")
# The developer status line, the minimap, the corner buttons and the empty hint draw nothing.
for x, y in [(19, 293), (40, 300), (24, 334), (100, 100), (1200, 30), (1200, 75)]:
    expect(x, y, clear, "hidden before the world is ready")
# "CITY CONTROLS PAUSED  |  Disconnected — F5 to reconnect" in amber, sRGB (1, 0.83, 0.45),
# over its first 440 px and nothing right of it.
amber = (255, 212, 115)
lit = [(x, y) for x in range(18, 460) for y in range(762, 790)
       if all(abs(p - q) <= 12 for p, q in zip(pixel(rows, x, y), amber))]
if len(lit) < 150:
    failures.append(f"no amber movement-pause hint ({len(lit)} pixels)")
elif max(x for x, _ in lit) < 380:
    failures.append(f"movement-pause hint too short: ends at x {max(x for x, _ in lit)}")
# Up to the companion's widget in the lower right corner (120 px wide, 18 px in, and its glow).
for x in range(470, 1120, 50):
    expect(x, 775, clear, "right of the movement-pause hint")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
status=$?
[ "$status" -eq 0 ] || cat "$out/stdout" "$out/stderr"
exit "$status"
