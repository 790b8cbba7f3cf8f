#!/usr/bin/env bash
# Runs the kovali executable as launcher and as game process and checks the crash path end to
# end: exit codes, the console block, report.json and client.log, the run folder's clean-up.
set -u
kovali="$1"
source "$(dirname "$0")/../../test_support/script_checks.sh"

# No window can open: the launcher must say so and still end with 70, never wait for a user.
export SDL_VIDEODRIVER=kovali-test-no-video
export LOCALAPPDATA="$scratch/local"
reports="$LOCALAPPDATA/Kovali/crash-reports"

# A game process that ends with an error status (here: no window can open) is no clean end:
# exit 70 with the console block, and the run folder keeps the report.
"$kovali" --server http://127.0.0.1:1 >"$scratch/out" 2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "run without a window exited with $code"
grep -q "^KOVALI_ERROR GAME_PROCESS_EXITED: " "$scratch/err" ||
    fail "no GAME_PROCESS_EXITED block: $(cat "$scratch/err")"
rm -rf "$reports"

# A fatal error in the game process, with secrets on the command line.
"$kovali" --server http://127.0.0.1:1 --test-process-panic --session sess-SECRET-1 \
    --access-code code-SECRET-2 >"$scratch/out" 2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "panic run exited with $code"
grep -q "^KOVALI_ERROR GAME_PANIC: The game encountered an unexpected software error.$" "$scratch/err" ||
    fail "no console block: $(cat "$scratch/err")"
grep -q "^Cannot open error window: .*\. See the terminal diagnostics above\.$" "$scratch/err" ||
    fail "no window error line"
grep -q "^thread '.*' panicked at .*main.cpp" "$scratch/err" &&
    grep -q "^Diagnostic test: background-thread panic$" "$scratch/err" ||
    fail "the game's own output was not mirrored"
report="$(ls "$reports"/*/report.json 2>/dev/null | head -1)"
if [ -z "$report" ]; then
    fail "no report.json"
else
    grep -q "^Error report: $report$" "$scratch/err" || fail "no Error report line"
    grep -q '^{"schema_version":1,"kind":"Panic","details":"panicked at ' "$report" ||
        fail "report: $(cat "$report")"
    log="$(dirname "$report")/client.log"
    grep -q "Diagnostic test: background-thread panic" "$log" || fail "client.log lacks the panic"
    if grep -rq "SECRET" "$(dirname "$report")"; then fail "a secret reached the run folder"; fi
    [ "$(stat -c %a "$report")" = 600 ] || fail "report.json is readable by others"
fi

# The game process alone: the report goes to KOVALI_CRASH_REPORT, first error wins.
KOVALI_CRASH_REPORT="$scratch/alone.json" "$kovali" --server http://127.0.0.1:1 \
    --internal-game-process --test-process-panic >/dev/null 2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "game process panic exited with $code"
grep -q '"kind":"Panic"' "$scratch/alone.json" || fail "game process wrote no report"
KOVALI_CRASH_REPORT="$scratch/missing/alone.json" "$kovali" --server http://127.0.0.1:1 \
    --internal-game-process --test-process-panic >/dev/null 2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "panic with an unwritable report exited with $code"
grep -q "^Cannot record fatal error: " "$scratch/err" || fail "no 'Cannot record fatal error' line"

# Without LOCALAPPDATA the run folder goes to the user's data folder.
env -u LOCALAPPDATA XDG_DATA_HOME="$scratch/xdg" "$kovali" --server http://127.0.0.1:1 \
    --test-process-panic >/dev/null 2>&1
ls "$scratch"/xdg/Kovali/crash-reports/*/report.json >/dev/null 2>&1 ||
    fail "no report under XDG_DATA_HOME"

exit "$failures"
