#!/usr/bin/env bash
# A classic round of the devserver's city games played in the real game, as a player would: the
# player stands at the venue when Code Breaker is announced, P opens the games panel and J joins
# it; once the round runs, P opens the panel again and the code is typed with the digit keys and
# sent with Enter. The round ends in its results, the winner is announced in the server's voice,
# the reward is paid once and the game shows it. Screenshots of the panel, the guess and the result
# are taken from the real window.
#
#   classic_round_run.sh KOVALI DEVSERVER DEMO_CITY ASSETS_DIR VOICES_DIR
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
assets="$4"
voices="$5"
game_id=code_breaker
# The code of the first round's first player with seed 1.
seed=1
code=(3 2 1 3)
source "$(dirname "$0")/games_run_support.sh"
title="Kovali | Multiplayer city"

# The player alone (no bot to wait for), put down inside the venue's start zone; joining
# closes once the player is in.
start_devserver "$devserver" --content "$demo_city" --port 0 --game "$game_id" --game-announced \
    --game-places 1 --game-start-at 1 --game-seed "$seed" --walk 0 22 \
    --game-rules "$assets/audio/game-rules/manifest.json" --game-voices "$voices"

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 400 >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

answered() { count '^GAMES_REPLY request=games-.* code=INPUT_ACCEPTED' "$scratch/devserver"; }
# Presses each key given after the first argument, each held and then released for that many
# seconds.
type_keys() {
    local hold="$1"
    shift
    for key in "$@"; do
        xdotool keydown "$key"
        sleep "$hold"
        xdotool keyup "$key"
        sleep "$hold"
    done
}
# Types one guess into the open panel as fast as a person types (30 ms a key, however slow the
# game's frames) and sends it, until the devserver has answered more than $1 guesses or, with $2
# set, has ended the round. A try after the first (the window may have lost the focus) erases
# what was typed.
guess() {
    local before="$1" until_over="$2" erase=()
    shift 2
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$window" || continue
        type_keys 0.03 "${erase[@]}" "$@" Return
        erase=(BackSpace BackSpace BackSpace BackSpace)
        for _ in $(seq 1 200); do
            [ "$(answered)" -gt "$before" ] && [ -z "$until_over" ] && return 0
            [ -n "$until_over" ] && grep -q "^GAMES_PHASE round=round-1 phase=5" \
                "$scratch/devserver" && return 0
            sleep 0.1
        done
        before="$(answered)"
    done
    return 1
}
# Whether the picture $1 shows what a player sees there: "panel" and "guess" the dark games
# panel in the middle; "results" the reward card on the right, dark with the credits in gold.
looks_right() {
    PYTHONPATH="$support" python3 - "$shots/$1.png" "$1" <<'PY'
import sys
from png_pixels import box_pixels, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
def share(box, test, step=4):
    points = box_pixels(rows, box, step)
    return sum(1 for p in points if test(p)) / len(points)
dark = lambda p: max(p) < 40
if sys.argv[2] in ("panel", "guess"):
    found = share((340, 200, 940, 600), dark)
    ok = found > 0.6
    found = f"{found:.2f}"
else:
    # The card's dark ground with the amount in large gold figures.
    found = share((930, 100, 1250, 280), dark)
    gold = share((930, 100, 1250, 280), lambda p: p[0] > 220 and 160 < p[1] < 235 and p[2] < 140, 2)
    ok = found > 0.5 and gold > 0.005
    found = f"{found:.2f}, gold {gold:.3f}"
print(f"dark share {found}")
sys.exit(0 if ok else 1)
PY
}

await_line "$game" 900 '^ANIMATION_STATE player=1 ' "$scratch/stdout" || fail "the player never appeared"
window="$(xdotool search --name "^${title}\$" | head -n 1)"
[ -n "$window" ] || fail "no game window"
if [ "$failures" -eq 0 ]; then
    server_line 300 "^GAMES_PHASE round=round-1 phase=1 game=$game_id" ||
        fail "the round was never announced"
    open_panel 0 || fail "P opened no panel"
    shoot_until panel 10
    # J asks to join; the join counts at the venue, where the player stands, and closes the
    # panel.
    join_round
fi
if [ "$failures" -eq 0 ]; then
    game_line 600 "^GAME_RULES_QUEUED game=$game_id round=round-1\$" || fail "the rules were not spoken"
    server_line 1800 "^GAMES_PHASE round=round-1 phase=4" || fail "the round did not start"
    # The guesses are typed into the panel.
    panel_open || open_panel "$(count '^INPUT_STATE reason=Games panel open' "$scratch/stdout")" ||
        fail "P did not open the panel for the guess"
    # The code, typed again until it ends the round.
    guess 0 over "${code[@]}" || fail "the code did not end the round"
    shoot_until guess 30
    # The open panel covers the reward card (it shows the wallet itself), so it is closed before
    # the results.
    close_panel || fail "Esc did not close the panel"
    server_line 600 "^GAMES_PHASE round=round-1 phase=6" || fail "the round did not reach its results"
    game_line 600 '^ANNOUNCER_SAYS winner_named / The winner is Player.$' ||
        fail "no spoken winner: $(grep 'ANNOUNCER_SAYS .*winner' "$scratch/stdout")"
    shoot_until results 30
fi
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
# The guesses counted, the last one solved it: the player came first and was paid once.
[ "$(answered)" -ge 1 ] || fail "no guess counted: $(grep GAMES_REPLY "$scratch/devserver")"
grep -q '^GAMES_REWARD round=round-1 player=1 amount=300 balance=[0-9]* replayed=false$' \
    "$scratch/devserver" || fail "no winner's reward: $(grep GAMES_REWARD "$scratch/devserver")"
[ "$(count '^GAMES_REWARD' "$scratch/devserver")" -eq 1 ] || fail "the reward was not sent once"
grep '^GAME_RULES_QUEUED\|^ANNOUNCER_SAYS' "$scratch/stdout"
[ "$failures" -eq 0 ] || tail -n 20 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
