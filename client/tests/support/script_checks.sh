# Sourced by the client's script tests: a scratch folder, the background processes to stop on
# exit (add their pids to background_pids), and fail(), which counts the failed checks that the
# script's exit code reports.
scratch="$(mktemp -d)"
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
