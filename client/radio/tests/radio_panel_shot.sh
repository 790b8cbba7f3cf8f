#!/usr/bin/env bash
# The radio panel on a display: a smoke run against the devserver with the demo city and music
# opens it once connected and saves a screenshot. The panel sits 18 px from the left and 66 px
# from the bottom, 370 px wide, on its dark blue ground; "OFF" is lit while no station is chosen
# and the station rows show their idle colour.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
make_music="$4"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
"$make_music" "$scratch/music" || { fail "no demo music"; exit "$failures"; }

start_devserver "$devserver" --content "$demo_city" --music "$scratch/music" --port 0

panel_shot "$kovali" radio
PYTHONPATH="$(dirname "$0")/../../test_support" python3 - "$scratch/shot.png" <<'PY' || fail "screenshot check failed"
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
def near(got, want, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(got, want))
failures = []
ground = (6, 10, 19)
# Inside the panel's padding near its bottom-left and bottom-right corners.
for x, y in [(26, 727), (380, 727)]:
    if not near(pixel(rows, x, y), ground):
        failures.append(f"panel ground at {x},{y}: {pixel(rows, x, y)}")
# Right of the panel and below it: the scene, not the panel.
for x, y in [(395, 727), (200, 745)]:
    if near(pixel(rows, x, y), ground):
        failures.append(f"panel colour outside it at {x},{y}")
# "OFF" lit magenta, somewhere in the panel.
lit = [(x, y) for x in range(18, 388, 2) for y in range(100, 734, 2)
       if near(pixel(rows, x, y), (82, 23, 82), 4)]
if len(lit) < 40:
    failures.append(f"no lit OFF button ({len(lit)} pixels)")
idle = [(x, y) for x in range(18, 388, 2) for y in range(100, 734, 2)
        if near(pixel(rows, x, y), (17, 27, 46), 3)]
if len(idle) < 2000:
    failures.append(f"too few idle station pixels ({len(idle)})")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
