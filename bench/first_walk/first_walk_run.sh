#!/usr/bin/env bash
# The first walk of a first launch: the game against the devserver's demo city with Mesa's
# shader cache off (every shader compiled anew, as on a new machine), W held for 20 s from the
# moment the player is first shown. Prints the frames of those 20 s (the one under way at their
# end among them): the steady frame (the median), the longest, and how many took more than
# 300 ms beyond the steady one, with the machine's load, and the game's shader warm-up lines:
# what was compiled before the player showed and what the walk's frames still compiled; with the
# driver's compile log beside the frame times (libkovali_driver_compiles.so next to the
# frame-time library), the shader variants the software rasteriser compiled in the walk, those
# of a shader compiled before the player showed marked with a star (a state new to it, or a
# variant of it compiled once more).
# Run on a display of its own:
#   testing/own_display.sh bench/first_walk/first_walk_run.sh build/client/kovali \
#       build/tools/devserver/devserver build/demo-city build/bench/first_walk/libkovali_swap_times.so
set -u
source "$(dirname "$0")/../../client/test_support/script_checks.sh"
kovali="$1"
devserver="$2"
demo_city="$3"
swap_times="$4"
hour="${5:-12}"
export LOCALAPPDATA="$scratch/local"

start_devserver "$devserver" --content "$demo_city" --port 0 --hour "$hour" --day-length 86400
preload="$swap_times"
compiles="$(dirname "$swap_times")/libkovali_driver_compiles.so"
[ -f "$compiles" ] && preload="$preload:$compiles"
MESA_SHADER_CACHE_DISABLE=true KOVALI_SWAP_LOG="$scratch/swaps" LD_PRELOAD="$preload" \
    KOVALI_COMPILE_LOG="$scratch/compiles" \
    "$kovali" --internal-game-process --server "$origin" --login-dir "$scratch/logins" \
    --render-quality "${KOVALI_RENDER_QUALITY:-high}" >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
background_pids+=("$game")
launched="$(date +%s.%N)"
await_line "$game" 1800 '^ANIMATION_STATE player=1 ' "$scratch/stdout" ||
    { fail "the player was never shown: $(tail -n 5 "$scratch/stderr")"; exit "$failures"; }
shown="$(date +%s.%N)"
window="$(xdotool search --name '^Kovali | Multiplayer city$' | head -n 1)"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool keydown w
sleep 20
xdotool keyup w
# The frame under way as the walk ends is the walk's too: wait for it, a stall may hold it.
end="$(python3 -c "print($shown + 20.0)")"
for _ in $(seq 1 100); do
    awk -v end="$end" '$1 > end { found = 1 } END { exit !found }' "$scratch/swaps" && break
    sleep 0.1
done
python3 - "$scratch/swaps" "$launched" "$shown" "$(uptime)" "$scratch/stdout" \
    "$scratch/compiles" <<'PY'
import os, statistics, sys
swaps = [float(line) for line in open(sys.argv[1])]
launched, shown, load = float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
warmup = [line.split(" ", 1)[1].strip() for line in open(sys.argv[5], errors="replace")
          if line.startswith("SHADER_WARMUP done ") or line.startswith("SHADER_WARMUP walk ")]
walk = ([t for t in swaps if shown <= t <= shown + 20.0] +
        [t for t in swaps if t > shown + 20.0][:1])
frames = [b - a for a, b in zip(walk, walk[1:])]
if not frames:
    sys.exit("no frames during the walk")
steady = statistics.median(frames)
longest = max(frames)
print(f"player shown {shown - launched:.1f} s after launch, {len(frames)} frames in the walk")
print(f"steady {steady * 1000:.0f} ms, longest {longest * 1000:.0f} ms "
      f"({(longest - steady) * 1000:.0f} ms beyond), "
      f"{sum(f > steady + 0.3 for f in frames)} frames more than 300 ms beyond")
print("slowest:", " ".join(f"{f * 1000:.0f}" for f in sorted(frames)[-8:]), "ms")
print("shader warm-up:", "; ".join(warmup) if warmup else "no lines")
if os.path.exists(sys.argv[6]):
    # Each line: when the compile ended, the seconds it took, the variant's name.
    compiled = [(float(t), float(took), name) for t, took, name in
                (line.split() for line in open(sys.argv[6]))]
    shaders_before = {name.split("_")[0] for t, _, name in compiled if t < shown}
    during = [(t, took, name) for t, took, name in compiled
              if shown <= t <= walk[-1] and name[:2] in ("fs", "cs")]
    print(f"driver compiles in the walk: {len(during)}, "
          f"{sum(took for _, took, _ in during):.2f} s:",
          " ".join(f"{name}{'*' if name.split('_')[0] in shaders_before else ''}"
                   f"@{t - shown:.1f}s/{took * 1000:.0f}ms" for t, took, name in during)
          or "none")
print("load:", load.strip())
PY
exit "$failures"
