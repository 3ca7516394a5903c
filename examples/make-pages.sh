#!/usr/bin/env bash
# Builds two projects of the typing effect on a 1280x720, 30 fps composition:
#
#   out/pages.zolproj        "Pages Scrolling": four pages of credits
#                            (pages_credits.rtf), each typed in and blown
#                            away, the phase running from 0 to 1 in 12 s.
#   out/perspective.zolproj  "Perspective Scrolling": a long text
#                            (perspective_story.rtf) travelling up from the
#                            bottom of the frame to its far top in 20 s.
#
#   examples/make-pages.sh [BUILD_DIR]     (BUILD_DIR defaults to build)
#
# The pages' effects can be chosen by name through the environment:
#   FIRST="Assemble All Directs" SECOND="Fade Out All" TYPING="Cursor" examples/make-pages.sh
# and "PARABOLA=on" bends the perspective's way. Render with, for example:
#   BUILD_DIR/bin/zolhost render out/pages.zolproj -o out/pages.mp4
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"
first="${FIRST:-Type By Letter}"
second="${SECOND:-Disassemble All}"
typing="${TYPING:-Direct Fly}"
parabola="${PARABOLA:-off}"

# Four pages, a slot each: 360 frames give each page 90 frames, entering
# in 45 and leaving in 45. The effects run at twice the speed, so that
# each page stands still for a moment in between.
"$zolhost" new typing -o out/pages.zolproj --force --size 1280x720 --fps 30 --duration 360
"$zolhost" set out/pages.zolproj "Effect Type=Pages Scrolling" "Scrolling Control=By Phase" \
  "Phase@0=0" "Phase@359=1" \
  "First Scrolling Effect=$first" "Second Scrolling Effect=$second" "Typing Effects=$typing" \
  "Speed of First Effect=2" "Speed of Second Effect=2" \
  "Speed of Effect=0.4" "Strength of Effect=0.4" "Rotation Speed=1" "Perspective Scale=0.5" \
  "Direction=30"
"$zolhost" text out/pages.zolproj examples/pages_credits.rtf
echo "wrote out/pages.zolproj"

"$zolhost" new typing -o out/perspective.zolproj --force --size 1280x720 --fps 30 --duration 600
"$zolhost" set out/perspective.zolproj "Effect Type=Perspective Scrolling" "Scrolling Control=By Phase" \
  "Phase@0=0" "Phase@599=1" "First Point=640,120" "Second Point=640,700" \
  "Numbers of Lines=12" "Perspective=3" "Add Scale=1.4" "Transparency Zone=0.5" "Parabola=$parabola"
"$zolhost" text out/perspective.zolproj examples/perspective_story.rtf
echo "wrote out/perspective.zolproj"
