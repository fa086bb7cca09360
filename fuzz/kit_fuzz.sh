#!/usr/bin/env bash
# A libFuzzer run of the kit's number reader (not part of CI).
#   fuzz/kit_fuzz.sh [SECONDS]   (default 60)
# Built with clang 16 from the reader's own sources (see tap_fuzz.sh for why
# clang 16 and the concepts claim). A crash leaves its input in
# build-fuzz/kit-crashes/; replay it with build-fuzz/fuzz_kit_number FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "kit_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
mkdir -p "$out/kit-corpus" "$out/kit-crashes"
sources=(components/forms/number_text.cpp components/typography/format.cpp platform/common/utf8.cpp platform/ui/base/fatal.cpp
         platform/ui/base/log.cpp fuzz/kit_number.cpp)
"$cxx" -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g \
  -fsanitize=fuzzer,address,undefined -I. -Iplatform "${sources[@]}" -lfmt -o "$out/fuzz_kit_number"

# Seeds: grouped, signed (U+2212), exponent and broken numbers.
cp fuzz/seeds/kit_number/* "$out/kit-corpus/"

exec "$out/fuzz_kit_number" -max_total_time="$seconds" -max_len=256 -timeout=10 \
  -artifact_prefix="$out/kit-crashes/" "$out/kit-corpus"
