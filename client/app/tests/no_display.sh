#!/usr/bin/env bash
# No display at all (no DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER): the launcher and the
# game end at once with their messages instead of showing windows nobody can see.
set -u
kovali="$1"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)

# The error window cannot open: the launcher says so and returns 70 without waiting.
"${no_display[@]}" timeout 60 "$kovali" --server http://127.0.0.1:1 --test-process-panic \
    >"$scratch/out" 2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "panic run without a display exited with $code"
grep -q "^KOVALI_ERROR GAME_PANIC: " "$scratch/err" || fail "no console block: $(cat "$scratch/err")"
grep -q "^Cannot open error window: no display\. See the terminal diagnostics above\.$" \
    "$scratch/err" || fail "no 'no display' window error: $(cat "$scratch/err")"

# The game itself refuses to play in an invisible window: a fatal error the launcher reports.
"${no_display[@]}" timeout 60 "$kovali" --server http://127.0.0.1:1 >"$scratch/out" \
    2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "game without a display exited with $code"
grep -q "^KOVALI_ERROR GAME_PANIC: " "$scratch/err" || fail "no console block: $(cat "$scratch/err")"
grep -q "^Cannot open the game window: no display\. Set DISPLAY or WAYLAND_DISPLAY" \
    "$scratch/err" || fail "no game window message: $(cat "$scratch/err")"
grep -q "^Cannot open error window: no display\. " "$scratch/err" ||
    fail "the error window was not refused"

# An unattended smoke run may use the offscreen driver: it runs to its end and summary.
"${no_display[@]}" timeout 120 "$kovali" --internal-game-process --server http://127.0.0.1:1 \
    --smoke-test-seconds 1 >"$scratch/out" 2>"$scratch/err"
code=$?
[ "$code" -eq 1 ] || fail "smoke run without a display exited with $code: $(cat "$scratch/err")"
grep -q "^SMOKE_SUMMARY connected=false " "$scratch/out" || fail "no SMOKE_SUMMARY line"
if grep -q "Cannot open the game window" "$scratch/err"; then
    fail "the smoke run was refused"
fi

exit "$failures"
