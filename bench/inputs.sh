# Sourced by the benchmark scripts: writes their inputs into $work.
# The texts: 28 lines of about 36 characters at 28 points (37-pixel lines),
# every fourth centred in Times New Roman and yellow, the others left in
# Arial and white: about a thousand characters filling the frame's height
# (the text of bench/pages_bench). The second text, for the morphing
# effect, has other words on each line, in 32 points. The input picture of
# the digitalizer is ffmpeg's test card at $size.
credits() {  # credits HALF_POINTS WORD_SHIFT
  local words=(Quillarine typing pages glyphs credits perspective letters) line w text
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}'
  printf '{\\colortbl;\\red250\\green250\\blue250;\\red255\\green200\\blue0;}'
  for line in $(seq 0 27); do
    if [ $((line % 4)) -eq 0 ]; then printf '\\pard\\qc\\f1\\cf2'; else printf '\\pard\\ql\\f0\\cf1'; fi
    printf '\\fs%d ' "$1"
    text="" w=0
    while [ ${#text} -lt 36 ]; do text+="${words[$(( (line + w + $2) % 7 ))]} "; w=$((w + 1)); done
    printf '%s\\par ' "$text"
  done
  printf '}\n'
}
credits 56 0 > "$work/first.rtf"
credits 64 3 > "$work/second.rtf"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=30" \
  -frames:v 1 "$work/input.png"
