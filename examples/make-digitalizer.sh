#!/usr/bin/env bash
# Builds two digitalizer projects and an input to try them on, all in out/:
#
#   out/digitalizer-input.mp4   a 4-second 640x360 clip made by ffmpeg from
#                               its own test sources (a zooming Mandelbrot
#                               beside the moving test card), nothing fetched
#   out/digitalizer-input.png   its first frame, as a still picture
#   out/digitalizer.zolproj     "ZOL Digitalizer" with its default symbols
#                               (a space and a "0" in 14-pixel Arial)
#   out/digitalizer-digits.zolproj  the same with the ten digits as symbols,
#                               added in the symbol-set dialog ("Add 0,1,...,9")
#                               and with "Mistake Intensive" and
#                               "Excitation Matrix Color" on
#
#   examples/make-digitalizer.sh [BUILD_DIR]     (BUILD_DIR defaults to build)
#
# Then, for example:
#   build/bin/zolhost render out/digitalizer.zolproj --input out/digitalizer-input.mp4 -o out/digitalizer.mp4
set -euo pipefail
if ! command -v ffmpeg >/dev/null; then
  echo "make-digitalizer.sh: ffmpeg is needed to make the input clip" >&2
  exit 1
fi
. "$(dirname "$0")/common.sh" "$@"

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "mandelbrot=size=320x360:rate=30" \
  -f lavfi -i "testsrc2=size=320x360:rate=30" \
  -filter_complex "[0:v][1:v]hstack=inputs=2,format=yuv420p" \
  -t 4 -c:v libx264 -preset veryfast -crf 18 out/digitalizer-input.mp4
ffmpeg -hide_banner -loglevel error -y -i out/digitalizer-input.mp4 -frames:v 1 out/digitalizer-input.png

"$zolhost" new digitalizer -o out/digitalizer.zolproj --force --size 640x360 --fps 30 --duration 120

"$zolhost" new digitalizer -o out/digitalizer-digits.zolproj --force --size 640x360 --fps 30 --duration 120
# The dialog starts with the default set's space and "0": open an empty set
# instead, then add the ten digits, which become the whole set.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '{\\rtf1 }' >"$work/empty.rtf"
printf '[{"click": "Open"}, {"answer": {"file": "%s"}}, {"click": "Add123"}, {"click": "Ok"}]' \
  "$work/empty.rtf" >"$work/script.json"
"$zolhost" edit out/digitalizer-digits.zolproj --script "$work/script.json"
"$zolhost" set out/digitalizer-digits.zolproj "Mistake Intensive=1" "Excitation Matrix Color=1"

echo "wrote out/digitalizer-input.mp4, out/digitalizer-input.png, out/digitalizer.zolproj and out/digitalizer-digits.zolproj"
