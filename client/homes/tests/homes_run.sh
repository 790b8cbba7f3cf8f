#!/usr/bin/env bash
# The homes panel in the real game against the devserver, used as a player would: F10 opens the
# card and lists the homes, a click on the first REVIEW HOME picks the Canal Loft and a click on
# CONFIRM HOME PURCHASE buys it. The devserver answers both requests, and the final screenshot
# shows the receipt line ("Purchase recorded | -900 NC | tx-1") in its mint colour at the foot of
# the card without a turn of the wheel.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
title="Kovali | Multiplayer city"

start_devserver "$devserver" --content "$demo_city" --port 0

# Waits up to $2 tenths of a second for the devserver's n-th home answer.
replies() { grep -c '^HOME_REPLY ' "$scratch/devserver"; }
await_replies() {
    for _ in $(seq 1 "$2"); do
        [ "$(replies)" -ge "$1" ] && return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Whether the card shows the confirm row at its foot: the button's teal fill at the right of
# the row, where the card opened at its top shows its own dark background.
confirm_row_shown() {
    import -window "$window" -depth 8 "PNG24:$scratch/probe.png" 2>/dev/null || return 1
    local fill
    fill="$(convert "$scratch/probe.png" -format '%[fx:int(255*p{1000,636}.g)]' info: 2>/dev/null)"
    [ -n "$fill" ] && [ "$fill" -ge 30 ]
}

# Whether the picture $1 shows the card with the receipt line at its foot.
receipt_shown() {
    PYTHONPATH="$(dirname "$0")/../../test_support" python3 - "$1" <<'PY'
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
# The card's teal border at its left edge, x 215.
r, g, b = pixel(rows, 215, 400)
assert abs(r - 41) < 14 and abs(g - 122) < 14 and abs(b - 122) < 14, (r, g, b)
# The receipt line's mint glyphs (110, 232, 194) at the foot of the scrolled card.
mint = sum(
    1
    for y in range(600, 780)
    for x in range(240, 640)
    if (lambda c: c[1] > 180 and c[0] < 150 and c[2] > 140)(pixel(rows, x, y))
)
assert mint > 40, mint
PY
}

# A move, a pause for the game to see the pointer there, then a press and release.
click_at() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

# The run ends two seconds after the window shows the receipt, its screenshot taken then. Its
# length leaves a loaded machine, which may draw a frame a second, time to show the card, take
# the clicks and scroll before the screenshot 2 s before the end.
seconds=100
"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds "$seconds" --smoke-end-file "$scratch/end_homes" \
    --screenshot "$scratch/homes.png" \
    >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
started=$SECONDS
window=""
for _ in $(seq 1 600); do
    if grep -q '^ANIMATION_STATE player=' "$scratch/stdout"; then
        window="$(xdotool search --name "^${title}\$" | head -n 1)"
        break
    fi
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    fail "the player never appeared"
else
    xdotool windowfocus --sync "$window" && xdotool key F10
    await_replies 1 200 || fail "F10 sent no list request"
    # Where the buttons stand on the 1280 x 800 window with the devserver's five homes: the first
    # REVIEW HOME on the card as it opens; once a home is under review the card keeps its end in
    # view, with CONFIRM HOME PURCHASE at y 636. A loaded machine may draw a frame a second, so
    # the review is clicked until the confirm row shows (clicked again on the scrolled card it
    # would pick the second home), then the confirm until the purchase is asked for, while 20 s
    # of the run are left for the screenshot.
    while [ $((SECONDS - started)) -lt $((seconds - 20)) ]; do
        sleep 2
        confirm_row_shown || click_at 435 321
        sleep 3
        confirm_row_shown || continue
        click_at 640 636
        await_replies 2 80 && break
    done
    [ "$(replies)" -ge 2 ] || fail "the purchase was never requested"
    # The receipt on the window, then the game's own picture of it.
    while [ $((SECONDS - started)) -lt $((seconds - 4)) ]; do
        import -window "$window" -depth 8 "PNG24:$scratch/probe.png" 2>/dev/null &&
            receipt_shown "$scratch/probe.png" >/dev/null 2>&1 && break
        sleep 1
    done
    end_game homes
fi
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "the game exited with $code: $(tail -5 "$scratch/stderr")"
grep -q '^HOME_REPLY request=home-[0-9]*-[0-9]*-1 accepted=true' "$scratch/devserver" ||
    fail "the list was not answered: $(grep '^HOME_REPLY' "$scratch/devserver")"
grep -q '^HOME_REPLY request=home-[0-9]*-[0-9]*-2 accepted=true' "$scratch/devserver" ||
    fail "the purchase was not recorded: $(grep '^HOME_REPLY' "$scratch/devserver")"
[ -z "${KOVALI_KEEP_SHOT:-}" ] || cp "$scratch/homes.png" "$KOVALI_KEEP_SHOT"

receipt_shown "$scratch/homes.png" || fail "screenshot check failed"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
