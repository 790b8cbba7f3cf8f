#!/usr/bin/env bash
# The start-up scene on a display: a smoke run without a server saves a screenshot in which the
# status line's dark box with its white "Connecting..." sits at 18, 292 over the clear colour,
# and the empty movement-pause hint draws nothing.
set -u
kovali="$1"
support="$(dirname "$0")/support"
out="$(mktemp -d)"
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
# sRGB (0.025, 0.04, 0.065) at alpha 0.86 over the clear colour.
box = tuple(round(255 * (0.86 * c + 0.14 * k / 255)) for c, k in zip((0.025, 0.04, 0.065), clear))
failures = []
def expect(x, y, colour, what, tolerance=4):
    got = pixel(rows, x, y)
    if any(abs(p - q) > tolerance for p, q in zip(got, colour)):
        failures.append(f"{what} at {x},{y}: {got}, expected {colour}")
# The padding of the box, inside its corners and edges.
for x, y in [(19, 293), (24, 298), (40, 296), (19, 320), (24, 334)]:
    expect(x, y, box, "status line box")
# Just outside the box.
for x, y in [(16, 300), (40, 289), (640, 400), (0, 0), (1279, 799)]:
    expect(x, y, clear, "clear colour")
# White glyphs in the content box (12 px inside the padding).
brightest = max(min(pixel(rows, x, y)) for x in range(30, 160) for y in range(304, 330))
if brightest < 200:
    failures.append(f"no white text in the status line (brightest {brightest})")
# The box ends after the text: clear colour again further right on its row.
expect(400, 300, clear, "right of the status line")
# The empty hint along the bottom edge draws nothing.
for x in range(22, 400, 25):
    expect(x, 775, clear, "empty movement-pause hint")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
status=$?
[ "$status" -eq 0 ] || cat "$out/stdout" "$out/stderr"
exit "$status"
