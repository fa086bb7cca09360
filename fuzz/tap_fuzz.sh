#!/usr/bin/env bash
# A libFuzzer run of the byte-stream tap watching the engine's parse (not part of CI).
#   fuzz/tap_fuzz.sh [SECONDS]   (default 60)
# The tap's headers use std::expected, which libstdc++ offers clang only from
# clang 16 on and only when clang claims C++20 concepts; Debian's clang-16
# (apt-get install clang-16 libclang-rt-16-dev) compiles it with that claim.
# The target is built from the engine's and the tap's own sources, so it does
# not need the rest of the application to compile with clang. A crash leaves its input in
# build-fuzz/tap-crashes/; replay it with build-fuzz/fuzz_tap FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "tap_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
mkdir -p "$out/tap-corpus" "$out/tap-crashes"
. fuzz/width_table.sh
fuzz_width_table "$cxx" "$out"
sources=(platform/vt/*.cpp "$out/width_table.cpp" platform/common/*.cpp src/term/stream/tap/tap.cpp src/term/stream/tap/modes.cpp
         src/term/stream/marks.cpp src/term/stream/notify.cpp src/term/stream/status.cpp
         src/term/stream/records.cpp src/term/stream/folder.cpp platform/ui/base/log.cpp fuzz/tap.cpp)
"$cxx" -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g \
  -fsanitize=fuzzer,address,undefined -I. -Iplatform "${sources[@]}" $(pkg-config --libs icu-uc) -lfmt -o "$out/fuzz_tap"

# Seeds: a marked shell session and the other sequences the tap reads (the first byte picks the read size).
cp fuzz/seeds/tap/* "$out/tap-corpus/"

exec "$out/fuzz_tap" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -artifact_prefix="$out/tap-crashes/" "$out/tap-corpus"
