#!/usr/bin/env bash
# Installs what is needed, builds the Debug configuration under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Layering, bottom to top: platform, glyph and framework, effects and
# library, host. Nothing below the host includes it; FreeType and
# fontconfig stay inside platform/; the plug-ins and the library meet only
# in library_api/.
layers_ok=1
check_layer() {  # check_layer MESSAGE PATTERN FOLDER...
  local message=$1 pattern=$2
  shift 2
  if grep -rnE "$pattern" "$@" --include='*.h' --include='*.cpp'; then
    echo "layering: $message" >&2
    layers_ok=0
  fi
}
check_layer "host/ included from below it" '#include[[:space:]]*"host/' \
  platform framework glyph effects library library_api tools
check_layer "FreeType or fontconfig above platform/" '#include[[:space:]]*[<"](ft2build|freetype|fontconfig)' \
  framework glyph effects library library_api host tools
check_layer "the plug-ins reach into library/" '#include[[:space:]]*"library/' framework glyph effects
check_layer "the library reaches into the plug-ins" '#include[[:space:]]*"(framework|glyph|effects)/' library library_api
[ "$layers_ok" = 1 ] || exit 1
# The system's engine, framework and typing effect follow .clang-format.
clang-format-14 --dry-run -Werror glyph/*.cpp glyph/*.h framework/*.cpp framework/*.h \
  effects/typing/*.cpp effects/typing/*.h
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZOL_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
# Leaks of libraries that are unloaded before exit cannot be symbolised;
# the leak checker still runs, on everything that stays loaded.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
# Every fuzz target (the RTF reader, the project and edit-script readers,
# each plug-in's sequence data) for 20 seconds each.
tests/fuzz/run.sh 20
