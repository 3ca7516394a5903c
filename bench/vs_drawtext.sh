#!/usr/bin/env bash
# The typing effect against ffmpeg's drawtext filter on the same work, with
# no encoding on either side: the same ~1000 characters on 16 lines, the same
# font file (Liberation Sans, which our "Arial" maps to through fontconfig),
# the same pixel size, 60 frames of 1920x1080 RGBA, one thread each.
#
#   ours:   zolhost render PROJECT -o - > /dev/null   (raw RGBA frames)
#   theirs: ffmpeg -threads 1 -filter_threads 1 ... -vf drawtext -f null -
#
# Times are wall-clock times of the whole command. On the ffmpeg side the
# blank source's own time is subtracted: the same ffmpeg command without
# the drawtext filter (start-up, the transparent colour source, the null
# output) is timed in every run too, and its median is taken from
# drawtext's median, so that figure is what drawtext itself costs. Our side
# is counted whole, start-up, project load and layout included.
# Nine runs each, interleaved; the medians are compared (a shared machine
# gives times in two or three bands; fewer runs let the median jump).
#
# Our figures come for three paths of the effect: the default 4x path
# (--quality high, "Hight Quality of Antialiasing" off), the 8x path (that
# switch on) and the direct path (--quality draft). As a second figure, both
# sides also write the 4x frames as a PNG sequence (zlib at its default
# level, no row filter on either side), encoding included, nothing
# subtracted.
#
#   bench/vs_drawtext.sh [BUILD_DIR]      (BUILD_DIR defaults to build)
#
# The last line is "ratio: R", R = our median on the 4x path / drawtext's
# median less the blank source's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
zolhost="$build/bin/zolhost"
frames=60
width=1920 height=1080
size="${width}x${height}"
px=32        # font size in pixels; 24 pt at 96 dpi is 32 pixels
runs=9       # null-output comparison
png_runs=3   # PNG-sequence comparison

if [ ! -x "$zolhost" ]; then
  echo "vs_drawtext.sh: zolhost is not built in $build (build it first: cmake --build $build --target zolhost)" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "vs_drawtext.sh: ffmpeg is not installed" >&2; exit 1; }
font="$(fc-match -f '%{file}' Arial)"
if [ ! -f "$font" ]; then
  echo "vs_drawtext.sh: fontconfig finds no file for Arial" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 16 lines, 1000 characters with the line breaks.
lines=()
for i in $(seq 1 16); do
  lines+=("$(printf 'Line %02d: The quick brown fox jumps over the lazy dog near the qui' "$i")")
done
printf '%s\n' "${lines[@]}" | head -c 1000 > "$work/text.txt"
chars=$(wc -c < "$work/text.txt")

# The same text as rich text: Arial at 24 pt (\fs48 half-points), white.
{
  printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green255\\blue255;}\n'
  printf '\\pard\\ql\\cf1\\f0\\fs48 '
  sed -e 's/\\/\\\\/g' -e 's/{/\\{/g' -e 's/}/\\}/g' -e 's/$/\\par /' "$work/text.txt" | tr -d '\n'
  printf '}\n'
} > "$work/text.rtf"

# One project per oversampling switch; the direct path is the 4x project
# rendered at draft quality.
for aa in off on; do
  p="$work/bench-$aa.zolproj"
  "$zolhost" new typing -o "$p" --size "$size" --fps 30 --duration "$frames" 2>/dev/null
  "$zolhost" set "$p" "Effect Type=Static Text" "Hight Quality of Antialiasing=$aa" >/dev/null
  "$zolhost" text "$p" "$work/text.rtf" >/dev/null
