#!/usr/bin/env bash
# The games panel on a display: a smoke run against the devserver with the demo city opens it
# once connected and saves a screenshot. The backdrop darkens the whole city, the 660 px card is
# centred with its blue-grey border, and its header reads in light blue at the top left.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"

start_devserver "$devserver" --content "$demo_city" --port 0

panel_shot "$kovali" games
PYTHONPATH="$(dirname "$0")/../../test_support" python3 - "$scratch/shot.png" <<'PY' || fail "screenshot check failed"
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
def near(got, want, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(got, want))
failures = []
# The backdrop: the city behind at 28 %, so dark everywhere left and right of the card.
dark = [(x, y) for x in (40, 150, 1130, 1240) for y in (200, 400, 600)
        if max(pixel(rows, x, y)) < 80]
if len(dark) < 10:
    failures.append(f"backdrop not dark: {[(x, y, pixel(rows, x, y)) for x in (40, 1240) for y in (200, 600)]}")
# The card's left border runs down x = 310 in (31, 107, 140).
border = [y for y in range(0, 800) if near(pixel(rows, 310, y), (31, 107, 140), 14)]
if len(border) < 200:
    failures.append(f"card border: {len(border)} rows at x = 310")
else:
    top = border[0]
    # Inside the padding the card's fill (5, 9, 17).
    if not near(pixel(rows, 318, top + 100), (5, 9, 17), 6):
        failures.append(f"card fill at 318,{top + 100}: {pixel(rows, 318, top + 100)}")
    # "KOVALI  /  CITY GAMES" in (66, 212, 255) in the header row.
    header = [(x, y) for x in range(333, 560) for y in range(top + 20, top + 48)
              if near(pixel(rows, x, y), (66, 212, 255), 40)]
    if len(header) < 40:
        failures.append(f"header glyphs: {len(header)} pixels")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
