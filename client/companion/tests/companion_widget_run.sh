#!/usr/bin/env bash
# The companion's widget in the real game on a display against the devserver: a --smoke-muse
# run greets the companion, counts its reply and ends with success only once the portrait is
# ready; its screenshot shows the widget's border at its edge, the portrait drawn inside its
# image with the portrait's clear colour around it, and in it the companion's face. A second
# start shows the collapsed card's portrait on the display itself, a face again, and then hides
# the widget with F9: the street shows where it stood. Copies are left as companion_widget*.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
title="Kovali | Multiplayer city"

# Noon, the sun up with its shadows: the portrait's studio light is its own all the same.
start_devserver "$devserver" --content "$demo_city" --port 0 --hour 12 --day-length 100000

timeout 120 "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-muse --smoke-test-seconds 12 --screenshot "$scratch/open.png" \
    >"$scratch/stdout" 2>"$scratch/stderr"
code=$?
[ "$code" -eq 0 ] || fail "the companion smoke run exited with $code: $(tail -5 "$scratch/stderr")"
[ "$(grep -c '^MUSE_PORTRAIT_READY face=1$' "$scratch/stdout")" -eq 1 ] ||
    fail "portrait: $(grep '^MUSE_PORTRAIT' "$scratch/stdout")"
grep -q '^MUSE_TEXT request=' "$scratch/stdout" || fail "no companion reply counted"
cp "$scratch/open.png" companion_widget.png 2>/dev/null

# Another start: the collapsed card as the display shows it once the portrait is ready, until
# a picture holds more than the portrait's clear colour, with the face in the studio light
# whatever the hour (its skin as bright at noon as at night, red about 180; under the sun's
# shadow it read 100); then hidden with F9, the run ending two seconds after the widget is gone
# from the display, with its screenshot taken then.
faces="$(dirname "$0")/portrait_face.py"
# Whether the display shows the collapsed card gone: next to none of its fill or of the
# portrait's clear colour left in its box.
card_gone() {
    import -window root -depth 8 "PNG24:$scratch/gone.png" 2>/dev/null || return 1
    PYTHONPATH="$(dirname "$0")/../../test_support:$(dirname "$0")" python3 - "$scratch/gone.png" <<'PY'
import sys
from png_pixels import pixel, read_rgb
from portrait_face import card, cleared
_, rows = read_rgb(sys.argv[1])
left = sum(1 for y in range(640, 776, 2) for x in range(1150, 1260, 2)
           if card(pixel(rows, x, y)) or cleared(pixel(rows, x, y)))
sys.exit(0 if left < 10 else 1)
PY
}
"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 24 --smoke-end-file "$scratch/end_hidden" \
    --screenshot "$scratch/hidden.png" \
    >"$scratch/stdout2" 2>"$scratch/stderr2" &
game=$!
background_pids+=("$game")
pressed=false
if await_line "$game" 1200 '^MUSE_PORTRAIT_READY face=1$' "$scratch/stdout2" &&
    await_line "$game" 600 '^ANIMATION_STATE player=' "$scratch/stdout2"; then
    verdict=2
    for _ in $(seq 1 60); do
        import -window root "PNG24:$scratch/card.png" 2>/dev/null
        PYTHONPATH="$(dirname "$0")/../../test_support" \
            python3 "$faces" "$scratch/card.png" 1156 648 1252 768 150 >"$scratch/card.txt"
        verdict=$?
        [ "$verdict" -ne 2 ] && break
        sleep 0.5
    done
    cp "$scratch/card.png" companion_widget_card.png 2>/dev/null
    [ "$verdict" -eq 0 ] || fail "collapsed portrait: $(cat "$scratch/card.txt")"
    window="$(xdotool search --name "^${title}\$" | head -n 1)"
    key F9 && pressed=true
    # Two pictures in a row, so that one caught while a frame is being put up does not count.
    gone=0
    for _ in $(seq 1 40); do
        if card_gone; then gone=$((gone + 1)); else gone=0; fi
        [ "$gone" -ge 2 ] && break
        sleep 0.5
    done
    end_game hidden
fi
wait "$game"
$pressed || fail "the portrait or the player never appeared to press F9"
cp "$scratch/hidden.png" companion_widget_hidden.png 2>/dev/null

PYTHONPATH="$(dirname "$0")/../../test_support:$(dirname "$0")" python3 - "$scratch/open.png" "$scratch/hidden.png" <<'PY' ||
import sys
from png_pixels import pixel, read_rgb
from portrait_face import card, judge
size, shown = read_rgb(sys.argv[1])
assert size == (1280, 800), size
_, hidden = read_rgb(sys.argv[2])
# The open panel: 250 px wide, 18 px from the right and the bottom, with a 2 px border that
# runs from violet to pink. Its portrait image, 224 x 280 px, sits 14 px inside its left edge.
def bordered(rows, x, y):
    r, g, b = pixel(rows, x, y)
    return r > 120 and b > 150 and g < 140
assert bordered(shown, 1261, 600), pixel(shown, 1261, 600)
assert bordered(shown, 1013, 600), pixel(shown, 1013, 600)
clear = (6, 11, 20)
near = lambda c, d, t=4: all(abs(a - b) <= t for a, b in zip(c, d))
# The image spans x 1026 to 1250 of the open panel, below the two title lines: the portrait's
# clear colour down its right edge, the avatar's head in its middle.
cleared = lambda rows: sum(near(pixel(rows, 1247, y), clear) for y in range(400, 660))
assert cleared(shown) > 150, cleared(shown)
middle = pixel(shown, 1138, 530)
assert not near(middle, clear, 8), middle
# The image's top: the first row down its right edge, below the title lines, that is not the
# panel's fill; the face fills its upper part, with the eyes in it.
fill = next(y for y in range(300, 500) if card(pixel(shown, 1248, y)))
top = next(y for y in range(fill, 500) if not card(pixel(shown, 1248, y)))
verdict, measures = judge(shown, (1026, top, 1250, top + 280))
assert verdict == 0, ("open portrait", top, measures)
# Hidden: neither the border nor the portrait is left, the street shows.
assert not bordered(hidden, 1261, 600), pixel(hidden, 1261, 600)
assert cleared(hidden) < 10, cleared(hidden)
PY
    fail "screenshot check failed"
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
