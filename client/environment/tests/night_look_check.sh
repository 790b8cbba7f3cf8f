#!/usr/bin/env bash
# Day and night in the real window: the window's pictures of the game against the devserver's
# demo city at noon and at midnight, the same street each time, taken once the city has streamed
# in and the picture settled (the exposure match's medium-quality pictures, exposure_12_medium.png
# and exposure_0_medium.png). The midnight picture must read as night against noon's:
#   - the sky above the skyline is much darker (a violet-black night sky, not a blue day sky),
#     and violet rather than blue-green (red above green at midnight, green above red at noon);
#   - the moonlit picture leans blue: its mean blue exceeds its mean red by clearly more than
#     noon's does.
# The whole picture's mean brightness is not compared: the ambient light is scaled by the
# exposure, so shaded ground and walls come out at about their own colour at any hour, and the
# street fills most of the view. Usage: night_look_check.sh NOON.png MIDNIGHT.png
set -u
source "$(dirname "$0")/../../test_support/script_checks.sh"

# The sky between the trees, above the far towers, clear of the panels, in the fixed view
# the game opens with (1280x800).
sky_region="220x190+580+10"

# Prints "mean red green blue" (0..1) of the picture, or of the region given as a crop geometry.
means() {
    local picture="$1" region="${2:-}"
    if [ -n "$region" ]; then
        convert "$picture" -crop "$region" +repage \
            -format "%[fx:mean] %[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:
    else
        convert "$picture" -format "%[fx:mean] %[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:
    fi
}

# Fails each way the midnight picture does not read as night against the noon one.
check_night_look() {
    local noon="$1" midnight="$2" verdicts verdict
    verdicts="$(python3 - "$(means "$noon" "$sky_region")" "$(means "$midnight" "$sky_region")" \
        "$(means "$noon")" "$(means "$midnight")" <<'PY'
import sys
day_sky, night_sky, day, night = ([float(v) for v in a.split()] for a in sys.argv[1:5])
print(f"sky mean: noon {day_sky[0]:.3f}, midnight {night_sky[0]:.3f}", file=sys.stderr)
print(f"sky red/green: noon {day_sky[1]:.3f}/{day_sky[2]:.3f}, "
      f"midnight {night_sky[1]:.3f}/{night_sky[2]:.3f}", file=sys.stderr)
print(f"blue minus red: noon {day[3] - day[1]:.3f}, midnight {night[3] - night[1]:.3f}",
      file=sys.stderr)
if not night_sky[0] < 0.6 * day_sky[0]:
    print("the midnight sky is not well below the noon sky's brightness")
if not (night_sky[1] > night_sky[2] and day_sky[2] > day_sky[1]):
    print("the midnight sky is not violet against a blue noon sky")
if not night[3] - night[1] > day[3] - day[1] + 0.04:
    print("the midnight picture does not lean blue more than noon's")
PY
)"
    while IFS= read -r verdict; do
        [ -n "$verdict" ] && fail "$verdict"
    done <<<"$verdicts"
}

for picture in "$1" "$2"; do
    [ -s "$picture" ] || { fail "no picture $picture"; exit "$failures"; }
done
check_night_look "$1" "$2"
exit "$failures"
