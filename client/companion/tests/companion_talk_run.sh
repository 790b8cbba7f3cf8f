#!/usr/bin/env bash
# The companion chat as a new player meets it, in the real game on a display against the
# devserver, with SDL's dummy audio driver: B opens the talk panel, a typed line and Enter go to
# the companion, whose scripted reply fills the transcript and plays its two clips to the end.
# The screenshot shows the panel with the line and the reply; a copy is left in the working
# folder as companion_talk.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
title="Kovali | Multiplayer city"
# The run ends two seconds after the reply has played out, with the picture taken then; its
# length only bounds a run that never gets there.
seconds=45

start_devserver "$devserver" --content "$demo_city" --port 0

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds "$seconds" --smoke-end-file "$scratch/end_talk" \
    --screenshot "$scratch/shot.png" \
    >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!

# Waits up to 40 s for a line matching the pattern in the game's output.
wait_for() { await_line "$game" 400 "$1" "$scratch/stdout"; }

if wait_for '^ANIMATION_STATE player=1 '; then
    window="$(xdotool search --name "^${title}\$" | head -n 1)"
    xdotool windowfocus --sync "$window"
    xdotool key b
    # The panel has the keyboard once movement pauses for it; keys of the opening frame are
    # not typed.
    wait_for '^INPUT_STATE reason=Close dialogue to move again ' || fail "B opened no talk panel"
    xdotool type --delay 50 "hi yuvo"
    xdotool key Return
    wait_for '^NPC_AUDIO_COMPLETE ' || fail "the reply did not play out"
    end_game talk
else
    fail "the local player never appeared"
fi
wait "$game"
code=$?
[ "$code" -eq 0 ] || fail "the run exited with $code: $(tail -5 "$scratch/stderr")"
grep -q '^MUSE_TEXT request=client-[0-9]*-1$' "$scratch/stdout" || fail "no companion text reply"
grep -q '^NPC_AUDIO_COMPLETE npc=4294967295 queued_samples=19200 played_samples=19200 ' \
    "$scratch/stdout" || fail "speech: $(grep '^NPC_' "$scratch/stdout")"
counters="$(grep '^NPC_SMOKE ' "$scratch/stdout")"
[[ "$counters" == "NPC_SMOKE replies=1 audio_started=1 queued_samples=19200 played_samples=19200 "* ]] ||
    fail "talk panel counters: $counters"

PYTHONPATH="$(dirname "$0")/../../test_support" python3 - "$scratch/shot.png" <<'PY' || fail "screenshot check failed"
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
# The talk panel, 280 px from the right edge and 620 px wide, on its near-black fill, its bottom
# edge 44 px above the window's, clear of the amber movement-pause hint's band.
dark = lambda x, y: sum(pixel(rows, x, y)) < 75
assert all(dark(x, 752) for x in (500, 690, 996)), "no panel fill along its bottom"
assert not dark(370, 700) and not dark(1010, 700), "the panel is wider than 620 px"
top = next(y for y in range(752, 300, -1) if not dark(990, y)) + 1
# Title, the player's line, the reply, the input line, the status and the key hint.
bands, inside = 0, False
for y in range(top, 756):
    lit = any(min(pixel(rows, x, y)) > 180 for x in range(396, 860))
    bands += lit and not inside
    inside = lit
assert bands >= 6, ("text rows in the panel", bands, "top", top)
PY
cp "$scratch/shot.png" companion_talk.png 2>/dev/null
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
