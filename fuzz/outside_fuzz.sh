#!/usr/bin/env bash
# libFuzzer runs of the readers of what outside programs send (not part of CI):
# herdr's replies and its client's arguments and environment, and the release
# feed's JSON and its versions. Each target runs for SECONDS.
#   fuzz/outside_fuzz.sh [SECONDS]   (default 60)
# Built from its own sources with clang 16, as fuzz/tap_fuzz.sh explains
# (apt-get install clang-16 libclang-rt-16-dev). A crash leaves its input in
# build-fuzz/NAME-crashes/; replay it with build-fuzz/fuzz_NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "outside_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
flags=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g -fsanitize=fuzzer,address,undefined -I. -Iplatform)
common=(src/json/reader.cpp src/settings/text.cpp platform/common/utf8.cpp src/settings/decimal.cpp platform/common/escape.cpp platform/ui/base/log.cpp)

mkdir -p "$out/herdr_reply-corpus" "$out/herdr_reply-crashes"
"$cxx" "${flags[@]}" "${common[@]}" src/term/herdr/herdr.cpp src/term/herdr/unix.cpp src/term/session/unix.cpp \
  src/term/session/sigchld.cpp src/term/stream/folder.cpp platform/common/unique_fd.cpp fuzz/herdr_reply.cpp -lfmt -o "$out/fuzz_herdr_reply"
# Seeds: a snapshot with every key, herdr's error, and a client's arguments and environment.
cp fuzz/seeds/herdr_reply/* "$out/herdr_reply-corpus/"

mkdir -p "$out/update_release-corpus" "$out/update_release-crashes"
"$cxx" "${flags[@]}" "${common[@]}" src/updates/release.cpp fuzz/update_release.cpp -lfmt -o "$out/fuzz_update_release"
cp fuzz/seeds/update_release/* "$out/update_release-corpus/"

for name in herdr_reply update_release; do
  "$out/fuzz_$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix="$out/$name-crashes/" "$out/$name-corpus"
done
