#!/usr/bin/env bash
# Runs the kovali executable and checks its exit codes and where its texts go.
set -u
kovali="$1"
out="$(mktemp -d)"
export TMPDIR="$out"  # what the game writes to the temporary folder goes with it
trap 'rm -rf "$out"' EXIT
failures=0

expect() {
    local code="$1" stream="$2" pattern="$3"
    shift 3
    "$kovali" "$@" >"$out/stdout" 2>"$out/stderr"
    local got=$?
    if [ "$got" -ne "$code" ]; then
        echo "FAIL: kovali $* exited with $got, expected $code"
        cat "$out/stderr"
        failures=$((failures + 1))
    elif [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$out/$stream"; then
        echo "FAIL: kovali $*: no \"$pattern\" on $stream"
        cat "$out/stdout" "$out/stderr"
        failures=$((failures + 1))
    elif [ "$code" -ne 0 ] && [ -s "$out/stdout" ]; then
        echo "FAIL: kovali $* wrote its error to stdout"
        failures=$((failures + 1))
    fi
}

expect 0 stdout "Usage: kovali-client [OPTIONS]" --help
expect 0 stdout "--vehicle-volume" -h
expect 2 stderr "Run with --help for more information." --bogus
expect 2 stderr "--server" --server a --server b
expect 2 stderr "Use a volume between 0 and 1" --vehicle-volume=loud
# Development mode needs the CA beside the executable, which the build folder does not have.
expect 2 stderr "Cannot start Kovali: Development mode requires a trusted CA" --dev-mode

# The game process preloads its clips first: an asset folder without them ends it with 2.
mkdir -p "$out/empty"
"$kovali" --internal-game-process --server http://127.0.0.1:3000 --name "" --assets "$out/empty" \
    >"$out/stdout" 2>"$out/stderr"
code=$?
if [ "$code" -ne 2 ] ||
    ! grep -qx "ASSET_ROOT $out/empty" "$out/stdout" ||
    ! grep -qx "Animation loading failed: animations/Idle2.glb: No such file or directory" "$out/stderr"; then
    echo "FAIL: a game process without clips exited with $code"
    cat "$out/stdout" "$out/stderr"
    failures=$((failures + 1))
fi
exit "$failures"
