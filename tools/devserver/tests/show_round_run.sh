#!/usr/bin/env bash
# A show round of the devserver's city games played in the real game, as a player would: the
# round is announced, P opens the games panel and J joins it; the rules are spoken during the
# countdown and the announcer counts down, the player stands on the stage among the bots, and
# the round ends in its standings with the reward and the winner spoken in the server's voice.
# Screenshots of the panel, the stage and the standings are taken from the real window, each
# step waiting on what the game and the devserver report rather than on a fixed time.
#
#   show_round_run.sh KOVALI DEVSERVER DEMO_CITY ASSETS_DIR VOICES_DIR [GAME]
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
assets="$4"
voices="$5"
game_id="${6:-meteor_storm}"
source "$(dirname "$0")/games_run_support.sh"
title="Kovali | Multiplayer city"

# Joining closes once the player is in.
start_devserver "$devserver" --content "$demo_city" --port 0 --game "$game_id" --game-announced \
    --game-places 6 --game-start-at 1 --game-rules "$assets/audio/game-rules/manifest.json" \
    --game-voices "$voices"
server="${background_pids[-1]}"

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 600 >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

# Whether the picture $1 shows what a player sees there: "panel" the dark games panel in the
# middle; "stage" the player on the deck high above the street, its cyan grid all over the lower
# half and the sky above; "standings" the large white "ROUND OVER", the credits card on the
# right and the stage still under it.
looks_right() {
    PYTHONPATH="$support" python3 - "$shots/$1.png" "$1" <<'PY'
import sys
from png_pixels import box_pixels, pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
def count(box, test, step=5):
    return sum(1 for p in box_pixels(rows, box, step) if test(p))
deck = lambda p: p[2] > 180 and p[1] > 150 and p[0] < 80  # the deck's glowing cyan grid
failures = []
if sys.argv[2] == "panel":
    if count((340, 200, 940, 600), lambda p: max(p) < 40, 4) < 0.6 * 150 * 100:
        failures.append("no games panel")
elif count((0, 400, 1280, 800), deck) < 300:
    failures.append("no deck under the player")
if sys.argv[2] == "stage":
    sky = pixel(rows, 640, 250)
    if not (sky[2] > sky[0] + 40):
        failures.append(f"no sky above the deck {sky}")
elif sys.argv[2] == "standings":
    if count((360, 210, 900, 290), lambda p: min(p) > 235, 2) < 600:
        failures.append("no ROUND OVER")
    if count((930, 100, 1250, 290), lambda p: max(p) < 40, 4) < 1500:
        failures.append("no credits card")
print("; ".join(failures))
sys.exit(1 if failures else 0)
PY
}
await_line "$game" 1800 '^ANIMATION_STATE player=' "$scratch/stdout" || fail "the player never appeared"
grep -q '^ANNOUNCER_READY rules=82 lines=12$' "$scratch/stdout" ||
    fail "the spoken rules were not loaded: $(grep ANNOUNCER_READY "$scratch/stdout")"
window="$(xdotool search --name "^${title}\$" | head -n 1)"
[ -n "$window" ] || fail "no game window"
round=round-1
if [ "$failures" -eq 0 ]; then
    server_line 600 "^GAMES_PHASE round=$round phase=1 game=$game_id" ||
        fail "the round was never announced"
    open_panel 0 || fail "P opened no panel"
    shoot_until panel 10
    # J asks to join; the join closes the panel.
    join_round
fi
if [ "$failures" -eq 0 ]; then
    # Each step waits for the game to show it, however long its frames take: the rules during
    # the countdown, the count and "begin" once it has seen the round start.
    game_line 1800 "^GAME_RULES_QUEUED game=$game_id round=$round\$" || fail "the rules were not spoken"
    game_line 3000 '^ANNOUNCER_SAYS begin / Begin.$' || fail "the announcer did not say begin"
    # The count is said in the countdown's last five seconds, which the game has drawn by the
    # time it says begin.
    grep -q '^ANNOUNCER_SAYS count_[1-5] / ' "$scratch/stdout" || fail "the announcer did not count down"
    shoot_until stage 30
    # The stage seen, the devserver plays the rest of the round at once, the player standing
    # still on the deck as it stands now.
    [ "$failures" -eq 0 ] && kill -USR1 "$server"
    game_line 3000 '^ANNOUNCER_SAYS ended / The game has ended.$' ||
        fail "the announcer did not end the game"
    shoot_until standings 30
    # The winner is announced in the server's own recording, not the game's generic line.
    game_line 600 '^ANNOUNCER_SAYS winner_named / The winner is ' ||
        fail "no spoken winner: $(grep 'ANNOUNCER_SAYS .*winner' "$scratch/stdout")"
fi
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
grep -q "^GAMES_PHASE round=$round phase=5" "$scratch/devserver" || fail "no result"
grep -q "^ANNOUNCER_SAYS attention / " "$scratch/stdout" || fail "no attention call"
grep '^GAME_RULES_QUEUED\|^ANNOUNCER_SAYS' "$scratch/stdout"
[ "$failures" -eq 0 ] || tail -n 20 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
