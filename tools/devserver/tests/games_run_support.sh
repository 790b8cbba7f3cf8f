# Sourced by the city games runs against a real client: the client's shared script helpers
# (script_checks.sh with its scratch folder and checks, png_pixels.py on $support), wherever its
# tests keep them, a private data folder, silent audio, and the folder the screenshots go to
# ($KOVALI_KEEP_SHOTS keeps them).
support="$(dirname "$(find "$(dirname "${BASH_SOURCE[0]}")/../../../client" -name script_checks.sh | head -n 1)")"
source "$support/script_checks.sh"
export LOCALAPPDATA="$scratch/local"
export SDL_AUDIODRIVER=dummy
shots="${KOVALI_KEEP_SHOTS:-$scratch}"
mkdir -p "$shots"
