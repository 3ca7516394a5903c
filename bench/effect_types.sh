#!/usr/bin/env bash
# Frames per second of every effect type of the three effects at 1920x1080,
# one thread (zolhost render --jobs 1), the default 4x path (--quality high,
# "Hight Quality of Antialiasing" off), printed as one table.
#
#   bench/effect_types.sh [BUILD_DIR]     (BUILD_DIR defaults to build)
#   RUNS=5 FRAMES=90 bench/effect_types.sh build-rel
#
# Each case is a project of FRAMES frames (90 unless set) whose "Phase" runs
# from 0 to 1 over them, so the frames sample the whole animation, not one
# moment of it. The text effects draw a screenful of about a thousand
# characters (below); the digitalizer reads a 1080p frame of ffmpeg's
# testsrc2 card.
#
# A case is rendered twice per run, into /dev/null through -o -: frame 0
# alone, then all FRAMES frames; what the second costs beyond the first is
# FRAMES - 1 frames, so start-up, project load and the first layout are not
# counted. "fps" divides those frames by the extra CPU time (user + system,
# one thread: the core's own time, whatever else the machine runs), "wall
# fps" by the extra wall-clock time. Medians of RUNS runs (3 unless set).
# "ms/frame" is 1000 / fps.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
zolhost="$build/bin/zolhost"
frames="${FRAMES:-90}"
runs="${RUNS:-3}"
size=1920x1080

if [ ! -x "$zolhost" ]; then
  echo "effect_types.sh: zolhost is not built in $build (cmake --build $build --target zolhost)" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "effect_types.sh: ffmpeg is needed for the digitalizer's input" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "effect_types.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# first.rtf, second.rtf and input.png in $work.
. "$root/bench/inputs.sh"

cases=()   # "label|project|render arguments"
new_case() {  # new_case LABEL EFFECT ASSIGNMENTS...
  local label="$1" effect="$2" p="$work/case${#cases[@]}.zolproj"
  shift 2
  "$zolhost" new "$effect" -o "$p" --size "$size" --fps 30 --duration "$frames" >/dev/null 2>&1
  case "$effect" in
    typing) "$zolhost" text "$p" "$work/first.rtf" >/dev/null ;;
    morphing) "$zolhost" text "$p" "$work/first.rtf" --second "$work/second.rtf" >/dev/null ;;
  esac
  [ $# -gt 0 ] && "$zolhost" set "$p" "$@" >/dev/null
  local extra=""
  [ "$effect" = digitalizer ] && extra="--input $work/input.png"
  cases+=("$label|$p|$extra")
}
phase=("Scrolling Control=By Phase" "Phase@0=0" "Phase@$((frames - 1))=1")

for t in "Static Text" "Scrolling" "Pages Scrolling" "Perspective Scrolling" "Creeping Line" "Vertical Line"; do
  new_case "typing: $t" typing "Effect Type=$t" "${phase[@]}"
done
# The letter effects of the pages and the one-line creeping line, the
# typing effect's heaviest choices, where their letters fly (large letters
# in flight cost most): "Phase" from 0.08 to 0.12, so that every frame
# differs and none is drawn from what an earlier one left in the caches.
held=("Scrolling Control=By Phase" "Phase@0=0.08" "Phase@$((frames - 1))=0.12")
new_case "typing: Pages, Type By Letter + Direct Fly, phase ~0.1" typing "Effect Type=Pages Scrolling" \
  "${held[@]}" "First Scrolling Effect=Type By Letter" "Typing Effects=Direct Fly" \
  "Speed of Effect=0.5" "Strength of Effect=0.5" "Rotation Speed=1" "Perspective Scale=0.5"
new_case "typing: Pages, Assemble All, phase ~0.1" typing "Effect Type=Pages Scrolling" "${held[@]}" \
  "First Scrolling Effect=Assemble All " "Speed of Effect=0.5" "Strength of Effect=0.5" \
  "Rotation Speed=1" "Perspective Scale=0.5"
new_case "typing: Creeping, Type & Erase All Lines + Direct Fly" typing "Effect Type=Creeping Line" \
  "${phase[@]}" "Running Effect=Type & Erase All Lines" "Typing Effects=Direct Fly"
new_case "typing: Static Text, 8x path (frames alike)" typing "Effect Type=Static Text" "Hight Quality of Antialiasing=on"
for t in "No Effect" "Scrolling" "Ordered Scrolling" "Lines Scrolling" "Lines Ordered Scrolling" \
         "Scrolling All" "Ordered Scrolling All" "Morphing" "Lines Morphing" "Morphing All"; do
  new_case "morphing: $t" morphing "Effect Type=$t" "Kerning Type=By First Text" "${phase[@]}"
done
new_case "digitalizer: default symbols" digitalizer
new_case "digitalizer: Mistake + Excitation Matrix" digitalizer \
  "Mistake Intensive=1" "Mistake Color=1" "Excitation Matrix Intensive=1" "Excitation Matrix Color=1"

# cpu_wall PROJECT LAST EXTRA -> "cpu_seconds wall_seconds"
cpu_wall() {
  # shellcheck disable=SC2086
  /usr/bin/time -o "$work/time" -f '%U %S %e' "$zolhost" render "$1" -o - --frames "0-$2" \
    --quality high --jobs 1 $3 2>/dev/null >/dev/null
  awk '{ printf "%.3f %.3f", $1 + $2, $3 }' "$work/time"
}
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

echo "load before: $(uptime)"
printf '%-58s %8s %9s %9s\n' "effect type (1920x1080, 4x unless said, $frames frames)" "fps" "ms/frame" "wall fps"
for c in "${cases[@]}"; do
  IFS='|' read -r label p extra <<<"$c"
  f_cpu=() f_wall=()
  for r in $(seq 1 "$runs"); do
    read -r c1 w1 <<<"$(cpu_wall "$p" 0 "$extra")"
    read -r cn wn <<<"$(cpu_wall "$p" $((frames - 1)) "$extra")"
    f_cpu+=("$(awk -v a="$c1" -v b="$cn" -v n="$frames" 'BEGIN { d = b - a; printf "%.1f", (d > 0 ? (n - 1) / d : 0) }')")
    f_wall+=("$(awk -v a="$w1" -v b="$wn" -v n="$frames" 'BEGIN { d = b - a; printf "%.1f", (d > 0 ? (n - 1) / d : 0) }')")
  done
  fps=$(median "${f_cpu[@]}")
  printf '%-58s %8s %9s %9s\n' "$label" "$fps" \
    "$(awk -v f="$fps" 'BEGIN { printf "%.1f", (f > 0 ? 1000 / f : 0) }')" "$(median "${f_wall[@]}")"
done
echo "load after: $(uptime)"
