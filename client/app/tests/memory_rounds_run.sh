#!/usr/bin/env bash
# The game's memory over ten rounds of play in a real window against the devserver's demo city:
# after a first visit to each of the four destinations, each round travels with the city map
# (Tab, then a destination's number key, the four in turn) and then reconnects with F5. Each
# travel must reach the server and each reconnect must bring the world back, so an idle game
# cannot pass. The game's resident memory (VmRSS), read once it has settled after each round,
# may not grow past a bound from the first round to the tenth.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
export DBUS_SESSION_BUS_ADDRESS=disabled:
# Measured by hand (software renderer, low and medium quality, ten and twenty rounds), the
# rounds' readings lay within 5 MB of each other with no trend. The bound leaves six times that
# for noise, and fails anything that a round keeps (a city's assets, a cache without a limit)
# from about 3.5 MB a round on.
bound_kb=$((32 * 1024))
destinations=(spawn north_end south_end skyline)

start_devserver "$devserver" --content "$demo_city" --port 0
# The game's allocator hands freed blocks of 64 kB and more back to the system at once, so that
# the readings count what the game holds: left to itself it keeps some of the rasteriser's
# freed frame memory, and readings then wander by up to 130 MB with no trend.
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=65536:glibc.malloc.trim_threshold=1048576 \
    start_game_window "$kovali" 290 --render-quality low
await_line "$game" 1200 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the player never appeared: $(tail -3 "$scratch/stderr")"; exit "$failures"; }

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
# The game's resident memory in kB once a round has settled: from a second on, twelve readings
# a quarter of a second apart (a frame or more of the software renderer each), of which the
# fourth highest. A reading taken between two frames lacks the software rasteriser's frame
# memory (about 100 MB in 64 kB blocks, given back once the frame is drawn), and a reading may
# catch a passing peak; neither moves that one. Read every 50 ms, the readings of a round drift
# by a few MB over its first ten seconds, the same in every round.
settled_rss() {
    local readings=()
    sleep 1
    for _ in $(seq 1 12); do
        readings+=("$(rss_kb)")
        sleep 0.25
    done
    printf '%s\n' "${readings[@]}" | sort -n | sed -n 9p
}

# The travel numbered $1 (from 1): the map opened with Tab and the next destination in turn
# chosen with its number key, until the server has moved the player there and the map is shut.
travel() {
    local index=$((($1 - 1) % 4))
    key Tab
    await_count '^INPUT_STATE reason=Map open ' "$scratch/stdout" "$1" ||
        { fail "travel $1: the map did not open"; return 1; }
    key $((index + 1))
    await_count '^DEVSERVER_TRAVEL ' "$scratch/devserver" "$1" ||
        { fail "travel $1: it did not reach the server"; return 1; }
    local last
    last="$(grep '^DEVSERVER_TRAVEL ' "$scratch/devserver" | tail -n 1)"
    [ "$last" = "DEVSERVER_TRAVEL destination=${destinations[index]}" ] ||
        fail "travel $1: '$last', not to ${destinations[index]}"
    # The map closes on the travel; the city's controls are back.
    await_count '^INPUT_STATE reason=city controls ready ' "$scratch/stdout" "$1" ||
        { fail "travel $1: the map stayed open"; return 1; }
}

sleep 3
# A first visit to each destination before the rounds, so that what a first visit sets up for
# good is in the first round's reading: the first trip to the skyline, at the street's far end,
# once added 13 MB that stayed through every later round.
for warm in 1 2 3 4; do travel "$warm" || exit "$failures"; done
series=()
for round in $(seq 1 10); do
    travel $((round + 4)) || break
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
