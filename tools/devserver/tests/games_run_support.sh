# Sourced by the city games runs against a real client: the client's shared script helpers
# (script_checks.sh with its scratch folder and checks, png_pixels.py on $support), wherever its
# tests keep them, a private data folder, silent audio, and the folder the screenshots go to
# ($KOVALI_KEEP_SHOTS keeps them).
support="$(dirname "$(find "$(dirname "${BASH_SOURCE[0]}")/../../../client" -name script_checks.sh | head -n 1)")"
source "$support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
# The texts the picture probes draw to compare are kept for the run's later probes.
export KOVALI_PROBE_TEXTS="$scratch"
shots="${KOVALI_KEEP_SHOTS:-$scratch}"
mkdir -p "$shots"

# The helpers below follow the game started as $game, its window $window and the logs in
# $scratch. A picture of the window, at eight bits in RGB whatever it holds, as the probes read;
# -quality 11 writes it quickly with its rows unfiltered, which the probes read at once.
shot() { import -window root -depth 8 -quality 11 "png24:$shots/$1.png" || fail "no screenshot $1"; }
server_line() { await_line "$game" "$1" "$2" "$scratch/devserver"; }
game_line() { await_line "$game" "$1" "$2" "$scratch/stdout"; }
count() { grep -c -- "$1" "$2"; }
# Presses P until the game reports the games panel open once more than $1 times: the window may
# not have the focus yet.
open_panel() {
    for _ in 1 2 3 4 5 6; do
        xdotool windowfocus --sync "$window" && xdotool key p
        for _ in $(seq 1 300); do
            [ "$(count '^INPUT_STATE reason=Games panel open' "$scratch/stdout")" -gt "$1" ] &&
                return 0
            sleep 0.1
        done
    done
    return 1
}
# Whether the game last reported the games panel open.
panel_open() {
    grep '^INPUT_STATE reason=' "$scratch/stdout" | tail -n 1 | grep -q '^INPUT_STATE reason=Games panel open'
}
# Presses Esc until the game no longer reports the games panel open.
close_panel() {
    for _ in 1 2 3 4 5 6; do
        panel_open || return 0
        xdotool windowfocus --sync "$window" && xdotool key Escape
        for _ in $(seq 1 300); do
            panel_open || return 0
            sleep 0.1
        done
    done
    return 1
}
# Presses J until the devserver has enrolled the player.
join_round() {
    for _ in 1 2 3 4 5; do
        xdotool windowfocus --sync "$window" && xdotool key j
        server_line 300 '^GAMES_REPLY request=games-.* accepted=true code=ENROLLED' && return 0
    done
    fail "the join was not accepted: $(grep GAMES_REPLY "$scratch/devserver")"
    return 1
}
# Takes the picture $1 until the run's own probe `looks_right $1 ARGS...` passes on it (ARGS: the
# arguments after the second), for up to $2 tries two seconds apart: the game may draw a frame
# only every few seconds on a loaded machine.
shoot_until() {
    local verdict=""
    for _ in $(seq 1 "$2"); do
        shot "$1"
        verdict="$(looks_right "$1" "${@:3}")" && return 0
        sleep 2
    done
    fail "$1: $verdict"
}
