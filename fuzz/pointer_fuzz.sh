#!/usr/bin/env bash
# A libFuzzer run of what the pointer reads from a grid (not part of CI): links
# under a cell and the cells they cover, the link opening checks, the hovered
# link checked again after more output, and click to move the cursor.
#   fuzz/pointer_fuzz.sh [SECONDS]   (default 60)
# Built with clang 16 from the engine's and the readers' own sources, as the
# tap's target is (see tap_fuzz.sh). A crash leaves its input in
# build-fuzz/pointer-crashes/; replay it with build-fuzz/fuzz_pointer_grid FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "pointer_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
mkdir -p "$out/pointer-corpus" "$out/pointer-crashes"
. fuzz/width_table.sh
fuzz_width_table "$cxx" "$out"
sources=(platform/vt/*.cpp "$out/width_table.cpp" platform/common/*.cpp components/terminal/links.cpp
         src/term/stream/prompts_navigation.cpp src/term/view/links.cpp src/term/view/click.cpp src/term/view/pointer.cpp platform/ui/base/log.cpp fuzz/pointer_grid.cpp)
"$cxx" -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g \
  -fsanitize=fuzzer,address,undefined -I. -Iplatform "${sources[@]}" $(pkg-config --libs icu-uc) -lfmt -lpcre2-8 -o "$out/fuzz_pointer_grid"

# Seeds: a marked prompt with a typed command, a wrapped address, a program's link, a wide character.
cp fuzz/seeds/pointer_grid/* "$out/pointer-corpus/"

exec "$out/fuzz_pointer_grid" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$out/pointer-crashes/" "$out/pointer-corpus"
