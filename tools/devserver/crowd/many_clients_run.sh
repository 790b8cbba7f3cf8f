#!/usr/bin/env bash
# A crowd of headless players on one devserver: they log in, walk and chat for a minute; every
# one keeps its snapshots at the server's rate with none dropped, and the devserver's resident
# memory stays flat. Arguments: the crowd tool, the devserver, the demo city's folder. The
# crowd's size and time may be set by $KOVALI_CROWD_CLIENTS and $KOVALI_CROWD_SECONDS.
set -u
crowd="$1"
devserver="$2"
content="$3"
support="$(dirname "$(find "$(dirname "${BASH_SOURCE[0]}")/../../../client" -name script_checks.sh | head -n 1)")"
source "$support/script_checks.sh"

start_devserver "$devserver" --content "$content" --port 0
server_pid="${background_pids[-1]}"
timeout 300 "$crowd" --origin "$origin" --clients "${KOVALI_CROWD_CLIENTS:-200}" \
    --seconds "${KOVALI_CROWD_SECONDS:-60}" --login-dir "$scratch/logins" \
    --server-pid "$server_pid" >"$scratch/crowd" 2>&1
status=$?
# Every short player, not only the last few: a cut list reads as a block of late comers.
grep -v '^CROWD_MEMORY' "$scratch/crowd"
grep '^CROWD_MEMORY' "$scratch/crowd" | awk 'NR % 10 == 1'
[ "$status" -eq 0 ] || fail "the crowd was not served steadily (exit $status)"
grep -q '^CROWD_DONE .* result=pass$' "$scratch/crowd" || fail "no passing closing line"
kill -0 "$server_pid" 2>/dev/null || fail "the devserver ended during the run"
exit "$failures"
