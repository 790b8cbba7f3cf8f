#!/usr/bin/env bash
# The chat against the devserver in the real game process: the diagnostic greeting goes out as
# a typed line, comes back as a row and is answered by the walker, whose spoken reply plays to
# its end through SDL's dummy audio driver; the diagnostic voice clip (a 16 kHz WAV file) is
# sent; the smoke summary counts all of it. The screenshot shows the chat rows; a copy is left in
# the working folder as chat_smoke.png.
set -u
kovali="$1"
devserver="$2"
demo_city="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy

# One second of a 440 Hz tone, 16 kHz mono 16-bit, with its 44-byte header.
python3 - "$scratch/clip.wav" <<'PY'
import math, struct, sys
n = 16000
data = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 16000)))
                for i in range(n))
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
    "<IHHIIHH", 16, 1, 1, 16000, 32000, 2, 16) + b"data" + struct.pack("<I", len(data))
open(sys.argv[1], "wb").write(header + data)
PY

start_devserver "$devserver" --content "$demo_city" --port 0

timeout 120 "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 17 --smoke-npc --smoke-voice-clip "$scratch/clip.wav" \
    --screenshot "$scratch/shot.png" >"$scratch/stdout" 2>"$scratch/stderr"
code=$?
[ "$code" -eq 0 ] || fail "chat smoke run exited with $code: $(tail -5 "$scratch/stderr")"
said="$(grep '^CHAT_SAID ' "$scratch/stdout")"
[[ "$said" =~ ^CHAT_SAID\ request=chat-[0-9]+-[0-9]+\ target=[0-9]+\ flags=0$ ]] ||
    fail "the greeting was not sent: $said"
grep -q '^CHAT_HEARD speaker=1 name=Player chars=30$' "$scratch/stdout" ||
    fail "the greeting did not come back: $(grep CHAT_HEARD "$scratch/stdout")"
grep -q '^CHAT_HEARD speaker=2 name=Walker chars=' "$scratch/stdout" || fail "no reply heard"
grep -q '^CHAT_VOICE speaker=2 chunk=0 samples=9600$' "$scratch/stdout" || fail "chunk 0 not fed"
grep -q '^CHAT_VOICE speaker=2 chunk=1 samples=9600$' "$scratch/stdout" || fail "chunk 1 not fed"
grep -q '^CHAT_VOICE_STARTED speaker=2$' "$scratch/stdout" || fail "the voice did not start"
grep -q '^CHAT_VOICE_DONE speaker=2 chunks=2 played=true$' "$scratch/stdout" ||
    fail "the voice did not play out: $(grep CHAT_VOICE "$scratch/stdout")"
clip="$(grep '^MIC_CLIP ' "$scratch/stdout")"
[[ "$clip" =~ ^MIC_CLIP\ ms=1000\ bytes=32044\ request=voice-[0-9]+-[0-9]+\ target=[0-9]+\ flags=0\ source=file$ ]] ||
    fail "the voice clip was not sent: $clip"
counters="$(grep '^CHAT_SMOKE ' "$scratch/stdout")"
[ "$counters" = "CHAT_SMOKE said=2 replies=1 voices_started=1 voices_done=1" ] ||
    fail "chat counters: $counters"
PYTHONPATH="$(dirname "$0")/../../test_support" python3 - "$scratch/shot.png" <<'PY' || fail "screenshot check failed"
import sys
from png_pixels import pixel, read_rgb
size, rows = read_rgb(sys.argv[1])
assert size == (1280, 800), size
# The log rows sit in the lower left: their dark fill at the panel's left edge, violet over a
# dark scene and greyer over the lit street the camera now shows behind the player.
dark = [y for y in range(500, 760) if sum(pixel(rows, 20, y)) < 300]
# At least the row of the clip's line, which has arrived long before the shot.
assert len(dark) >= 18, ("no chat rows", len(dark))
PY
cp "$scratch/shot.png" chat_smoke.png 2>/dev/null
[ "$failures" -eq 0 ] || cat "$scratch/stdout" "$scratch/stderr"
exit "$failures"
