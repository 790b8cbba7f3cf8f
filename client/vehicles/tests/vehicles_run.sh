#!/usr/bin/env bash
# The street car and the air taxi end to end: the devserver drives a sedan round its loop at
# night and parks an air taxi beside the spawn; the game mirrors both with their models, voices
# them, and its unattended air-taxi run calls the taxi and asks to board it for pad 1.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"

start_devserver "$devserver" --content "$demo_city" --port 0 --hour 21 --traffic

SDL_AUDIODRIVER=dummy timeout 120 "$kovali" --internal-game-process --server "$origin" \
    --login-dir "$scratch/logins" --smoke-test-seconds 8 --smoke-air 1 --vehicle-volume 0.5 \
    --screenshot "$scratch/street.png" >"$scratch/stdout" 2>"$scratch/stderr"
code=$?
[ "$code" -eq 0 ] || fail "smoke run exited with $code: $(cat "$scratch/stderr")"
out="$scratch/stdout"
[ "$(grep -c '^VEHICLE_LIBRARY variants=2$' "$out")" -eq 1 ] || fail "no single VEHICLE_LIBRARY line"
[ "$(grep -c '^VEHICLE_READY id=3000000 name=Loop sedan$' "$out")" -eq 1 ] ||
    fail "the sedan was not mirrored once: $(grep VEHICLE_READY "$out")"
[ "$(grep -c '^AIR_TAXI_READY id=3500000$' "$out")" -eq 1 ] || fail "the air taxi was not mirrored"
grep -q '^VEHICLE_AUDIO_READY id=3000000 local=false$' "$out" || fail "the sedan is not heard"
grep -q '^AIR_TAXI_AUDIO_READY id=3500000 aboard=false$' "$out" || fail "the taxi is not heard"
grep -q '^VEHICLE_AUDIO_STARTED car=[0-9]*v[0-9]* local=false$' "$out" ||
    fail "the sedan's engine never started playing"
[ "$(grep -c '^AIR_SMOKE called$' "$out")" -eq 1 ] || fail "no single AIR_SMOKE called line"
boards="$(grep -c '^AIR_BOARD_REQUEST taxi=3500000 pad=1$' "$out")"
# Asked at once beside the parked taxi, then every 4 s while not aboard.
[ "$boards" -ge 1 ] && [ "$boards" -le 3 ] || fail "$boards board requests"
grep -q '^SCREENSHOT_SMOKE requested=true saved=true timed_out=false$' "$out" ||
    fail "screenshot not saved"
[ -n "${KOVALI_TEST_SCREENSHOTS:-}" ] && cp "$scratch/street.png" "$KOVALI_TEST_SCREENSHOTS/"
[ "$failures" -eq 0 ] || cat "$out" "$scratch/stderr"
exit "$failures"
