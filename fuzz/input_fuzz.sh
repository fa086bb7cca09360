#!/usr/bin/env bash
# libFuzzer runs of the readers of what a user or a program hands the terminal
# (not part of CI): keystrokes and key-context predicates, the key encoder and
# paste, dropped-path quoting, plain text for notices, the link detector, and
# find patterns over a grid. Each target runs for SECONDS.
#   fuzz/input_fuzz.sh [SECONDS] [TARGET...]   (default 30, every target)
# Built with clang 16 from each reader's own sources, as the tap's target is
# (see tap_fuzz.sh; apt-get install clang-16 libclang-rt-16-dev). A crash
# leaves its input in build-fuzz/NAME-crashes/; replay it with
# build-fuzz/fuzz_NAME FILE. Fails when any target does.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "input_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
flags=(-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g -fsanitize=fuzzer,address,undefined -I. -Iplatform)
base=(platform/common/*.cpp platform/ui/base/log.cpp platform/ui/base/fatal.cpp)
mkdir -p "$out"
. fuzz/width_table.sh
fuzz_width_table "$cxx" "$out"
engine=(platform/vt/*.cpp "$out/width_table.cpp")

sources() {
  case $1 in
    keys_predicates) echo platform/ui/keys/key_context.cpp platform/ui/base/keystroke.cpp ;;
    key_encoder) echo src/term/view/keys.cpp ;;
    drop_quoting) echo src/term/session/drop.cpp ;;
    plain) echo src/term/stream/text.cpp src/term/stream/status.cpp src/term/stream/records.cpp ;;
    links) echo "${engine[@]}" components/terminal/links.cpp src/term/view/links.cpp ;;
    find_grid) echo "${engine[@]}" components/editor/find_all.cpp src/term/view/find.cpp ;;
  esac
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(keys_predicates key_encoder drop_quoting plain links find_grid)

failed=()
for name in "${targets[@]}"; do
  mkdir -p "$out/$name-corpus" "$out/$name-crashes"
  # shellcheck disable=SC2046 # the source lists are globs and plain paths
  "$cxx" "${flags[@]}" "${base[@]}" $(sources "$name") "fuzz/$name.cpp" -lfmt -lpcre2-8 -licuuc -o "$out/fuzz_$name"
  # Seeds: a few inputs of the target's own layout (see the head of each fuzz/NAME.cpp).
  cp fuzz/seeds/"$name"/* "$out/$name-corpus/"
  echo "== fuzz_$name: $seconds s"
  if ! "$out/fuzz_$name" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$out/$name-crashes/" "$out/$name-corpus" 2>"$out/$name.log"; then
    failed+=("$name")
    tail -n 30 "$out/$name.log" >&2
  else
    grep -E '^stat::number_of_executed_units' "$out/$name.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "input_fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "input_fuzz: every target ran $seconds s without a fault"
