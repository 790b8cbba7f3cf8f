#!/usr/bin/env bash
# Smoke runs of the real game process on a display. Without a server: the preload lines come
# from the generated default assets, the summary is printed once, and the run fails with 1
# because the world never arrived. Against the devserver with the demo city: the game connects,
# receives world updates and saves a screenshot of the window showing the clear colour.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/support/script_checks.sh"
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
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"

# Against the devserver, on a rainy evening.
"$devserver" --content "$demo_city" --port 0 --hour 18 --rain 0.8 >"$scratch/devserver" 2>&1 &
server=$!
background_pids+=("$server")
origin=""
for _ in $(seq 1 200); do
    origin="$(sed -n 's/^DEVSERVER_READY origin=//p' "$scratch/devserver")"
    [ -n "$origin" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
[ -n "$origin" ] || { fail "the devserver did not start: $(cat "$scratch/devserver")"; exit "$failures"; }

timeout 120 "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 3 --screenshot "$scratch/shot.png" >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
# The window's title while the run lasts.
titled=false
while kill -0 "$game" 2>/dev/null; do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Kovali | Multiplayer city": .* 1280x800+'; then
        titled=true
        break
    fi
    sleep 0.1
done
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
[ "$(grep -c '^AVATAR_READY entity=' "$scratch/stdout")" -eq 2 ] || fail "not two AVATAR_READY lines"
grep -q '^ANIMATION_STATE player=2 state=Walk clip=Walking$' "$scratch/stdout" ||
    fail "the walker does not walk: $(grep ANIMATION_STATE "$scratch/stdout")"
[[ "$summary" == *' assets_ready=true asset_error=""' ]] || fail "avatars not loaded: $summary"
grep -q '^LOCAL_PLAYER id=1$' "$scratch/stdout" || fail "no LOCAL_PLAYER line"
# The server's evening and its rain, eased in over the run.
environment="$(grep '^ENVIRONMENT_SMOKE ' "$scratch/stdout")"
[[ "$environment" =~ ^ENVIRONMENT_SMOKE\ atmospheric=true\ day_night=true\ weather=true\ hour=18\.0[0-9]{2}\ precipitation=0\.[1-9] ]] ||
    fail "not the server's rainy evening: $environment"
grep -q '^SCREENSHOT_SMOKE requested=true saved=true timed_out=false$' "$scratch/stdout" ||
    fail "screenshot not saved: $(grep SCREENSHOT_SMOKE "$scratch/stdout")"
grep -q " INFO kovali::smoke: Screenshot saved to $scratch/shot.png$" "$scratch/stderr" ||
    fail "no 'Screenshot saved' log line"
# A 1280 x 800 PNG whose corners show the clear colour sRGB (0.43, 0.62, 0.78), with the local
# player in the middle of it, seen from close behind by the third-person camera (7 m away, its
# figure over a quarter of the window's height). The walker's loop passes beside and behind the
# camera, out of the picture.
PYTHONPATH="$(dirname "$0")/support" python3 - "$scratch/shot.png" <<'PY' || fail "screenshot check failed"
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
clear = (110, 158, 199)
for x, y in [(0, 0), (1279, 0), (0, 799), (1279, 799), (640, 150), (320, 450), (960, 450)]:
    got = pixel(rows, x, y)
    assert all(abs(p - q) <= 3 for p, q in zip(got, clear)), (x, y, got)
# The drawn (not sky-coloured) pixels of the middle of the window, below the HUD's top row.
drawn = [(x, y) for x in range(400, 880, 2) for y in range(220, 740, 2)
         if sum(abs(p - q) for p, q in zip(pixel(rows, x, y), clear)) > 60]
assert len(drawn) >= 200, ("no player in the middle", len(drawn))
left, right = min(x for x, _ in drawn), max(x for x, _ in drawn)
top, bottom = min(y for _, y in drawn), max(y for _, y in drawn)
assert left <= 640 <= right and abs((left + right) / 2 - 640) <= 40, ("not centred", left, right)
assert bottom - top >= 200, ("the player is far from the camera", top, bottom)
assert top < 400 < bottom, ("the player is not at the middle height", top, bottom)
PY
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
