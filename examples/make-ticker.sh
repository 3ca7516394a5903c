#!/usr/bin/env bash
# Builds two "Creeping Line" projects of the typing effect on 1280x720,
# 30 fps compositions:
#   out/ticker.zolproj   the news ticker of ticker.rtf: short lines running in
#                        one row, the centred lines headlines that are typed
#                        in with a cursor, hold in the middle and creep on;
#   out/oneline.zolproj  the lines of oneline.rtf one at a time, typed in
#                        with flying letters, held and erased.
#
#   examples/make-ticker.sh [BUILD_DIR]     (BUILD_DIR defaults to build)
#
# Render them with `zolhost render out/ticker.zolproj -o out/ticker.mp4`.
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"

# The row moves 16 pixels a frame; a headline's slot is the frame width plus
# twice the space (10 %) plus the delay (50 %).
"$zolhost" new typing -o out/ticker.zolproj --force --size 1280x720 --fps 30 --duration 450
"$zolhost" set out/ticker.zolproj "Effect Type=Creeping Line" "Running Effect=Type & Creeping Headline" \
  "Scrolling Control=By Speed" "Speed (Pixs/Frame)=16" "Space Size=10" "Delay=50" "Typing Effects=Cursor"
"$zolhost" text out/ticker.zolproj examples/ticker.rtf
echo "wrote out/ticker.zolproj"

# Each line's time is its width plus the delay (40 % of the width).
"$zolhost" new typing -o out/oneline.zolproj --force --size 1280x720 --fps 30 --duration 300
"$zolhost" set out/oneline.zolproj "Effect Type=Creeping Line" "Running Effect=Type & Erase All Lines" \
  "Scrolling Control=By Speed" "Speed (Pixs/Frame)=14" "Delay=40" "Typing Effects=Direct Fly" \
  "Speed of Effect=2" "Strength of Effect=1"
"$zolhost" text out/oneline.zolproj examples/oneline.rtf
echo "wrote out/oneline.zolproj"
