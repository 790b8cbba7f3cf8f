#!/usr/bin/env bash
# Two games against one devserver, each on a display of its own, meet in its one world: both
# join one city game round (P, J) and play it to its end among the bots, each paid its reward;
# back in the street, a line typed in the first is heard by the second; the first asks the
# second into a crew (Y) and the second asks back, so both go around together; the second walks
# off (W held) while the first looks on, and the first draws the other player walking and then
# standing where it stopped. Every step waits on what the games and the devserver report, however slowly a loaded
# machine draws; the first game's pictures before and after the walk, and each game's picture of
# the round, are left in the working folder as two_clients_*.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
support="$4"
source "$support/script_checks.sh"
export SDL_AUDIODRIVER=dummy
title="Kovali | Multiplayer city"

# The run's own display is the first game's; the second game gets another X server, with a
# cookie of its own, as testing/own_display.sh gives every run.
b_auth="$scratch/b_auth"
cookie="$(mcookie)"
touch "$b_auth"
xauth -q -f "$b_auth" add :0 . "$cookie"
Xvfb -displayfd 3 -auth "$b_auth" -nolisten tcp -screen 0 1280x800x24 3>"$scratch/b_display" \
    >/dev/null 2>&1 &
background_pids+=("$!")
for _ in $(seq 1 100); do [ -s "$scratch/b_display" ] && break; sleep 0.1; done
[ -s "$scratch/b_display" ] || { fail "no second display"; exit "$failures"; }
b_display=":$(tr -d '[:space:]' <"$scratch/b_display")"
xauth -q -f "$b_auth" add "$b_display" . "$cookie"
a_display="$DISPLAY"
a_auth="${XAUTHORITY:-}"
# Runs a command on the display of game a or b.
on() {
    local side="$1"
    shift
    if [ "$side" = a ]; then
        DISPLAY="$a_display" XAUTHORITY="$a_auth" "$@"
    else
        DISPLAY="$b_display" XAUTHORITY="$b_auth" "$@"
    fi
}

# A show round announced as soon as the first player is in, then rounds on the short schedule of
# the test runs; joining closes once both players are in.
start_devserver "$devserver" --content "$demo_city" --port 0 --no-walker --game meteor_storm \
    --game-announced --game-places 4 --game-start-at 2
server="${background_pids[-1]}"

declare -A pid window id
for side in a b; do
    mkdir -p "$scratch/$side"
    LOCALAPPDATA="$scratch/$side/local" on "$side" "$kovali" --internal-game-process \
        --server "$origin" --login-dir "$scratch/$side/logins" --smoke-test-seconds 880 \
        >"$scratch/$side/stdout" 2>"$scratch/$side/stderr" &
    pid[$side]=$!
    background_pids+=("$!")
done
# Waits up to $3 tenths of a second for a line matching $2 in game $1's output.
game_line() { await_line "${pid[$1]}" "$3" "$2" "$scratch/$1/stdout"; }
server_line() { await_line "${pid[a]}" "$1" "$2" "$scratch/devserver"; }
count() { grep -c -- "$1" "$2"; }
# A key held long enough for a slow frame to see it.
press() {
    on "$1" xdotool windowfocus --sync "${window[$1]}" 2>/dev/null
    on "$1" xdotool keydown "$2"
    sleep 0.4
    on "$1" xdotool keyup "$2"
}
# Presses the key $2 in game $1 until a new line matching $3 shows in the file $4, at most
# five times: a loaded machine may lose a key in a slow frame.
press_until() {
    local side="$1" key="$2" pattern="$3" file="$4" before
    before="$(count "$pattern" "$file")"
    for _ in 1 2 3 4 5; do
        press "$side" "$key"
        for _ in $(seq 1 300); do
            [ "$(count "$pattern" "$file")" -gt "$before" ] && return 0
            sleep 0.1
        done
    done
    return 1
}
# -quality 11 writes a picture quickly with its rows unfiltered, which the probes read at once.
shot() { on "$1" import -window root -depth 8 -quality 11 "png24:$scratch/$2.png" || fail "no picture $2"; }

for side in a b; do
    game_line "$side" '^ANIMATION_STATE player=' 2400 || fail "game $side never showed its player"
    id[$side]="$(sed -n 's/^LOCAL_PLAYER id=//p' "$scratch/$side/stdout" | tail -n 1)"
    window[$side]="$(on "$side" xdotool search --name "^${title}\$" | head -n 1)"
    [ -n "${window[$side]}" ] || fail "no window of game $side"
