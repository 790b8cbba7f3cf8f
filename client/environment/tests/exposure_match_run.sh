#!/usr/bin/env bash
# Automatic exposure keeps a correctly exposed picture: the game against the devserver's demo
# city at noon, at 18:00 and at midnight, once at medium quality (the hour's manual exposure
# alone) and once at high (automatic exposure on top of it). The hour's exposure already suits
# the street, so the metering must leave it about where it is: at each hour the mean linear
# brightness of the high picture lies within a quarter of a stop of the medium one's.
# The pictures are kept in the working folder as exposure_HOUR_QUALITY.png for a person to
# look at, and for the night look's check on the medium ones. Further arguments name the hours
# to check (all three when none is given), so that each hour can run as a test of its own.
# With --probe MEDIUM.png HIGH.png only the picture check runs, on the given pictures.
set -u
source "$(dirname "$0")/../../test_support/script_checks.sh"

# Prints the picture's mean linear brightness (0..1).
linear_mean() {
    convert "$1" -colorspace RGB -format "%[fx:mean]" info:
}

# Fails when the high picture's mean is more than a quarter of a stop off the medium one's.
check_match() {
    local label="$1" medium="$2" high="$3" verdict
    verdict="$(python3 - "$label" "$(linear_mean "$medium")" "$(linear_mean "$high")" <<'PY'
import math, sys
label, medium, high = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
stops = math.log2(max(high, 1e-6) / max(medium, 1e-6))
print(f"{label}: linear mean medium {medium:.4f}, high {high:.4f}: {stops:+.2f} EV", file=sys.stderr)
if abs(stops) > 0.25:
    print(f"{label}: high quality is {stops:+.2f} EV off medium's picture")
PY
)"
    [ -n "$verdict" ] && fail "$verdict"
    return 0
}

if [ "${1:-}" = "--probe" ]; then
    check_match "given pictures" "$2" "$3"
    exit "$failures"
fi

kovali="$1"
devserver="$2"
demo_city="$3"
hours=("${@:4}")
[ "${#hours[@]}" -gt 0 ] || hours=(12 18 0)
export LOCALAPPDATA="$scratch/local"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"

# Takes the window's picture at the hour $1 and quality $2 into $scratch/shot_HOUR_QUALITY.png,
# once the streamed city and the exposure settled.
shot() {
    settled_city_shot "$1_$2" "$1" --render-quality "$2" || return 1
    cp "$scratch/shot_$1_$2.png" "exposure_$1_$2.png"
}

# A picture of an earlier run is never taken for one of this run's.
for hour in "${hours[@]}"; do
    rm -f "exposure_${hour}_medium.png" "exposure_${hour}_high.png"
done
for hour in "${hours[@]}"; do
    shot "$hour" medium || exit "$failures"
    shot "$hour" high || exit "$failures"
    check_match "hour $hour" "$scratch/shot_${hour}_medium.png" "$scratch/shot_${hour}_high.png"
done
exit "$failures"
