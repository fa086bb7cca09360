#!/usr/bin/env bash
# A libFuzzer run of the readers of git's output and of the kit's text diff (not part of CI).
#   fuzz/git_fuzz.sh [SECONDS]   (default 60, shared by the four targets)
# Needs clang 16 (apt-get install clang-16 libclang-rt-16-dev), for the same
# reason as fuzz/tap_fuzz.sh: libstdc++ 12's <expected> wants clang to claim
# C++20 concepts. Each target is built from the sources it needs, so the rest
# of the application need not compile with clang. A crash leaves its input in
# build-fuzz/git-crashes/; replay it with build-fuzz/fuzz_git_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "git_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
mkdir -p "$out/git-crashes"
common=(src/git/git.cpp src/git/status.cpp src/git/actions.cpp src/git/diff.cpp src/git/shared.cpp
        src/settings/text.cpp src/settings/decimal.cpp platform/common/utf8.cpp platform/common/escape.cpp platform/common/unique_fd.cpp
        platform/ui/base/log.cpp platform/ui/base/shared_library.cpp platform/ui/desktop/process.cpp platform/ui/text/unicode.cpp
        components/git/diff/diff.cpp components/git/diff/lines.cpp components/git/diff/myers.cpp components/git/diff/patience.cpp
        components/git/diff/words.cpp)
flags=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g -fsanitize=fuzzer,address,undefined
       -I. -Iplatform)
libs=($(pkg-config --libs icu-uc) -lfmt -ldl)

# Seeds: what real git prints for each reader.
for target in status log diff text_diff; do
  mkdir -p "$out/git-corpus-$target"
  cp fuzz/seeds/git_"$target"/* "$out/git-corpus-$target/"
done

# The sources every target shares are compiled once into one archive.
objs="$out/git-objs"
mkdir -p "$objs"
running=0
for src in "${common[@]}"; do
  "$cxx" "${flags[@]}" -c "$src" -o "$objs/$(echo "$src" | tr / _).o" &
  running=$((running + 1))
  if [ "$running" -eq 4 ]; then wait -n; running=$((running - 1)); fi
done
wait
rm -f "$out/libgitfuzz.a"
ar rcs "$out/libgitfuzz.a" "$objs"/*.o

per=$(( seconds / 4 > 1 ? seconds / 4 : 1 ))
for target in status log diff text_diff; do
  "$cxx" "${flags[@]}" "fuzz/git_$target.cpp" "$out/libgitfuzz.a" "${libs[@]}" -o "$out/fuzz_git_$target"
  "$out/fuzz_git_$target" -max_total_time="$per" -max_len=16384 -timeout=10 \
    -artifact_prefix="$out/git-crashes/" "$out/git-corpus-$target"
done
