#!/usr/bin/env bash
# Builds three projects of the morphing effect, one per family, on a
# 1280x720, 30 fps, 150-frame composition: the first text of
# morph-first.rtf (Arial, blue and white, three lines) turns into the second
# of morph-second.rtf (Times New Roman, amber and red, longer lines).
#
#   examples/make-morphing.sh [BUILD_DIR]     (BUILD_DIR defaults to build)
#
#   out/morph-scrolling.zolproj   "Scrolling": random codes settle one by one
#   out/morph-ordered.zolproj     "Ordered Scrolling": codes step toward the second text
#   out/morph-morphing.zolproj    "Morphing": each outline flows into the next, turning
#
# The transition runs "By Phase" from 0 at frame 10 to 1 at frame 130, so
# both texts stand still for a moment at the ends. Render one with, e.g.,
#   $BUILD_DIR/bin/zolhost render out/morph-morphing.zolproj -o out/morph-morphing.mp4
set -euo pipefail
. "$(dirname "$0")/common.sh" "$@"
make_project() {  # NAME EFFECT_TYPE [ASSIGNMENTS...]
  local project="out/$1.zolproj" type="$2"
  shift 2
  "$zolhost" new morphing -o "$project" --force --size 1280x720 --fps 30 --duration 150
  "$zolhost" text "$project" examples/morph-first.rtf --second examples/morph-second.rtf
  "$zolhost" set "$project" "Effect Type=$type" "Scrolling Control=By Phase" \
    "Kerning Type=By First Text" "Phase@10=0" "Phase@130=1" "$@"
  echo "wrote $project"
}
make_project morph-scrolling "Scrolling" "Scrolling Speed=60"
make_project morph-ordered "Ordered Scrolling" "Morphing Color=Morphing Color"
make_project morph-morphing "Morphing" "Morph & Rotate=on" "Scale Effect=20"
