#!/bin/sh
# Writes a demo film set for the player into FOLDER (default: ./demo-film): an H.264 film of
# 20 s with its hrd (start and end date-times), pcm (mu-law sound, 8,000 bytes a second) and
# msr (measure lines) side files. Needs the ffmpeg command line and perl.
#   player/make-demo-film.sh build/demo/Films
#   build/run/player/LecteurKP9 build/demo/Films/demo.264
set -eu
dossier=${1:-./demo-film}
secondes=20
mkdir -p "$dossier"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
ffmpeg -nostdin -y -loglevel error -f lavfi -i "testsrc=size=640x480:rate=25" -t "$secondes" \
  -pix_fmt yuv420p -c:v libx264 -g 25 -bf 0 -f h264 "$travail/flux.h264"
ffmpeg -nostdin -y -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=8000" \
  -t "$secondes" -ac 1 -ar 8000 -f mulaw "$dossier/demo.pcm"
# Main file: frame count and duration in ms (32-bit little-endian), then the stream.
perl -e 'print pack("VV", $ARGV[0] * 25, $ARGV[0] * 1000)' "$secondes" > "$dossier/demo.264"
cat "$travail/flux.h264" >> "$dossier/demo.264"
# Start and end of the recording: days since 30/12/1899 (now, and now + the duration).
perl -e '$d = time() / 86400 + 25569; print pack("d<d<", $d, $d + $ARGV[0] / 86400)' \
  "$secondes" > "$dossier/demo.hrd"
# One measure line a second: ms from the film start;line;text;
: > "$dossier/demo.msr"
i=1
while [ "$i" -lt "$secondes" ]; do
  printf '%d;1;Compteur %d;\r\n%d;2;Temp %d.5;\r\n' "$((i * 1000))" "$i" "$((i * 1000 + 500))" \
    "$((18 + i % 5))" >> "$dossier/demo.msr"
  i=$((i + 1))
done
printf '99999999;1;fin;\r\n' >> "$dossier/demo.msr"
echo "$dossier/demo.264"
