#!/usr/bin/env bash
# Installs the frei0r plug-ins for the current user, where ffmpeg, melt,
# Kdenlive and Shotcut find them without any variable:
#
#   ~/.frei0r-1/lib/                 zol_*.so and libzolfrei0r.so
#   ~/.frei0r-1/zol/plugins/         the effects, their library and the platform
#   ~/.local/share/kdenlive/effects/     zol_typing.xml, zol_morphing.xml, zol_digitalizer.xml
#   ~/.local/share/kdenlive/generators/  zol_typing_src.xml, zol_morphing_src.xml
#
#   adapters/frei0r/install.sh [--home DIR] [--uninstall] [BUILD_DIR]
#
# BUILD_DIR defaults to ./build. Build it without sanitizers first
# (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build):
# a sanitized plug-in does not load into a program built without them.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
home="$HOME"
build="$root/build"
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --home) home="$2"; shift 2 ;;
    --uninstall) uninstall=1; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "install.sh: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done

lib="$home/.frei0r-1/lib"
plugins="$home/.frei0r-1/zol/plugins"
effects="$home/.local/share/kdenlive/effects"
generators="$home/.local/share/kdenlive/generators"
frei0r_names=(zol_typing zol_morphing zol_digitalizer zol_typing_src zol_morphing_src)
deliverables=(ZOLQuillarine.AEX ZOLMorphing.aex ZOLDigitalizer.aex ZOLQuillarine.DLL libzolplatform.so)

if [ "$uninstall" -eq 1 ]; then
  for n in "${frei0r_names[@]}"; do
    rm -f "$lib/$n.so" "$effects/$n.xml" "$generators/$n.xml"
  done
  rm -f "$lib/libzolfrei0r.so"
  rm -rf "$home/.frei0r-1/zol"
  echo "removed the ZOL frei0r plug-ins from $home"
  exit 0
fi

for n in "${frei0r_names[@]}" libzolfrei0r; do
  if [ ! -f "$build/frei0r/$n.so" ]; then
    echo "install.sh: $build/frei0r/$n.so is not built; build first (cmake --build $build)" >&2
    exit 1
  fi
done
for f in "${deliverables[@]}"; do
  if [ ! -f "$build/plugins/$f" ]; then
    echo "install.sh: $build/plugins/$f is not built; build first (cmake --build $build)" >&2
    exit 1
  fi
done
if readelf -d "$build/frei0r/libzolfrei0r.so" 2>/dev/null | grep -q 'libasan'; then
  echo "install.sh: warning: $build is built with sanitizers; ffmpeg and melt load it only with" \
       "LD_PRELOAD of the sanitizer run-time. Install a build made without -DZOL_SANITIZE=ON." >&2
fi

mkdir -p "$lib" "$plugins" "$effects" "$generators"
chmod 755 "$home/.frei0r-1/zol" "$plugins"
# Copied under a temporary name and renamed: a program running meanwhile
# never maps a half-written file.
put() {
  install -m "$3" "$1" "$2.new.$$"
  mv -f "$2.new.$$" "$2"
}
for n in "${frei0r_names[@]}" libzolfrei0r; do put "$build/frei0r/$n.so" "$lib/$n.so" 755; done
for f in "${deliverables[@]}"; do put "$build/plugins/$f" "$plugins/$f" 755; done
for n in zol_typing zol_morphing zol_digitalizer; do put "$here/kdenlive/$n.xml" "$effects/$n.xml" 644; done
for n in zol_typing_src zol_morphing_src; do put "$here/kdenlive/$n.xml" "$generators/$n.xml" 644; done
echo "installed the ZOL frei0r plug-ins into $lib, the effects into $plugins"
echo "and the Kdenlive descriptions into $effects and $generators"
