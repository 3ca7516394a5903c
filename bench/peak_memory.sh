#!/usr/bin/env bash
# Peak memory (maximum resident set size) of zolhost rendering 1920x1080
# frames into /dev/null through -o -, for 100, 1,000 and 10,000 frames, so
# that one can see it does not grow with the number of frames.
#
#   bench/peak_memory.sh [BUILD_DIR]                 (BUILD_DIR defaults to build)
#   COUNTS="100 1000" EFFECTS=typing bench/peak_memory.sh build-rel
#
# One project per effect and count, lasting exactly that many frames, with
# "Phase" running from 0 to 1 over them, so that every render goes through
# the whole animation: the typing effect scrolls the screenful of about a
# thousand characters of bench/effect_types.sh up through the frame
# ("Scrolling"), the morphing effect turns it into its second text
# ("Morphing All", two documents laid out per frame), the digitalizer
# redraws a 1080p testsrc2 card. Default quality (the 4x path), one thread.
# The figure is GNU time's "Maximum resident set size".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
zolhost="$build/bin/zolhost"
counts="${COUNTS:-100 1000 10000}"
effects="${EFFECTS:-typing morphing digitalizer}"
size=1920x1080

if [ ! -x "$zolhost" ]; then
  echo "peak_memory.sh: zolhost is not built in $build (cmake --build $build --target zolhost)" >&2
  exit 1
fi
[ -x /usr/bin/time ] || { echo "peak_memory.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "peak_memory.sh: ffmpeg is needed for the digitalizer's input" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# first.rtf, second.rtf and input.png in $work.
. "$root/bench/inputs.sh"

echo "load before: $(uptime)"
printf "%-12s %8s %14s %10s\n" effect frames "max RSS (MB)" "wall"
for effect in $effects; do
  for n in $counts; do
    p="$work/$effect-$n.zolproj"
    "$zolhost" new "$effect" -o "$p" --size "$size" --fps 30 --duration "$n" >/dev/null 2>&1
    extra=()
    case "$effect" in
      typing)
        "$zolhost" text "$p" "$work/first.rtf" >/dev/null
        "$zolhost" set "$p" "Effect Type=Scrolling" "Scrolling Control=By Phase" \
          "Phase@0=0" "Phase@$((n - 1))=1" >/dev/null ;;
      morphing)
        "$zolhost" text "$p" "$work/first.rtf" --second "$work/second.rtf" >/dev/null
        "$zolhost" set "$p" "Effect Type=Morphing All" "Kerning Type=By First Text" \
          "Scrolling Control=By Phase" "Phase@0=0" "Phase@$((n - 1))=1" >/dev/null ;;
      digitalizer)
        extra=(--input "$work/input.png") ;;
    esac
    /usr/bin/time -v -o "$work/time" "$zolhost" render "$p" -o - --frames "0-$((n - 1))" \
      --quality high --jobs 1 "${extra[@]}" 2>/dev/null >/dev/null
    rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time")
    printf '%-12s %8s %14s %10s\n' "$effect" "$n" "$rss" "$wall"
  done
done
echo "load after: $(uptime)"
