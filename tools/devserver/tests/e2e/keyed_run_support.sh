# Sourced by the devserver's end-to-end runs that move the player by its own keys, after
# script_checks.sh, with the devserver's output in $scratch/devserver, and $kovali,
# $cursor_probe, $helpers (the game's script helpers) and $run (the name the run's pictures
# start with) set. The devserver reports the player's place every 2 m the keys walk it
# (PLAYER_KEYED) and where the keys stop it (PLAYER_STOPPED); the camera looks along -z, so W
# walks along -z, S along +z, A along -x and D along +x.
export LOCALAPPDATA="$scratch/local"
# The texts the picture probes draw to compare are kept for the run's later probes.
export KOVALI_PROBE_TEXTS="$scratch"
title="Kovali | Multiplayer city"

# Takes the picture $1 of the screen, kept in $KOVALI_TEST_SCREENSHOTS where that is set; -quality
# 11 writes it quickly with its rows unfiltered, which the probes read at once.
shot() {
    import -window root -depth 8 -quality 11 "png24:$scratch/$run-$1.png" || fail "no picture at step $1"
    [ -n "${KOVALI_TEST_SCREENSHOTS:-}" ] && cp "$scratch/$run-$1.png" "$KOVALI_TEST_SCREENSHOTS/"
}
# Runs the probe $1 of hud_probes.py on picture $2 with the probe's further arguments.
looks() {
    local probe="$1" picture="$2"
    shift 2
    KOVALI_SCRIPT_SUPPORT="$helpers" python3 "$(dirname "${BASH_SOURCE[0]}")/hud_probes.py" "$probe" \
        "$scratch/$run-$picture.png" "$@"
}
# Takes picture $1 about every second, 120 times at most, until the probe that follows passes
# on it: the game may draw a frame only every few seconds on a loaded machine.
shoot_until() {
    local name="$1"
    shift
    for _ in $(seq 1 120); do
        shot "$name"
        looks "$1" "$name" "${@:2}" >"$scratch/verdict" && return 0
        kill -0 "$game" 2>/dev/null || break
        sleep 1
    done
    cat "$scratch/verdict"
    return 1
}
server_line() { await_line "$game" "$1" "$2" "$scratch/devserver"; }
game_line() { await_line "$game" "$1" "$2" "$scratch/stdout"; }
# Stops the game and ends the run with its failures, showing the logs of a failed one.
end_run() {
    if kill -0 "$game" 2>/dev/null; then
        kill "$game"
        wait "$game" 2>/dev/null
    fi
    [ "$failures" -eq 0 ] || tail -n 60 "$scratch/stdout" "$scratch/stderr" "$scratch/devserver"
    exit "$failures"
}
# The number of lines of the devserver's so far, and whether one after the first $1 matches $2,
# waiting up to $3 tenths of a second.
lines_now() { wc -l <"$scratch/devserver"; }
line_after() {
    local from="$1" pattern="$2" tenths="$3"
    for _ in $(seq 1 "$tenths"); do
        tail -n +"$((from + 1))" "$scratch/devserver" | grep -q -- "$pattern" && return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# Starts the game against the devserver at $origin at low render quality (a software renderer
# draws those frames sooner), waits for the local player and gives the window the focus.
start_keyed_game() {
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
        --render-quality low >"$scratch/stdout" 2>"$scratch/stderr" &
    game=$!
    background_pids+=("$game")
    game_line 900 '^ANIMATION_STATE player=1 ' ||
        { fail "the local player never appeared: $(tail -n 5 "$scratch/stderr")"; end_run; }
    focus_game
}

# Gives the game window the focus as a click into the game does, and waits for the game's
# controls: without a window manager the new window already has the focus, and the game reports
# its controls only when that changes. So the focus goes away first and the game says it paused,
# then it comes back: a drop and a return before the game draws its next frame would reach it as
# no change at all. Sets `window`.
focus_game() {
    window="$(xdotool search --name "^${title}\$" | head -n 1)"
    [ -n "$window" ] || { fail "no game window"; exit "$failures"; }
    "$cursor_probe" --drop-focus >/dev/null
    await_line "$game" 1800 '^INPUT_STATE reason=Click the game window to restore focus ' \
        "$scratch/stdout" ||
        { fail "no pause without focus: $(grep INPUT_STATE "$scratch/stdout")"; exit "$failures"; }
    xdotool windowfocus --sync "$window"
    await_line "$game" 1800 '^INPUT_STATE reason=city controls ready ' "$scratch/stdout" ||
        { fail "controls not ready: $(grep INPUT_STATE "$scratch/stdout" | tail -n 2)"; exit "$failures"; }
    sleep 2  # the avatars and the street in view
}

# The player's last place the devserver reported, as "x z"; the spawn before any.
player_at() {
    local at
    at="$(sed -n 's/^PLAYER_\(KEYED\|STOPPED\) id=1 .*x=\([-0-9.]*\) z=\([-0-9.]*\)$/\2 \3/p' \
        "$scratch/devserver" | tail -n 1)"
    echo "${at:-0 0}"
}

# Whether the awk condition $1 holds.
holds() { awk "BEGIN { exit !($1) }"; }

# Walks the player along one axis ($1: x or z) to $2, within $3 metres, by its keys: the key is
# held until the devserver reports the player within a metre and a half of the place (or, for a
# short way, for the time the way takes at a walk of 4 m/s from when the devserver first has the
# key: it runs with --log-input), then let go, and the place the player stopped at is read. On a
# long way Shift is held with the key, for a run at 8 m/s, until 6 m are left. A few goes make up
# for a way overshot or cut short.
walk_axis() {
    local axis="$1" target="$2" within="$3" x z left key lines stops run
    for _ in $(seq 1 8); do
        read -r x z <<<"$(player_at)"
        left="$(awk "BEGIN { print $target - ${!axis} }")"
        holds "$left <= $within && -($left) <= $within" && return 0
        if [ "$axis" = x ]; then
            key=a && holds "$left > 0" && key=d
        else
            key=w && holds "$left > 0" && key=s
        fi
        lines="$(wc -l <"$scratch/devserver")"
        stops="$(grep -c '^PLAYER_STOPPED id=1 ' "$scratch/devserver")"
        run=false
        holds "$left > 8 || -($left) > 8" && run=true
        xdotool windowfocus --sync "$window" && { ! $run || xdotool keydown shift; } &&
            xdotool keydown "$key"
        if holds "$left > 2.5 || -($left) > 2.5"; then
            # Each report of the way so far says how much of it is left.
            for _ in $(seq 1 1800); do
                read -r x z <<<"$(tail -n +"$((lines + 1))" "$scratch/devserver" |
                    sed -n 's/^PLAYER_KEYED id=1 .*x=\([-0-9.]*\) z=\([-0-9.]*\)$/\1 \2/p' |
                    tail -n 1)"
                [ -n "$z" ] && holds "($target - ${!axis}) * ($left > 0 ? 1 : -1) < 1.5" && break
                if $run && [ -n "$z" ] && holds "($target - ${!axis}) * ($left > 0 ? 1 : -1) < 6"
                then
                    xdotool keyup shift
                    run=false
                fi
                kill -0 "$game" 2>/dev/null || break
                sleep 0.1
            done
        else
            line_after "$lines" '^INPUT move_' 300
            sleep "$(awk "BEGIN { print (($left) > 0 ? ($left) : -($left)) / 4 }")"
        fi
        xdotool keyup "$key"
        ! $run || xdotool keyup shift
        # The player stops once the devserver has the game's input without the key.
        for _ in $(seq 1 300); do
            [ "$(grep -c '^PLAYER_STOPPED id=1 ' "$scratch/devserver")" -gt "$stops" ] && break
            sleep 0.1
        done
    done
    read -r x z <<<"$(player_at)"
    echo "walked along $axis to $x $z, not within $within m of $target"
    return 1
}

# Walks the player to x $1, z $2 by its keys, along x first, then along z, within $3 metres on
# each.
walk_to() {
    walk_axis x "$1" "$3" && walk_axis z "$2" "$3"
}
