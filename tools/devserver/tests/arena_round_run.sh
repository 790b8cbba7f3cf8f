#!/usr/bin/env bash
# An arena round of the devserver's city games in the real game: the player is enrolled at once,
# the course stands in the street with the bots on it, the HUD carries the objective line and the
# tagged runner wears its badge. A screenshot of the course is taken from the real window. With
# the seed given the player starts as IT, in the middle of the picture.
#
#   arena_round_run.sh KOVALI DEVSERVER DEMO_CITY [GAME]
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
game_id="${4:-neon_tag}"
source "$(dirname "$0")/games_run_support.sh"

start_devserver "$devserver" --content "$demo_city" --port 0 --game "$game_id" --game-places 6 \
    --game-seed 1

"$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 120 >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")

await_line "$game" 900 '^ANIMATION_STATE player=' "$scratch/stdout" || fail "the player never appeared"
# Whether the picture $1 shows the course: the objective line at the top in light blue ("Player 1
# is IT · touch to tag"), the magenta IT badge over the tagged runner (the player, who starts as
# IT) and the course's cyan orbs over the street.
looks_right() {
    PYTHONPATH="$support" python3 - "$shots/$1.png" <<'PY'
import sys
from png_pixels import box_pixels, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
failures = []
def count(box, test, step=2):
    return sum(1 for p in box_pixels(rows, box, step) if test(p))
if count((360, 50, 920, 85), lambda p: p[2] > 200 and p[1] > 150 and p[0] < 150) < 80:
    failures.append("no objective line")
if count((560, 120, 720, 270), lambda p: p[0] > 200 and p[2] > 200 and p[1] < 160) < 200:
    failures.append("no IT badge over the player")
if count((0, 280, 1280, 520), lambda p: p[0] < 60 and p[1] > 200 and p[2] > 200, 4) < 60:
    failures.append("no course in the street")
print("; ".join(failures))
sys.exit(1 if failures else 0)
PY
}
await_line "$game" 600 "^GAMES_PHASE round=round-1 phase=4 game=$game_id" "$scratch/devserver" ||
    fail "the round did not start"
# Pictures until the course shows, however long the game's frames take.
[ "$failures" -eq 0 ] && shoot_until course 30
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
grep -q "^GAMES_PHASE round=round-1 phase=3 game=$game_id" "$scratch/devserver" ||
    fail "no countdown"
[ "$failures" -eq 0 ] || tail -n 20 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
exit "$failures"
