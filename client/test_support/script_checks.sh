# Sourced by the client's script tests: a scratch folder (the programs' temporary folder too),
# the background processes to stop on exit (add their pids to background_pids), and fail(),
# which counts the failed checks that the script's exit code reports.
scratch="$(mktemp -d)"
# What the script's programs write to the temporary folder goes into the scratch folder, and
# with it at the end.
export TMPDIR="$scratch"
background_pids=()
stop_and_clean() {
    local pid
    for pid in "${background_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$scratch"
}
trap stop_and_clean EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Starts the devserver: the command and its arguments, with its output in $scratch/devserver and
# the process stopped on exit. Sets origin once it reports ready; a devserver that exits or stays
# silent for 20 s fails the script at once.
start_devserver() {
    "$@" >"$scratch/devserver" 2>&1 &
    local pid=$!
    background_pids+=("$pid")
    origin=""
    for _ in $(seq 1 200); do
        origin="$(sed -n 's/^DEVSERVER_READY origin=//p' "$scratch/devserver")"
        [ -n "$origin" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the devserver did not start: $(cat "$scratch/devserver")"
    exit "$failures"
}
# Runs the game (its path first) against the devserver at $origin for three seconds with the
# named panel open, saving the window's picture to $scratch/shot.png, and to $KOVALI_KEEP_SHOT
# where that is set; its output goes to $scratch/stdout and $scratch/stderr.
panel_shot() {
    timeout 120 "$1" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
        --smoke-test-seconds 3 --smoke-panel "$2" --screenshot "$scratch/shot.png" \
        >"$scratch/stdout" 2>"$scratch/stderr"
    grep -q '^SCREENSHOT_SMOKE requested=true saved=true timed_out=false$' "$scratch/stdout" ||
        fail "screenshot not saved: $(grep SCREENSHOT_SMOKE "$scratch/stdout")"
    [ -z "${KOVALI_KEEP_SHOT:-}" ] || cp "$scratch/shot.png" "$KOVALI_KEEP_SHOT"
}
# Waits up to $2 tenths of a second for a line matching the pattern $3 in the file $4 while the
# process $1 runs; returns 1 once it has ended or the time is up.
await_line() {
    local pid="$1" tenths="$2" pattern="$3" file="$4"
    for _ in $(seq 1 "$tenths"); do
        grep -q -- "$pattern" "$file" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# Starts an X server of the script's own (1280 x 800, 24-bit) and points DISPLAY at it; one that
# does not come up fails the script at once.
own_display() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    background_pids+=("$!")
    for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
    [ -s "$scratch/display" ] || { fail "no display"; exit "$failures"; }
    export DISPLAY=":$(cat "$scratch/display")"
}
# Starts the game (its path first) against the devserver at $origin as a smoke run of $2
# seconds, with any further arguments passed on to it, its output in $scratch/stdout and
# $scratch/stderr; sets game to its pid and window to
# its window's id once that exists (within five minutes while the game runs: a loaded machine,
# where the longest runs all start at once, starts it slowly; else the script fails at once).
start_game_window() {
    "$1" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
        --smoke-test-seconds "$2" "${@:3}" >"$scratch/stdout" 2>"$scratch/stderr" &
    game=$!
    background_pids+=("$game")
    await_window "$game" && return 0
    fail "the game window never opened: $(tail -3 "$scratch/stderr")"
    exit "$failures"
}
# Sets window to the id of the game's window once it exists, within five minutes while the game
# (pid $1) runs; returns 1, window empty, when it never does.
await_window() {
    window=""
    local until=$((SECONDS + 300))
    while [ "$SECONDS" -lt "$until" ]; do
        window="$(xdotool search --name '^Kovali | Multiplayer city$' 2>/dev/null | head -n 1)"
        [ -n "$window" ] && return 0
        kill -0 "$1" 2>/dev/null || break
        sleep 0.02
    done
    window=""
    return 1
}
# A game started with `--smoke-end-file "$scratch/end_NAME"` ends its smoke run two seconds
# after end_game NAME, its screenshot taken then: a script says so once it has seen what it
# judges, and the run's length stays only the bound on a game that never shows it.
end_game() {
    touch "$scratch/end_$1"
}
# Types the key $1 into the game's window ($window), held long enough for a frame of the
# software renderer to see it.
key() {
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool keydown "$1"
    sleep 0.4
    xdotool keyup "$1"
}
# Prints the mean brightness (0..1) of the picture $1.
picture_mean() {
    convert "$1" -format "%[fx:mean]" info:
}
# Sizes the window $1 to $2 x $3 pixels and waits until it reads that size, for ten seconds at
# most (returns 1 then). A window found the moment it exists may still be given its own size by
# the game after a first resize, which then never arrives: the size is asked for again until it
# holds.
resize_window() {
    local window="$1" width="$2" height="$3"
    for _ in $(seq 1 50); do
        xdotool windowsize "$window" "$width" "$height" 2>/dev/null
        sleep 0.2
        [ "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null |
            grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')" = "WIDTH=$width HEIGHT=$height " ] &&
            return 0
    done
    return 1
}
# Takes the window's picture of the game ($kovali) against the devserver ($devserver) serving
# $demo_city at the hour $2 into $scratch/shot_$1.png once the game has said the streamed city
# settled (within four minutes) and then the picture has too: the exposure still eases for a
# while, so the window is taken every half second or so until a picture differs by under 0.4 %
# in mean brightness from the one taken two seconds before it (a minute at most). The city
# streams in a few scenes a frame, so it does so with the window shrunk to 320x200, whose frames
# the software renderer draws quickly, and the window gets its own size back once the city has
# settled. Further arguments go to the game. Returns 1, failing, when the window never opens or
# the city never settles.
settled_city_shot() {
    local name="$1" hour="$2"
    start_devserver "$devserver" --content "$demo_city" --port 0 --hour "$hour" --day-length 86400
    local server="${background_pids[-1]}"
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins_$name" \
        "${@:3}" >"$scratch/stdout_$name" 2>"$scratch/stderr_$name" &
    local game=$!
    background_pids+=("$game")
    local window
    if ! await_window "$game"; then
        fail "$name: the game window never opened: $(tail -n 5 "$scratch/stderr_$name")"
        return 1
    fi
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    resize_window "$window" 320 200 || fail "$name: the window did not shrink to 320x200"
    if ! await_line "$game" 2400 '^CITY_SETTLED ' "$scratch/stdout_$name"; then
        fail "$name: the city never settled: $(tail -n 5 "$scratch/stderr_$name")"
        return 1
    fi
    if ! resize_window "$window" "$WIDTH" "$HEIGHT"; then
        fail "$name: the window did not get its ${WIDTH}x$HEIGHT back"
        return 1
    fi
    # The pictures' times (in microseconds) and mean brightnesses, each new one judged against
    # the latest taken two seconds or more before it.
    local shot="$scratch/shot_$name.png" times=() means=() i=0 j until=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$until" ]; do
        import -window "$window" -depth 8 "PNG24:$shot"
        times[i]="${EPOCHREALTIME/./}"
        means[i]="$(picture_mean "$shot")"
        for ((j = i - 1; j >= 0; j--)); do
            [ $((times[i] - times[j])) -ge 2000000 ] && break
        done
        [ "$j" -ge 0 ] && awk -v a="${means[j]}" -v b="${means[i]}" \
            'BEGIN { exit (a - b < 0.004 && b - a < 0.004) ? 0 : 1 }' && break
        i=$((i + 1))
        sleep 0.5
    done
    kill "$game" "$server" 2>/dev/null
    wait "$game" "$server" 2>/dev/null
}
