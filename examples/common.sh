# Sourced by the examples' make-*.sh scripts: finds the repository and the
# built zolhost (BUILD_DIR, the script's first argument, defaults to build),
# and works from the repository with out/ ready for the projects.
#   . "$(dirname "$0")/common.sh" "$@"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
[ -d "$build" ] && build="$(cd "$build" && pwd)"
zolhost="$build/bin/zolhost"
if [ ! -x "$zolhost" ]; then
  echo "$(basename "$0"): $zolhost is not built; build first (cmake --build $build)" >&2
  exit 1
fi
cd "$root"
mkdir -p out
