#!/usr/bin/env bash
# The game's memory over ten rounds of play in a real window against the devserver's demo city:
# each round travels with the city map (Tab, then a destination's number key, the four in turn)
# and then reconnects with F5. Each travel must reach the server and each reconnect must bring
# the world back, so an idle game cannot pass. The game's resident memory (VmRSS), read once it
# has settled after each round, may not grow past a bound from the first round to the tenth.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
# Measured by hand (software renderer, low and medium quality, ten and twenty rounds): the
# settled readings lie between 430 and 510 MB with no trend, moving in steps of 16 MB as the
# allocator and the rasteriser take and return memory, so two rounds can lie 48 MB apart. Twice
# that is the bound: noise stays below it, and anything a round keeps (a city's assets, a
# cache without a limit) fails it from about 11 MB a round on.
bound_kb=$((96 * 1024))
destinations=(spawn north_end south_end skyline)

start_devserver "$devserver" --content "$demo_city" --port 0
start_game_window "$kovali" 290 --render-quality low
await_line "$game" 1200 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the player never appeared: $(tail -3 "$scratch/stderr")"; exit "$failures"; }

# A key held long enough for a frame of the software renderer to see it.
key() {
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown "$1"
    sleep 0.4
    xdotool keyup "$1"
}
# Waits up to 60 s until the file $2 holds $3 lines matching the pattern $1.
await_count() {
    for _ in $(seq 1 600); do
        [ "$(grep -c -- "$1" "$2")" -ge "$3" ] && return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$game/status"; }
# The game's resident memory in kB once three readings a second apart lie within 4 MB, or the
# last reading after 20 s.
settled_rss() {
    local readings=() n
    for _ in $(seq 1 20); do
        sleep 1
        readings+=("$(rss_kb)")
        n=${#readings[@]}
        [ "$n" -ge 3 ] || continue
        local low high
        low=$(printf '%s\n' "${readings[@]:n-3}" | sort -n | head -n 1)
        high=$(printf '%s\n' "${readings[@]:n-3}" | sort -n | tail -n 1)
        [ $((high - low)) -le 4096 ] && break
    done
    echo "${readings[-1]}"
}

sleep 3
series=()
for round in $(seq 1 10); do
    index=$(((round - 1) % 4))
    key Tab
    await_count '^INPUT_STATE reason=Map open ' "$scratch/stdout" "$round" ||
        { fail "round $round: the map did not open"; break; }
    key $((index + 1))
    await_count '^DEVSERVER_TRAVEL ' "$scratch/devserver" "$round" ||
        { fail "round $round: no travel reached the server"; break; }
    last="$(grep '^DEVSERVER_TRAVEL ' "$scratch/devserver" | tail -n 1)"
    [ "$last" = "DEVSERVER_TRAVEL destination=${destinations[index]}" ] ||
        fail "round $round: travelled as '$last', not to ${destinations[index]}"
    # The map closes on the travel; the city's controls are back before the reconnect.
    await_count '^INPUT_STATE reason=city controls ready ' "$scratch/stdout" "$round" ||
        { fail "round $round: the map stayed open after the travel"; break; }
    sleep 2
    key F5
    # The world comes back: the server's join names the local player again.
    await_count '^LOCAL_PLAYER id=' "$scratch/stdout" $((round + 1)) ||
        { fail "round $round: the reconnect brought no world back"; break; }
    series+=("$(settled_rss)")
    echo "round $round: VmRSS ${series[-1]} kB"
done

echo "VmRSS after each round (kB): ${series[*]}"
if [ "${#series[@]}" -eq 10 ]; then
    growth=$((series[9] - series[0]))
    echo "growth from the first round to the tenth: $((growth / 1024)) MB" \
        "(bound $((bound_kb / 1024)) MB)"
    [ "$growth" -le "$bound_kb" ] || fail "the game's memory grew by $((growth / 1024)) MB"
fi
[ "$failures" -eq 0 ] || { tail -20 "$scratch/stdout"; tail -20 "$scratch/stderr"; }
exit "$failures"
