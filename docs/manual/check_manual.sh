#!/usr/bin/env bash
# Checks the built manual: a section for every effect type that the
# plug-ins register, and a picture for each of them.
#   check_manual.sh ZOLHOST PDF
set -euo pipefail
zolhost="$1"
pdf="$2"
command -v pdftotext > /dev/null && command -v pdfimages > /dev/null ||
  { echo "poppler-utils is not installed"; exit 77; }
text="$(pdftotext -layout "$pdf" -)"
types=0
for effect in typing morphing digitalizer; do
  names="$(ASAN_OPTIONS=detect_leaks=0 "$zolhost" info "$effect" | /usr/bin/python3 -c '
import json, sys
info = json.load(sys.stdin)
types = [p["choices"] for p in info["params"] if p["name"] == "Effect Type"]
print("\n".join(c.strip() for c in (types[0] if types else [info["name"]])))')"
  while IFS= read -r name; do
    types=$((types + 1))
    grep -qxF -- "$name" <<< "$(sed 's/^[ \f]*//; s/ *$//' <<< "$text")" ||
      { echo "no section for the effect type \"$name\" of $effect"; exit 1; }
  done <<< "$names"
done
# Pages, the header line and its rule excluded; masks are not pictures.
pictures="$(pdfimages -list "$pdf" | tail -n +3 | awk '$3 == "image"' | wc -l)"
[ "$pictures" -ge $((types + 2)) ] ||
  { echo "$pictures pictures for $types effect types and two strips"; exit 1; }
echo "$types effect types, $pictures pictures"
