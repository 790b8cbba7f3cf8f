#!/usr/bin/env bash
# An arena round of the devserver's city games in the real game, from its start to its result:
# the player is enrolled at once, the course stands in the street with the bots on it, inside
# its violet edge, the HUD carries the objective line, the tagged runner wears its badge and the
# player's gold goal marker shows. The player stands still to the end of the round, and the
# reward card then names the credits the devserver paid. Screenshots are taken from the real
# window. With the seed given the player starts as IT, in the middle of the picture.
#
#   arena_round_run.sh KOVALI DEVSERVER DEMO_CITY [GAME]
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
game_id="${4:-neon_tag}"
source "$(dirname "$0")/games_run_support.sh"
probes="$(dirname "$0")/e2e/hud_probes.py"

start_devserver "$devserver" --content "$demo_city" --port 0 --game "$game_id" --game-places 6 \
    --game-seed 1
server="${background_pids[-1]}"

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 600 >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

await_line "$game" 900 '^ANIMATION_STATE player=' "$scratch/stdout" || fail "the player never appeared"
# Whether the picture $1 shows what a player sees there. "course": the objective line at the top
# in light blue ("Player 1 is IT · touch to tag"), the magenta IT badge over the tagged runner
# (the player, who starts as IT), the course's cyan orbs over the street, the violet rails of
# its edge running along both sides and the gold goal marker (on a training orb or a runner).
# "result": the reward card at the right, with the credits paid ($2) in gold.
looks_right() {
    if [ "$1" = result ]; then
        KOVALI_SCRIPT_SUPPORT="$support" python3 "$probes" reward "$shots/$1.png" "$2"
        return
    fi
    PYTHONPATH="$support" python3 - "$shots/$1.png" <<'PY'
import sys
from png_pixels import box_pixels, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
failures = []
def count(box, test, step=2):
    return sum(1 for p in box_pixels(rows, box, step) if test(p))
violet = lambda p: p[2] > 220 and 120 < p[0] < 210 and p[1] < 160
if count((360, 50, 920, 85), lambda p: p[2] > 200 and p[1] > 150 and p[0] < 150) < 80:
    failures.append("no objective line")
if count((560, 120, 720, 270), lambda p: p[0] > 200 and p[2] > 200 and p[1] < 160) < 200:
    failures.append("no IT badge over the player")
if count((0, 280, 1280, 520), lambda p: p[0] < 60 and p[1] > 200 and p[2] > 200, 4) < 60:
    failures.append("no course in the street")
if count((0, 300, 500, 700), violet) < 300 or count((780, 300, 1280, 700), violet) < 300:
    failures.append("no edge on both sides")
if count((0, 280, 1280, 720), lambda p: p[0] > 200 and p[1] > 160 and p[2] < 110, 1) < 40:
    failures.append("no goal marker")
print("; ".join(failures))
sys.exit(1 if failures else 0)
PY
}
await_line "$game" 600 "^GAMES_PHASE round=round-1 phase=4 game=$game_id" "$scratch/devserver" ||
    fail "the round did not start"
# Pictures until the course shows, however long the game's frames take.
[ "$failures" -eq 0 ] && shoot_until course 30
# The course seen, the devserver plays the rest of the minute and a half at once, the player
# standing still in it as it stands now.
[ "$failures" -eq 0 ] && kill -USR1 "$server"
[ "$failures" -eq 0 ] && { server_line 3000 "^GAMES_REWARD round=round-1 player=1 " ||
    fail "no reward was paid"; }
if [ "$failures" -eq 0 ]; then
    paid="$(sed -n 's/^GAMES_REWARD round=round-1 player=1 amount=\([0-9]*\) .*/\1/p' \
        "$scratch/devserver" | head -n 1)"
    # The game may be well behind the devserver on a loaded machine, and its card shows for five
    # seconds of the game's clock whenever the game gets there, which a loaded machine's judging
    # of each picture could outlast: pictures are taken every half second beside the judging,
    # which takes them in turn until one shows the card.
    mkdir -p "$scratch/series"
    (
        taken=0
        for _ in $(seq 1 900); do
            [ -e "$scratch/judged" ] && break
            kill -0 "$game" 2>/dev/null || break
            import -window root -depth 8 -quality 11 "png24:$scratch/series/next.png" &&
                taken=$((taken + 1)) &&
                mv "$scratch/series/next.png" "$scratch/series/result$taken.png"
            sleep 0.5
        done
        touch "$scratch/series/over"
    ) &
    pictures=$!
    background_pids+=("$pictures")
    shown=false
    verdict="no picture"
    for judged in $(seq 1 900); do
        while [ ! -e "$scratch/series/result$judged.png" ] && [ ! -e "$scratch/series/over" ]; do
            sleep 0.1
        done
        [ -e "$scratch/series/result$judged.png" ] || break
        mv "$scratch/series/result$judged.png" "$shots/result.png"
        verdict="$(looks_right result "$paid")" && { shown=true; break; }
    done
    touch "$scratch/judged"
    wait "$pictures"
    $shown || fail "result: $verdict"
fi
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
grep -q "^GAMES_PHASE round=round-1 phase=3 game=$game_id" "$scratch/devserver" ||
    fail "no countdown"
[ "$(count '^GAMES_REWARD' "$scratch/devserver")" -eq 1 ] || fail "the reward was not sent once"
[ "$failures" -eq 0 ] || tail -n 20 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
