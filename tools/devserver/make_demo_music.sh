#!/bin/sh
# Writes the devserver's demo radio music into FOLDER: two short tone tracks for each of three
# stations (44.1 kHz stereo MP3, made with sox and lame), named by their SHA-256, and the
# catalog.json that lists them. Usage: make_demo_music.sh FOLDER
set -eu
folder="$1"
[ -f "$folder/catalog.json" ] && exit 0
mkdir -p "$folder"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
entries=""
n=0
for station in glitchhop city-pop lofi-anime; do
    for part in 1 2; do
        n=$((n + 1))
        low=$((200 + n * 40))
        high=$((low * 2))
        sox -q -n -r 44100 -c 2 -b 16 "$tmp/t.wav" synth 30 sine "$low-$high" sine "$high" \
            tremolo 4 40 fade 1 30 2
        lame --quiet --cbr -b 128 --resample 44.1 "$tmp/t.wav" "$tmp/t.mp3"
        hash="$(sha256sum "$tmp/t.mp3" | cut -d' ' -f1)"
        mv "$tmp/t.mp3" "$folder/$hash"
        [ -n "$entries" ] && entries="$entries,"
        entries="$entries{\"id\":\"demo-$n\",\"title\":\"Demo tone $n\",\"station_id\":\"$station\",\"sha256\":\"$hash\",\"duration_seconds\":30.0}"
    done
done
printf '{"tracks":[%s]}\n' "$entries" > "$folder/catalog.json"
