#!/usr/bin/env bash
# A smoke run of the real game process on a display, without a server: the preload lines come
# from the generated default assets, the summary is printed once, and the run fails with 1
# because the world never arrived.
set -u
kovali="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

timeout 120 "$kovali" --internal-game-process --server http://127.0.0.1:1 \
    --smoke-test-seconds 1 >"$out/stdout" 2>"$out/stderr"
code=$?
[ "$code" -eq 1 ] || fail "smoke run exited with $code: $(cat "$out/stderr")"
grep -q "^ASSET_ROOT .*/assets$" "$out/stdout" || fail "no ASSET_ROOT line"
[ "$(grep -c '^ANIMATION_READY name="' "$out/stdout")" -eq 64 ] || fail "not 64 clips loaded"
[ "$(grep -c '^AVATAR_DATA name=default_female' "$out/stdout")" -eq 2 ] || fail "not 2 avatars"
grep -q '^ANIMATION_READY name="Slow Run" tracks=16 duration=0.700$' "$out/stdout" ||
    fail "no Slow Run line"
[ "$(grep -c '^SMOKE_SUMMARY connected=false ' "$out/stdout")" -eq 1 ] ||
    fail "no single SMOKE_SUMMARY with connected=false"
grep -q '^SCREENSHOT_SMOKE requested=false saved=false timed_out=false$' "$out/stdout" ||
    fail "no SCREENSHOT_SMOKE line"
grep -q '^CITY_STREAM_SUMMARY ' "$out/stdout" || fail "no CITY_STREAM_SUMMARY line"
[ "$failures" -eq 0 ] || cat "$out/stdout"
exit "$failures"
