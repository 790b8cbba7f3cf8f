#!/usr/bin/env bash
# The game process with a file where its private avatar cache folder must be: a fatal error,
# exit code 70, reported in KOVALI_CRASH_REPORT and on standard error, before the window opens
# and before the network thread reaches the server.
set -u
kovali="$1"
source "$(dirname "$0")/../../test_support/script_checks.sh"

# No video driver: had the window plugin been added, its failure would be logged under an "engine::" target.
export SDL_VIDEODRIVER=kovali-test-no-video
export LOCALAPPDATA="$scratch/local"
mkdir -p "$LOCALAPPDATA"
echo "not a folder" >"$LOCALAPPDATA/kovali"

# A server that notes every connection it accepts, with the first bytes it received.
python3 -u -c '
import socket
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
print(server.getsockname()[1])
while True:
    connection, _ = server.accept()
    connection.settimeout(5)
    try:
        first = connection.recv(64)
    except OSError:
        first = b""
    print("CONNECTED", repr(first))
    connection.close()
' >"$scratch/listener" &
background_pids+=($!)
port=""
for _ in $(seq 1 100); do
    port="$(head -1 "$scratch/listener")"
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { fail "the listener did not start"; exit "$failures"; }

KOVALI_CRASH_REPORT="$scratch/report.json" "$kovali" --internal-game-process \
    --server "http://127.0.0.1:$port" >"$scratch/out" 2>"$scratch/err"
code=$?
[ "$code" -eq 70 ] || fail "exited with $code: $(cat "$scratch/err")"
# The preload ran; the failure is the cache folder's.
grep -q "^ASSET_ROOT " "$scratch/out" || fail "no ASSET_ROOT line"
grep -q "^Cannot create private avatar cache: ." "$scratch/err" ||
    fail "no fatal message on stderr: $(cat "$scratch/err")"
grep -qF '"kind":"Panic","details":"panicked at ' "$scratch/report.json" &&
    grep -qF 'Cannot create private avatar cache: ' "$scratch/report.json" ||
    fail "report: $(cat "$scratch/report.json" 2>/dev/null)"
if grep -q " engine::[a-z_]*: " "$scratch/err"; then fail "the engine started: $(cat "$scratch/err")"; fi
# A last connection of our own: the listener accepts in arrival order, so once it has noted
# ours, any connection of the game's has been noted before it.
(exec 3<>"/dev/tcp/127.0.0.1/$port" && printf 'probe' >&3) 2>/dev/null ||
    fail "cannot reach the listener"
for _ in $(seq 1 100); do
    grep -q "CONNECTED b'probe'" "$scratch/listener" && break
    sleep 0.1
done
grep -q "CONNECTED b'probe'" "$scratch/listener" || fail "the listener never saw the probe"
[ "$(grep -c CONNECTED "$scratch/listener")" -eq 1 ] ||
    fail "the network thread reached the server: $(cat "$scratch/listener")"
[ -d "$LOCALAPPDATA/kovali" ] && fail "the file in the way was replaced"

exit "$failures"
