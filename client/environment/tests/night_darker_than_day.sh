#!/usr/bin/env bash
# Day and night in the real window: the game against the devserver's demo city at noon and at
# midnight, the same street each time. Once the player is shown and the city has streamed in,
# the window's picture is taken; the night picture's mean brightness must be below the day
# picture's (a dark city with lit windows and lamps, not one bleached to white). The pictures
# are kept in the working folder as night_darker_than_day_HOUR.png for a person to look at.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"

# Sets `mean` to the mean grey level (0..1) of the window's picture at the given hour.
mean_at_hour() {
    local hour="$1" shot="$scratch/shot_$1.png"
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour "$hour" --day-length 86400
    local server="${background_pids[-1]}"
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins_$hour" \
        >"$scratch/stdout_$hour" 2>"$scratch/stderr_$hour" &
    local game=$!
    background_pids+=("$game")
    if ! await_line "$game" 900 '^ANIMATION_STATE player=1 ' "$scratch/stdout_$hour"; then
        fail "hour $hour: the player was never shown: $(tail -n 5 "$scratch/stderr_$hour")"
        return 1
    fi
    # The streamed city, the settled exposure and the lamps need a while on a software renderer.
    sleep 40
    import -window root -depth 8 "PNG24:$shot"
    kill "$game" "$server" 2>/dev/null
    wait "$game" "$server" 2>/dev/null
    cp "$shot" "night_darker_than_day_$hour.png"
    mean="$(convert "$shot" -colorspace Gray -format "%[fx:mean]" info:)"
}

mean_at_hour 12 || exit "$failures"
day="$mean"
mean_at_hour 0 || exit "$failures"
night="$mean"
echo "mean brightness: noon $day, midnight $night"
python3 -c "import sys; sys.exit(0 if float(sys.argv[2]) < float(sys.argv[1]) - 0.02 else 1)" \
    "$day" "$night" || fail "the night picture ($night) is not darker than the day's ($day)"
exit "$failures"