done

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
ms_per_frame() { awk -v s="$1" -v n="$frames" 'BEGIN { printf "%.1f", s * 1000 / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# ours PROJECT QUALITY OUTPUT
ours() {
  "$zolhost" render "$1" -o "$3" --frames "0-$((frames - 1))" --quality "$2" --jobs 1 2>/dev/null
}
# ffmpeg_run FILTER ARGS... (FILTER empty: the blank source alone)
ffmpeg_run() {
  local filter="$1"; shift
  local vf=()
  [ -n "$filter" ] && vf=(-vf "$filter")
  ffmpeg -hide_banner -loglevel error -nostdin -y -filter_threads 1 \
    -f lavfi -i "color=c=black@0.0:s=$size:r=30:d=$frames,format=rgba" -frames:v "$frames" \
    "${vf[@]}" -threads 1 -pix_fmt rgba "$@"
}
drawtext="drawtext=fontfile=$font:fontsize=$px:fontcolor=white:textfile=$work/text.txt:x=0:y=0"

# Untimed first runs: they warm the caches of the disk and of fontconfig,
# and check that each side gives every frame.
bytes=$(ours "$work/bench-off.zolproj" high - | wc -c)
if [ "$bytes" -ne $((frames * width * height * 4)) ]; then
  echo "vs_drawtext.sh: zolhost -o - wrote $bytes bytes, not $frames frames of $size RGBA" >&2
  exit 1
fi
n_theirs=$(ffmpeg_run "$drawtext" -f framecrc - | grep -vc '^#')
n_blank=$(ffmpeg_run "" -f framecrc - | grep -vc '^#')
if [ "$n_theirs" -ne "$frames" ] || [ "$n_blank" -ne "$frames" ]; then
  echo "vs_drawtext.sh: ffmpeg gave $n_theirs frames with drawtext and $n_blank without, not $frames" >&2
  exit 1
fi

t_blank=() t_draw=() t_4x=() t_8x=() t_direct=()
timed() {  # timed ARRAY COMMAND...
  local -n into="$1"; shift
  local t0 t1
  t0=$(seconds); "$@"; t1=$(seconds)
  into+=("$(elapsed "$t0" "$t1")")
}
for r in $(seq 1 "$runs"); do
  timed t_blank ffmpeg_run "" -f null -
  timed t_draw ffmpeg_run "$drawtext" -f null -
  timed t_4x ours "$work/bench-off.zolproj" high - >/dev/null
  timed t_8x ours "$work/bench-on.zolproj" high - >/dev/null
  timed t_direct ours "$work/bench-off.zolproj" draft - >/dev/null
done

png_ours() { rm -rf "$work/ours" && mkdir "$work/ours" && ours "$work/bench-off.zolproj" high "$work/ours/f_%04d.png"; }
png_theirs() { rm -rf "$work/theirs" && mkdir "$work/theirs" && ffmpeg_run "$drawtext" "$work/theirs/f_%04d.png"; }
p_ours=() p_theirs=()
for r in $(seq 1 "$png_runs"); do
  timed p_ours png_ours
  timed p_theirs png_theirs
done
n_ours=$(ls "$work/ours" | wc -l)
n_theirs=$(ls "$work/theirs" | wc -l)
if [ "$n_ours" -ne "$frames" ] || [ "$n_theirs" -ne "$frames" ]; then
  echo "vs_drawtext.sh: expected $frames PNG frames each, got $n_ours (zolhost) and $n_theirs (drawtext)" >&2
  exit 1
fi

m_blank=$(median "${t_blank[@]}")
m_draw=$(median "${t_draw[@]}")
m_drawtext=$(awk -v a="$m_draw" -v b="$m_blank" 'BEGIN { printf "%.3f", a - b }')
if awk -v d="$m_drawtext" 'BEGIN { exit !(d <= 0) }'; then
  echo "vs_drawtext.sh: drawtext's median ($m_draw s) is not above the blank source's ($m_blank s); the machine is too busy to measure" >&2
  exit 1
fi
m_4x=$(median "${t_4x[@]}")
m_8x=$(median "${t_8x[@]}")
m_direct=$(median "${t_direct[@]}")
m_pours=$(median "${p_ours[@]}")
m_ptheirs=$(median "${p_theirs[@]}")

echo "text: $chars characters on 16 lines, $font at $px px; $frames frames of $size RGBA, one thread each"
echo "medians of $runs runs, null outputs (zolhost -o - > /dev/null, ffmpeg -f null -):"
printf '  ffmpeg blank source, no drawtext: %s s (runs: %s)\n' "$m_blank" "${t_blank[*]}"
printf '  ffmpeg drawtext:                  %s s (runs: %s)\n' "$m_draw" "${t_draw[*]}"
printf '  drawtext less the blank source:   %s s, %s ms a frame\n' "$m_drawtext" "$(ms_per_frame "$m_drawtext")"
printf '  zolhost 4x path:                  %s s, %s ms a frame (runs: %s)\n' "$m_4x" "$(ms_per_frame "$m_4x")" "${t_4x[*]}"
printf '  zolhost 8x path:                  %s s, %s ms a frame (runs: %s)\n' "$m_8x" "$(ms_per_frame "$m_8x")" "${t_8x[*]}"
printf '  zolhost direct path:              %s s, %s ms a frame (runs: %s)\n' "$m_direct" "$(ms_per_frame "$m_direct")" "${t_direct[*]}"
echo "medians of $png_runs runs, PNG sequences (4x path, encoding included, nothing subtracted):"
printf '  zolhost:         %s s (runs: %s)\n' "$m_pours" "${p_ours[*]}"
printf '  ffmpeg drawtext: %s s (runs: %s)\n' "$m_ptheirs" "${p_theirs[*]}"
echo "ratio, PNG sequences (4x path, both encoding): $(ratio "$m_pours" "$m_ptheirs")"
echo "ratio, direct path (--quality draft): $(ratio "$m_direct" "$m_drawtext")"
echo "ratio, 8x path (Hight Quality of Antialiasing on): $(ratio "$m_8x" "$m_drawtext")"
echo "ratio: $(ratio "$m_4x" "$m_drawtext")"
