#!/usr/bin/env bash
# The unattended city tour end to end: the devserver serves the tour city, 2.4 km across; the
# game's `--smoke-city` run travels to its three far gates and back to the crossing, writes a
# visit line and a screenshot per stop, and passes its summary. The last screenshot's minimap
# shows the crossing's streets and buildings. The run ends as the tour does: its 170 s only bound
# a tour that a loaded machine draws slowly.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
support="$(dirname "$0")/../../test_support"

start_devserver "$devserver" --content "$demo_city/tour" --port 0

mkdir -p "$scratch/shots"
SDL_AUDIODRIVER=dummy timeout 280 "$kovali" --internal-game-process --server "$origin" \
    --login-dir "$scratch/logins" --smoke-test-seconds 170 --smoke-city \
    --screenshot "$scratch/shots/run.png" >"$scratch/stdout" 2>"$scratch/stderr"
code=$?
out="$scratch/stdout"
[ "$code" -eq 0 ] || fail "smoke run exited with $code: $(grep -v '^$' "$scratch/stderr" | tail -5)"
grep -q 'CITY_TOUR_FAILED' "$scratch/stderr" && fail "$(grep CITY_TOUR_FAILED "$scratch/stderr")"
requests="$(sed -n 's/^CITY_TRAVEL_REQUEST destination=//p' "$out" | tr '\n' ' ')"
[ "$requests" = "east_gate north_gate west_gate crossing " ] || fail "travel requests: $requests"
for stop in east_gate north_gate west_gate crossing; do
    grep -Eq "^CITY_VISIT destination=$stop region=legacy metadata_ready=false position=Vec3\([-0-9.]+, [-0-9.]+, [-0-9.]+\) buildings=[0-9]+ .* ready=([0-9]+)/\1 visit_seconds=[0-9]+\.[0-9]{2} fps=[0-9]+\.[0-9]$" "$out" ||
        fail "no visit line for $stop: $(grep "CITY_VISIT destination=$stop" "$out")"
    [ -s "$scratch/shots/run-$stop.png" ] || fail "no screenshot of $stop"
done
grep -q '^CITY_TOUR_COMPLETE visits=4 verified_regions=0$' "$out" || fail "the tour did not complete"
grep -q 'visits=4 tour_complete=true tour_failed=false' "$out" || fail "the summary misses the tour"
grep -q '^SCREENSHOT_SMOKE requested=true saved=true timed_out=false$' "$out" ||
    fail "the run's own screenshot was not saved"

# The minimap at the crossing: the frame's inside at (21..197, 21..197) holds street and
# building colours drawn over the disc's ground. The disc has alpha 236, so a twelfth of the
# scene shows through: the ground (14, 21, 33) reads about (24, 36, 48) over the street scene.
PYTHONPATH="$support" python3 - "$scratch/shots/run.png" <<'PY' || fail "minimap probe"
import sys
from png_pixels import pixel, read_rgb

size, rows = read_rgb(sys.argv[1])
def near(c, target, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(c, target))
counts = {"street": 0, "building": 0, "ground": 0}
for y in range(30, 188):
    for x in range(30, 188):
        c = pixel(rows, x, y)
        if near(c, (124, 132, 190)):
            counts["street"] += 1
        elif near(c, (52, 42, 104), 16):
            counts["building"] += 1
        elif near(c, (24, 36, 48), 16):
            counts["ground"] += 1
print("minimap pixels", counts)
if counts["street"] < 200 or counts["building"] < 100 or counts["ground"] < 500:
    sys.exit(1)
PY
if [ -n "${KOVALI_TEST_SCREENSHOTS:-}" ]; then
    cp "$scratch/shots/"*.png "$KOVALI_TEST_SCREENSHOTS/" 2>/dev/null
fi
[ "$failures" -eq 0 ] || { tail -40 "$out"; tail -20 "$scratch/stderr"; }
exit "$failures"
