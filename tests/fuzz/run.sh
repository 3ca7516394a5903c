#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time.
#   tests/fuzz/run.sh [seconds [target...]]
# seconds: per target (default 30); targets: any of rtf_reader project_reader
# edit_script typing_record morphing_record digitalizer_record preset_reader
# (default all).
# FUZZ_BUILD_DIR relocates the build, FUZZ_CXX/FUZZ_CC pick the compiler.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-${FUZZ_SECONDS:-30}}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(rtf_reader project_reader edit_script typing_record morphing_record digitalizer_record preset_reader)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

mkdir -p "$build"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-16}" -DCMAKE_C_COMPILER="${FUZZ_CC:-clang-16}" \
  "${launcher[@]}" > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzz}"

# The plug-ins share the sanitizer runtime as a library; it is loaded
# first in fact, whatever the list of needed libraries says.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}:verify_asan_link_order=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The record targets load the plug-ins through a private folder; keep those
# folders out of the user's runtime folder.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR="$scratch"

status=0
for t in "${targets[@]}"; do
  # A fresh corpus each run, seeded from the tree; nothing is written into it.
  corpus="$scratch/corpus-$t"
  mkdir -p "$corpus"
  dict=()
  limits=(-max_len=65536)
  case "$t" in
    rtf_reader) cp "$root"/tests/fixtures/rtf/*.rtf "$corpus"/; dict=(-dict="$here/rtf.dict") ;;
    project_reader) cp "$here"/seeds/project/* "$corpus"/ ;;
    edit_script) cp "$here"/seeds/script/* "$corpus"/ ;;
    # Records reach their full size at once: the damaged ones that matter
    # are long texts and many symbols, not only a few bytes.
    *_record) cp "$here"/seeds/"${t%_record}"/* "$corpus"/; limits=(-max_len=8192 -len_control=0) ;;
    # A preset is a few hundred bytes; longer files only add bytes no one reads.
    preset_reader) cp "$here"/seeds/preset/* "$corpus"/; limits=(-max_len=1024) ;;
    *) echo "unknown fuzz target $t" >&2; exit 2 ;;
  esac
  echo "== $t for ${seconds}s"
  (cd "$build" && "./${t}_fuzz" "$corpus" "${dict[@]}" -max_total_time="$seconds" \
    "${limits[@]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1) || status=1
done
exit $status
