#!/usr/bin/env bash
# A libFuzzer run of the SVG reader and the drawing of what it reads (not part of CI).
#   fuzz/svg_fuzz.sh [SECONDS]   (default 60)
# Built with clang 16 (see tap_fuzz.sh for why) from the reader's and the
# rasteriser's own sources. Seeds: every embedded icon and a drawing with a
# clip path, transforms and arcs. A crash leaves its input in
# build-fuzz/svg-crashes/; replay it with build-fuzz/fuzz_svg FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "svg_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
mkdir -p "$out/svg-corpus" "$out/svg-crashes"
sources=(platform/ui/gpu/svg_reader.cpp platform/ui/gpu/svg_rasterizer.cpp platform/ui/gpu/cairo_library.cpp
         platform/ui/base/shared_library.cpp platform/ui/base/log.cpp
         platform/common/escape.cpp platform/common/utf8.cpp fuzz/svg_reader.cpp)
"$cxx" -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g \
  -fsanitize=fuzzer,address,undefined -I. -Iplatform $(pkg-config --cflags cairo librsvg-2.0) "${sources[@]}" \
  $(pkg-config --libs cairo glib-2.0 gobject-2.0) -lfmt -ldl -o "$out/fuzz_svg"

cp assets/icons/*.svg fuzz/seeds/svg_reader/* "$out/svg-corpus/"

exec "$out/fuzz_svg" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/svg-crashes/" "$out/svg-corpus"