done
[ "$failures" -eq 0 ] || { cat "$scratch/devserver" "$scratch"/*/stderr; exit "$failures"; }
[ "${id[a]}" != "${id[b]}" ] || fail "both games are player ${id[a]}"
# Each draws the other, animated.
game_line a "^ANIMATION_STATE player=${id[b]} " 1200 || fail "game a never drew player ${id[b]}"
game_line b "^ANIMATION_STATE player=${id[a]} " 1200 || fail "game b never drew player ${id[a]}"

# One city game round with both, played first, while both stand at the spawn: a show, which
# the games panel joins from anywhere (P opens it, J joins). The round the devserver was asked
# for is one, and every third after it.
round=""
for _ in $(seq 1 6000); do
    latest="$(grep '^GAMES_PHASE ' "$scratch/devserver" | tail -n 1)"
    if [[ "$latest" =~ ^GAMES_PHASE\ round=round-([0-9]+)\ phase=[12]\  ]] &&
        [ $(((BASH_REMATCH[1] - 1) % 3)) -eq 0 ]; then
        round="round-${BASH_REMATCH[1]}"
        break
    fi
    sleep 0.1
done
[ -n "$round" ] || fail "no show round took players"
for side in a b; do
    [ -n "$round" ] || break
    press_until "$side" p '^INPUT_STATE reason=Games panel open' "$scratch/$side/stdout" ||
        fail "P opened no games panel in game $side"
    press_until "$side" j 'accepted=true code=ENROLLED' "$scratch/devserver" ||
        fail "game $side did not join: $(grep GAMES_REPLY "$scratch/devserver")"
done
if [ "$failures" -eq 0 ]; then
    server_line 3000 "^GAMES_PHASE round=$round phase=4 " || fail "the round never started"
    sleep 8
    shot a round_a
    shot b round_b
    # Both pictures taken, the devserver plays the rest of the round at once, the players
    # standing as they stand now.
    kill -USR1 "$server"
    for side in a b; do
        server_line 3000 "^GAMES_REWARD round=$round player=${id[$side]} " ||
            fail "player ${id[$side]} was not paid for the round"
    done
    # Back in the street, side by side, once the round is over.
    server_line 600 "^GAMES_PHASE round=$round phase=0 " || fail "the round did not end"
fi
[ "$failures" -eq 0 ] || { cat "$scratch/devserver" "$scratch"/*/stdout; exit "$failures"; }

# A line typed in game a: Enter opens the chat, which game a says as its controls pause for the
# typing, Enter sends it. Game a's own copy of the line comes back with its length, and game b
# hears that line from player a.
typing='^INPUT_STATE reason=Close dialogue to move again '
said=0
for _ in 1 2 3; do
    opened="$(count "$typing" "$scratch/a/stdout")"
    press a Return
    for _ in $(seq 1 600); do
        [ "$(count "$typing" "$scratch/a/stdout")" -gt "$opened" ] && break
        sleep 0.1
    done
    on a xdotool type --delay 300 "hello there"
    sleep 2
    press a Return
    if game_line a '^CHAT_SAID request=' 300; then
        said=1
        break
    fi
    press a Escape
done
[ "$said" -eq 1 ] || fail "game a sent no line"
game_line a "^CHAT_HEARD speaker=${id[a]} " 600 || fail "game a's line did not come back"
heard="$(grep "^CHAT_HEARD speaker=${id[a]} " "$scratch/a/stdout" | tail -n 1)"
game_line b "^CHAT_HEARD speaker=${id[a]} name=.* chars=${heard##* chars=}\$" 600 ||
    fail "game b did not hear it: $(grep CHAT_HEARD "$scratch/b/stdout")"

# Y near the other player asks it into a crew; its own Y asked back is the answer.
press_until a y "^CREW_REQUEST ask ${id[b]}\$" "$scratch/a/stdout" || fail "game a asked nobody"
sleep 1
press_until b y "^CREW_REQUEST ask ${id[a]}\$" "$scratch/b/stdout" || fail "game b asked nobody"
server_line 300 "^WORLD_CREW player=${id[b]} with=${id[a]}\$" ||
    fail "no crew formed: $(grep -E 'WORLD_CREW|CREW' "$scratch/devserver")"

# Game b walks forward 20 m by its keys, as the devserver reports them; game a sees the other
# walk, then stand where it stopped.
sleep 2
shot a before_walk
keyed="$(count "^PLAYER_KEYED id=${id[b]} " "$scratch/devserver")"
on b xdotool windowfocus --sync "${window[b]}"
on b xdotool keydown w
for _ in $(seq 1 600); do
    [ "$(count "^PLAYER_KEYED id=${id[b]} " "$scratch/devserver")" -ge $((keyed + 10)) ] && break
    sleep 0.1
done
on b xdotool keyup w
game_line a "^ANIMATION_STATE player=${id[b]} state=\\(Walk\\|Run\\) " 600 ||
    fail "game a never drew the other walking: $(grep "player=${id[b]}" "$scratch/a/stdout")"
game_line a "^ANIMATION_STATE player=${id[b]} state=Idle .*" 600
# Game a's picture once it has drawn the other standing farther up the street: the frame that
# reported the stand may not be on the screen yet, so a few pictures are given a second each.
walk_drawn() {
    PYTHONPATH="$support" python3 - "$scratch/before_walk.png" "$scratch/after_walk.png" <<'PY'
import sys
from png_pixels import read_rgb
size, before = read_rgb(sys.argv[1])
_, after = read_rgb(sys.argv[2])
assert size == (1280, 800), size
# The other player has left the spot where both stood and stands farther up the street: the
# picture changes, in a figure's worth of pixels, in the middle of the screen above the player.
changed = [(x, y) for y in range(100, 560, 2) for x in range(320, 960, 2)
           if sum(abs(a - b) for a, b in zip(before[y][3 * x:3 * x + 3],
                                              after[y][3 * x:3 * x + 3])) > 90]
assert len(changed) >= 60, ("the other player did not move on screen", len(changed))
PY
}
drawn=false
for _ in 1 2 3 4 5; do
    shot a after_walk
    walk_drawn 2>"$scratch/walk_verdict" && { drawn=true; break; }
    sleep 1
done
$drawn || fail "the walk was not drawn: $(tail -n 1 "$scratch/walk_verdict")"

for name in before_walk after_walk round_a round_b; do
    cp "$scratch/$name.png" "two_clients_$name.png" 2>/dev/null
done
[ "$failures" -eq 0 ] || cat "$scratch/devserver" "$scratch"/*/stdout "$scratch"/*/stderr
exit "$failures"
