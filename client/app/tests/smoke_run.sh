#!/usr/bin/env bash
# Smoke runs of the real game process on a display. Without a server: the preload lines come
# from the generated default assets, the summary is printed once, and the run fails with 1
# because the world never arrived. Against the devserver with the demo city: the game connects,
# receives world updates, streams the whole city in and saves a screenshot of its street.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
# The avatar cache and other local data of the runs stay in the scratch folder.
export LOCALAPPDATA="$scratch/local"

timeout 120 "$kovali" --internal-game-process --server http://127.0.0.1:1 \
    --smoke-test-seconds 1 >"$scratch/stdout" 2>"$scratch/stderr"
code=$?
[ "$code" -eq 1 ] || fail "smoke run exited with $code: $(cat "$scratch/stderr")"
grep -q "^ASSET_ROOT .*/assets$" "$scratch/stdout" || fail "no ASSET_ROOT line"
[ "$(grep -c '^ANIMATION_READY name="' "$scratch/stdout")" -eq 64 ] || fail "not 64 clips loaded"
[ "$(grep -c '^AVATAR_DATA name=default_female' "$scratch/stdout")" -eq 2 ] || fail "not 2 avatars"
grep -q '^ANIMATION_READY name="Slow Run" tracks=16 duration=0.700$' "$scratch/stdout" ||
    fail "no Slow Run line"
[ "$(grep -c '^SMOKE_SUMMARY connected=false snapshots=0 ' "$scratch/stdout")" -eq 1 ] ||
    fail "no single SMOKE_SUMMARY with connected=false"
grep -q '^SCREENSHOT_SMOKE requested=false saved=false timed_out=false$' "$scratch/stdout" ||
    fail "no SCREENSHOT_SMOKE line"
grep -q '^CITY_STREAM_SUMMARY ' "$scratch/stdout" || fail "no CITY_STREAM_SUMMARY line"
# The default assets carry no reflection captures: the city keeps the sky's lighting.
grep -q '^CITY_VISUALS_SUMMARY imported_accents=0 active_accents=0 local_probes=0 pending_blends=0 reflections="sky fallback (optional captures absent)"$' \
    "$scratch/stdout" || fail "no CITY_VISUALS_SUMMARY line: $(grep CITY_VISUALS "$scratch/stdout")"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"

# A 1280 x 800 PNG of the city street seen from behind the player by the third-person camera:
# the evening sky drawn by the atmosphere above (no longer the flat clear colour), the paved
# ground in the lower half (the road the player stands on fills the middle of the foreground).
city_shot() {
    PYTHONPATH="$(dirname "$0")/../../test_support" python3 - "$1" <<'PY'
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
clear = (110, 158, 199)
def share(y0, y1, test):
    hits = sum(1 for y in range(y0, y1, 4) for x in range(0, 1276, 4) if test(x, y, pixel(rows, x, y)))
    return hits / (((y1 - y0 + 3) // 4) * 319)
def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))
# Sky: smooth (no texture or edge beside it), not dark, not the clear colour, and no darker 40
# rows further down (towards the horizon).
def sky(x, y, p):
    return (sum(p) >= 150 and not close(p, clear, 3) and close(p, pixel(rows, x + 4, y), 4)
            and close(p, pixel(rows, x, y + 4), 4) and sum(pixel(rows, x, y + 40)) >= sum(p) - 3)
flat = share(0, 120, lambda x, y, p: close(p, clear, 3))
assert flat < 0.001, ("the flat clear colour instead of a sky", flat)
upper = share(0, 120, sky)
assert upper > 0.1, ("no sky above the street", upper)
# Lit paving: a light grey of any tint, unlike the dark road, the sky and the walls' shadows.
paving = share(400, 800, lambda x, y, p: 300 <= sum(p) <= 720 and max(p) - min(p) < 40)
assert paving > 0.15, ("no lit paving in the foreground", paving)
PY
}
# Against the devserver with the demo city on a rainy evening, in one run that ends once the game
# has said the city around the player has settled and its window shows the street (software GL
# draws the sky, the air's haze and the multisampled street slowly, and streaming spawns within
# a budget per frame, so the city streams in with the window shrunk to 320x200, whose frames the
# software renderer draws quickly, and the window gets its 1280x800 back once it has settled;
# the 170 s bound leaves room for a run beside others, which draws fewer frames). The day runs in
# real time, so the dusk the checks expect lasts through the run (the default day of 30 minutes
# is past sunset within a minute).
start_devserver "$devserver" --content "$demo_city" --port 0 --hour 18 --day-length 86400 --rain 0.8

timeout 240 "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 170 --smoke-end-file "$scratch/end_street" \
    --screenshot "$scratch/city.png" >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")
# The window's title and size while the run lasts.
titled=false
while kill -0 "$game" 2>/dev/null; do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Kovali | Multiplayer city": .* 1280x800+'; then
        titled=true
        break
    fi
    sleep 0.1
