#!/usr/bin/env bash
# A short libFuzzer run of the engine's parser target (not part of CI).
#   fuzz/vt_fuzz_smoke.sh [SECONDS]   (default 60)
# Builds fuzz_vt_parser with clang 16 (plain clang when there is none; 14
# cannot compile libstdc++ 12's <variant> here) in build-fuzz-vt/, seeds a corpus from the
# differential streams in tests/vt/corpus/ (each behind a 4-byte header that
# picks a size, a split point and a resize), and fuzzes for SECONDS. A crash
# leaves its input in build-fuzz-vt/vt-crashes/; replay it with
#   build-fuzz-vt/fuzz/fuzz_vt_parser FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz-vt
. fuzz/cmake_build.sh
fuzz_cmake_build "$build" fuzz_vt_parser

corpus="$build/vt-corpus"
crashes="$build/vt-crashes"
mkdir -p "$corpus" "$crashes"
for f in tests/vt/corpus/*.vt; do
  # 80 columns, 24 lines, split in the middle, then 52 by 18.
  { printf '\x4f\x17\x80\x33'; cat "$f"; } > "$corpus/$(basename "$f")"
done
cp fuzz/seeds/vt_parser/* "$corpus/"

exec "$build/fuzz/fuzz_vt_parser" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -artifact_prefix="$crashes/" "$corpus"
