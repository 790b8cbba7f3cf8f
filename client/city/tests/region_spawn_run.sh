#!/usr/bin/env bash
# A new player in the demo regional world, as `KOVALI_DEMO_WORLD=region scripts/run` starts it:
# the player appears at the atlas's spawn in Westside, not at the atlas's corner. The window's
# picture is left as region_spawn.png.
set -u
kovali="$1"
devserver="$2"
demo_region="$3"
source "$(dirname "$0")/../../test_support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"

start_devserver "$devserver" --content "$demo_region" --port 0

# The run ends two seconds after the game has placed the player and the scene around it has
# settled, its picture taken then; 40 s are the bound for a run whose scenes take longer.
timeout 240 "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --smoke-test-seconds 40 --smoke-until-settled --render-quality low \
    --screenshot "$scratch/spawn.png" >"$scratch/stdout" 2>"$scratch/stderr"
# Only the spawn counts here: the smoke run's own checks want every scene around ready, which
# 40 s on the software renderer do not promise (the regional run waits for them).
region="$(grep -m1 '^WORLD_REGION ' "$scratch/stdout")"
[[ "$region" == *' id=westside '*' position=[128.0, 0.8, 128.0]' ]] ||
    fail "not at the atlas's spawn: $region"
cp "$scratch/spawn.png" region_spawn.png 2>/dev/null || fail "no screenshot"
[ "$failures" -eq 0 ] || { tail -20 "$scratch/stdout"; tail -20 "$scratch/stderr"; }
exit "$failures"
