#!/usr/bin/env bash
# A show round of the devserver's city games played in the real game, as a player would: the
# round is announced, P opens the games panel and J joins it; the rules are spoken during the
# countdown and the announcer counts down, the player stands on the stage among the bots, and
# the round ends in its standings with the reward. Screenshots of the panel, the stage and the
# standings are taken from the real window.
#
#   show_round_run.sh KOVALI DEVSERVER DEMO_CITY ASSETS_DIR [GAME]
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
assets="$4"
game_id="${5:-meteor_storm}"
source "$(dirname "$0")/games_run_support.sh"
title="Kovali | Multiplayer city"

start_devserver "$devserver" --content "$demo_city" --port 0 --game "$game_id" --game-announced \
    --game-places 6 --game-rules "$assets/audio/game-rules/manifest.json"

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 170 >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

shot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }

await_line "$game" 900 '^ANIMATION_STATE player=' "$scratch/stdout" || fail "the player never appeared"
grep -q '^ANNOUNCER_READY rules=82 lines=12$' "$scratch/stdout" ||
    fail "the spoken rules were not loaded: $(grep ANNOUNCER_READY "$scratch/stdout")"
window="$(xdotool search --name "^${title}\$" | head -n 1)"
[ -n "$window" ] || fail "no game window"
round=""
if [ "$failures" -eq 0 ]; then
    await_line "$game" 300 "^GAMES_PHASE round=round-1 phase=1 game=$game_id" "$scratch/devserver" ||
        fail "the round was never announced"
    # P opens the games panel; on a loaded machine the first frames are slow, so it is pressed
    # again until the game reports the panel open.
    for _ in 1 2 3 4 5; do
        xdotool windowfocus --sync "$window" && xdotool key p
        await_line "$game" 30 '^INPUT_STATE reason=Games panel open' "$scratch/stdout" && break
    done
    grep -q '^INPUT_STATE reason=Games panel open' "$scratch/stdout" || fail "P opened no panel"
    sleep 1.5
    shot panel
    # J asks to join; a loaded machine may lose the key in a slow frame, so it is pressed again
    # until the server has enrolled the player.
    for _ in 1 2 3 4 5; do
        xdotool windowfocus --sync "$window" && xdotool key j
        await_line "$game" 30 '^GAMES_REPLY request=games-.* accepted=true code=ENROLLED' \
            "$scratch/devserver" && break
    done
    grep -q '^GAMES_REPLY request=games-.* accepted=true code=ENROLLED' "$scratch/devserver" ||
        fail "the join was not accepted: $(grep GAMES_REPLY "$scratch/devserver")"
    round=round-1
    await_line "$game" 400 "^GAME_RULES_QUEUED game=$game_id round=$round\$" "$scratch/stdout" ||
        fail "the rules were not spoken"
    # A slow frame may skip a number; some of the count is said.
    await_line "$game" 700 '^ANNOUNCER_SAYS count_[1-5] / ' "$scratch/stdout" ||
        fail "the announcer did not count down"
    await_line "$game" 200 "^GAMES_PHASE round=$round phase=4" "$scratch/devserver" ||
        fail "the round did not start"
    await_line "$game" 100 '^ANNOUNCER_SAYS begin / Begin.$' "$scratch/stdout" ||
        fail "the announcer did not say begin"
    sleep 5
    shot stage
    await_line "$game" 1900 "^GAMES_PHASE round=$round phase=6" "$scratch/devserver" ||
        fail "the round did not reach its results"
    sleep 2.5
    shot standings
    grep -q '^ANNOUNCER_SAYS ended / The game has ended.$' "$scratch/stdout" ||
        fail "the announcer did not end the game"
fi
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
grep -q "^GAMES_PHASE round=round-1 phase=5" "$scratch/devserver" || fail "no result"
if [ "$failures" -eq 0 ]; then
    PYTHONPATH="$support" python3 - "$shots" <<'PY' ||
import sys
from png_pixels import pixel, read_rgb
shots = sys.argv[1]
failures = []
def count(rows, box, test, step=5):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1, step) for x in range(x0, x1, step) if test(pixel(rows, x, y)))
deck = lambda p: p[2] > 180 and p[1] > 150 and p[0] < 80  # the deck's glowing cyan grid
# The stage: the player stands on the deck high above the street, its cyan grid all over the
# lower half, the impact circles red on it and the sky above.
size, stage = read_rgb(f"{shots}/stage.png")
assert size == (1280, 800), size
if count(stage, (0, 400, 1280, 800), deck) < 300:
    failures.append("stage: no deck under the player")
sky = pixel(stage, 640, 250)
if not (sky[2] > sky[0] + 40):
    failures.append(f"stage: no sky above the deck {sky}")
# The standings: "ROUND OVER" in large white letters, the credits card on the right.
size, end = read_rgb(f"{shots}/standings.png")
if count(end, (360, 210, 900, 290), lambda p: min(p) > 235, 2) < 600:
    failures.append("standings: no ROUND OVER")
if count(end, (930, 100, 1250, 290), lambda p: max(p) < 40, 4) < 1500:
    failures.append("standings: no credits card")
if count(end, (0, 400, 1280, 800), deck) < 300:
    failures.append("standings: the stage is gone")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
        fail "screenshot check failed"
fi
grep -q "^ANNOUNCER_SAYS attention / " "$scratch/stdout" || fail "no attention call"
grep '^GAME_RULES_QUEUED\|^ANNOUNCER_SAYS' "$scratch/stdout"
[ "$failures" -eq 0 ] || tail -n 20 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