done
if $titled && await_window "$game"; then
    resize_window "$window" 320 200 || fail "the window did not shrink to 320x200"
    if await_line "$game" 1700 '^CITY_SETTLED ' "$scratch/stdout" &&
        resize_window "$window" 1280 800; then
        # The run ends two seconds after the window, taken from the X server, shows the street
        # at its own size again: the game has drawn a frame since the window grew.
        while kill -0 "$game" 2>/dev/null; do
            import -window "$window" -depth 8 "PNG24:$scratch/window.png" 2>/dev/null &&
                city_shot "$scratch/window.png" >/dev/null 2>&1 && break
            sleep 0.5
        done
    fi
    end_game street
fi
wait "$game"
code=$?
$titled || fail "no 1280x800 window titled \"Kovali | Multiplayer city\""
[ "$code" -eq 0 ] || fail "connected smoke run exited with $code: $(cat "$scratch/stderr")"
summary="$(grep '^SMOKE_SUMMARY ' "$scratch/stdout")"
[[ "$summary" == "SMOKE_SUMMARY connected=true snapshots="* ]] ||
    fail "not connected: $summary"
[[ "$summary" =~ snapshots=[1-9][0-9]*\ server_tick=[1-9] ]] || fail "no world updates: $summary"
# The devserver's player and its walker, both with their avatar models loaded.
[[ "$summary" == *" players=2 "* ]] || fail "not two players: $summary"
# Both avatars prepared, animated and swinging, with no rejected spring step.
[[ "$summary" == *" avatars_ready=2 "* ]] || fail "not two rigs: $summary"
[[ "$summary" =~ animated_frames=[1-9] ]] || fail "no animated frames: $summary"
[[ "$summary" =~ spring_steps=[1-9] ]] || fail "no spring steps: $summary"
[[ "$summary" == *" invalid_springs=0 "* ]] || fail "invalid springs: $summary"
# The two players' and the companion portrait's.
[ "$(grep -c '^AVATAR_READY entity=' "$scratch/stdout")" -eq 3 ] || fail "not three AVATAR_READY lines"
grep -q '^ANIMATION_STATE player=2 state=Walk clip=Walking$' "$scratch/stdout" ||
    fail "the walker does not walk: $(grep ANIMATION_STATE "$scratch/stdout")"
[[ "$summary" == *' assets_ready=true asset_error=""' ]] || fail "avatars not loaded: $summary"
grep -q '^LOCAL_PLAYER id=1$' "$scratch/stdout" || fail "no LOCAL_PLAYER line"
# A whole city has no chunks: no chunk line, and the chunk check does not apply (exit 0 above).
grep -q '^WORLD_CHUNKS_SUMMARY ' "$scratch/stdout" && fail "a chunk line for the whole city"
# The server's evening and its rain, eased in over the run, still dusk when the screenshot is
# taken: a day that moved past sunset turns the sky black and would fail the sky check below for
# a reason that is not the picture's.
environment="$(grep '^ENVIRONMENT_SMOKE ' "$scratch/stdout")"
[[ "$environment" =~ ^ENVIRONMENT_SMOKE\ atmospheric=true\ day_night=true\ weather=true\ hour=18\.[0-4][0-9]{2}\ precipitation=0\.[1-9] ]] ||
    fail "not the server's rainy evening: $environment"
grep -q '^SCREENSHOT_SMOKE requested=true saved=true timed_out=false$' "$scratch/stdout" ||
    fail "screenshot not saved: $(grep SCREENSHOT_SMOKE "$scratch/stdout")"
grep -q " INFO kovali::smoke: Screenshot saved to $scratch/city.png$" "$scratch/stderr" ||
    fail "no 'Screenshot saved' log line"
# The city streamed on screen: every planned module scene is ready, no load is left, no scene
# failed, the lamps are lit and the far towers stand as boxes.
grep -q '^CITY_SETTLED generation=1 ' "$scratch/stdout" ||
    fail "the city never said it settled: $(grep '^CITY_' "$scratch/stdout")"
city="$(grep '^CITY_STREAM_SUMMARY ' "$scratch/stdout")"
[[ "$city" =~ \ ready=([0-9]+)/([0-9]+)\  ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] &&
    [ "${BASH_REMATCH[2]}" -gt 0 ] || fail "planned scenes not all ready: $city"
[[ "$city" == *" loads=0 "* && "$city" == *" failed=0 "* ]] || fail "loads left or failed: $city"
[[ "$city" =~ \ lights=[1-9] ]] || fail "no street lights: $city"
[[ "$city" =~ \ building_proxies=[1-9] ]] || fail "no building boxes: $city"
grep -q '^CITY_ASSET_ERROR ' "$scratch/stderr" && fail "asset errors: $(cat "$scratch/stderr")"
city_shot "$scratch/city.png" || fail "city screenshot check failed"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
