# Sourced by the devserver's end-to-end scripts after script_checks.sh. `shots` takes the whole
# screen as 8-bit RGB every two seconds while the process $1 runs, numbered in order under
# $scratch/shot_NNN.png: a software-rendered frame can take seconds on a loaded machine, so what
# the player saw is judged over the series rather than at fixed moments. -quality 11 writes each
# quickly with its rows unfiltered, which the probes read at once.
shots() {
    local i=0
    while kill -0 "$1" 2>/dev/null; do
        import -window root -depth 8 -quality 11 "PNG24:$scratch/shot_$(printf %03d "$i").png" 2>/dev/null
        i=$((i + 1))
        sleep 2
    done
}
start_shots() {
    shots "$1" &
    background_pids+=("$!")
}
# Copies the named shots of the series to the working folder as PREFIX_NNN.png, for a person
# to look at.
keep_shots() {
    local prefix="$1" name
    shift
    for name in "$@"; do
        cp "$scratch/$name" "${prefix}_${name#shot_}" 2>/dev/null
    done
}
# Copies the whole series, for a run whose pictures failed their checks.
keep_series() {
    local path
    for path in "$scratch"/shot_*.png; do
        [ -e "$path" ] && cp "$path" "${1}_${path##*/shot_}"
    done
}
# Sets `window` to the game window ($title) once the game $1 shows the player (its first
# ANIMATION_STATE line); it stays empty when the game ends or two minutes pass first (a loaded
# machine starts the game slowly).
await_game_window() {
    window=""
    for _ in $(seq 1 1200); do
        if grep -q '^ANIMATION_STATE player=' "$scratch/stdout"; then
            window="$(xdotool search --name "^${title}\$" | head -n 1)"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
}
# Takes a picture of the screen every second while the game $game runs, for up to $1 tenths of
# a second, until the test $2 passes on it: a Python expression of series_probes.py's probes
# (p) on its rows. The helpers' folder is $support.
await_picture() {
    local tenths="$1" test="$2"
    for _ in $(seq 1 $(((tenths + 9) / 10))); do
        import -window root -depth 8 -quality 11 "PNG24:$scratch/now.png" 2>/dev/null &&
            PYTHONPATH="$support:$(dirname "${BASH_SOURCE[0]}")" python3 -c \
                "import sys, series_probes as p, png_pixels as q
rows = q.read_rgb(sys.argv[1])[1]
sys.exit(0 if $test else 1)" "$scratch/now.png" &&
            return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 1
    done
    return 1
}
# Waits until the series has one shot more than now (up to 30 s), so that what the screen shows
# now is in the series.
await_next_shot() {
    local taken
    taken="$(ls "$scratch"/shot_*.png 2>/dev/null | wc -l)"
    for _ in $(seq 1 300); do
        [ "$(ls "$scratch"/shot_*.png 2>/dev/null | wc -l)" -gt "$taken" ] && return 0
        sleep 0.1
    done
    return 1
}
