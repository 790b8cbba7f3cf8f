#!/usr/bin/env bash
# The client against the demo regional world, as a new player would see it: the devserver walks
# the player from Westside across the border into Eastport, and serves one chunk near the spawn
# once with a wrong digest. Chunks become resident ahead and are evicted behind, each region is
# reported once, the bad chunk fails once, shows on the status line and is fetched again a
# second later, and the smoke run's chunk line and checks hold at the end.
set -u
kovali="$1"
devserver="$2"
demo_region="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"

# Software rendering can take seconds a frame, and the chunk back-off and the scene spawns run on
# the game's clock: the walk waits at the spawn until the bad chunk's retry has happened there,
# when the devserver's clock skip sets it off (30 s there at most, a bound only for a game that
# never retries). The run ends two seconds after the city has settled around the end of the walk
# (the scenes spawn within a budget per frame, and a run beside others draws fewer frames); its
# 150 s bound is only for a game that never gets there.
start_devserver "$devserver" --content "$demo_region" --port 0 --walk 128 128 3700 128 --walk-wait 30 \
    --walk-speed 250 --bad-chunk c_2_0 --log-chunks
server="${background_pids[-1]}"

timeout 240 "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 150 --smoke-end-file "$scratch/end_walk" --render-quality low \
    --screenshot "$scratch/region.png" >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")
# No check here looks at the picture: the window is shrunk to 320x200 once it opens, so that
# the software renderer draws the frames the scenes spawn in quickly.
await_window "$game" && resize_window "$window" 320 200
settles() { grep -c '^CITY_SETTLED ' "$scratch/stdout"; }
# Whether the game's last word on the city is that it has settled (it says so each time the city
# turns settled or stops being so).
settled_now() {
    [ "$(grep -E '^CITY_(UN)?SETTLED ' "$scratch/stdout" | tail -n 1 | cut -d' ' -f1)" = CITY_SETTLED ]
}
await_line "$game" 300 '^CHUNK id=c_2_0 .* intact=true$' "$scratch/devserver" &&
    kill -USR1 "$server"
# The walk's end, a second for the game to see the player stand there, then the city settled
# around it: settling again after the walk, or settled still five seconds after it, where it had
# settled around the end before the walk got there.
if await_line "$game" 2400 '^PLAYER_WALKED id=1 ' "$scratch/devserver"; then
    sleep 1
    walked="$(settles)"
    for step in $(seq 1 1800); do
        [ "$(settles)" -gt "$walked" ] && settled_now && break
        [ "$step" -ge 40 ] && settled_now && break
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    end_game walk
fi
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "regional smoke run exited with $code"
grep -q '^WORLD_ATLAS_BOOTSTRAP revision=r1 chunks=16 modules=10$' "$scratch/stdout" ||
    fail "no atlas bootstrap line"
# Each region once, in walking order; the positions in the shared debug form.
regions="$(grep '^WORLD_REGION ' "$scratch/stdout")"
[ "$(grep -c '^WORLD_REGION ' <<<"$regions")" -eq 2 ] || fail "not two WORLD_REGION lines: $regions"
[[ "$(sed -n 1p <<<"$regions")" =~ ^WORLD_REGION\ id=westside\ name=\"Westside\"\ player=Some\(1\)\ generation=1\ position=\[[0-9.]+,\ [0-9.]+,\ [0-9.]+\]$ ]] ||
    fail "the first region line: $regions"
[[ "$(sed -n 2p <<<"$regions")" =~ ^WORLD_REGION\ id=eastport\ name=\"Eastport\"\ player=Some\(1\)\ generation=1\ position=\[[0-9.]+,\ [0-9.]+,\ 128\.0\]$ ]] ||
    fail "the second region line: $regions"
summary="$(grep '^WORLD_CHUNKS_SUMMARY ' "$scratch/stdout")"
[ -n "$summary" ] || fail "no WORLD_CHUNKS_SUMMARY line"
[[ "$summary" =~ \ resident=([0-9]+)\  ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] ||
    fail "nothing resident: $summary"
[[ "$summary" =~ \ removed=([0-9]+)\  ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] ||
    fail "nothing evicted behind the player: $summary"
[[ "$summary" == *" pending=0 missing=0 "* ]] || fail "chunks still missing: $summary"
[[ "$summary" == *" region_crossings=1 regions_seen=2 identity_changes=0 generation=1" ]] ||
    fail "regions or identity: $summary"
# The chunk behind the spawn (c_0_0) is gone, the ones ahead of the player are resident.
city="$(grep '^CITY_STREAM_SUMMARY ' "$scratch/stdout")"
[[ "$city" =~ \ ready=([0-9]+)/([0-9]+)\  ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] &&
    [ "${BASH_REMATCH[2]}" -gt 0 ] || fail "the scene around the player is not ready: $city"
# The bad chunk: one error line, and a retry once its second of back-off has passed (on the
# frame clock: a slow frame only makes it later).
errors="$(grep '^WORLD_CHUNK_ERROR ' "$scratch/stderr")"
[ "$errors" = 'WORLD_CHUNK_ERROR id=c_2_0 error=Some("Chunk content hash mismatch")' ] ||
    fail "not one chunk error line: $errors"
served="$(grep '^CHUNK id=c_2_0 ' "$scratch/devserver")"
spoiled="$(sed -n 's/^CHUNK id=c_2_0 at=\([0-9.]*\) intact=false$/\1/p' <<<"$served" | head -1)"
again="$(sed -n 's/^CHUNK id=c_2_0 at=\([0-9.]*\) intact=true$/\1/p' <<<"$served" | head -1)"
if [ -z "$spoiled" ] || [ -z "$again" ]; then
    fail "the bad chunk was not served twice: $served"
else
    python3 -c "import sys; d = float(sys.argv[2]) - float(sys.argv[1]); sys.exit(0 if 1.0 <= d < 10.0 else 1)" \
        "$spoiled" "$again" || fail "the retry did not follow a second later: $served"
fi
# Chunks far behind were fetched and the last ones of the strip ahead were too.
grep -q '^CHUNK id=c_0_0 ' "$scratch/devserver" || fail "the spawn chunk was never fetched"
grep -q '^CHUNK id=c_15_0 ' "$scratch/devserver" || fail "the chunk ahead was never fetched"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
