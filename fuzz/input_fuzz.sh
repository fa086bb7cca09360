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
engine=(platform/vt/*.cpp)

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

# Seeds: a few inputs of each target's own layout (see the head of each fuzz/NAME.cpp).
seed() {
  local corpus=$1
  case $2 in
    keys_predicates)
      printf '\x00MarkdownDocument > NuvoInput && !Terminal' > "$corpus/predicate"
      printf '\x00(A || B) && (C || !(D > E))' > "$corpus/grouped"
      printf '\x01cmd-shift-] ctrl-alt-f12 secondary-k cmd--' > "$corpus/keystrokes" ;;
    key_encoder)
      printf '\x00\x00\x19a\x00plain paste\n' > "$corpus/letter"
      printf '\x07\x1f\x00\x00\x1b[201~evil\x03\r\n' > "$corpus/arrow_kitty" ;;
    drop_quoting)
      printf '\x00/tmp/a b/$(x)`y`' > "$corpus/posix"
      printf "\x01/tmp/it's \xe2\x80\x98q\xe2\x80\x99" > "$corpus/powershell"
      printf '\x02C:\\dir with space\\' > "$corpus/cmd" ;;
    plain)
      printf 'Build\x1b[31m done \xe2\x80\xae\xc2\x9b\xff' > "$corpus/title" ;;
    links)
      printf '\x28\x05see https://example.com/a_(b). and ./src/main/main.cpp:12:3 \x1b]8;;http://x\x07link\x1b]8;;\x07' \
        > "$corpus/line" ;;
    find_grid)
      printf '\x04\x05a.c\x1b[1mabc\r\nxabcx\r\n\xe4\xb8\xad\xe6\x96\x87abc' > "$corpus/regex"
      printf '\x03\x03abc\r\nABC abcabc' > "$corpus/word" ;;
  esac
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(keys_predicates key_encoder drop_quoting plain links find_grid)

failed=()
for name in "${targets[@]}"; do
  mkdir -p "$out/$name-corpus" "$out/$name-crashes"
  # shellcheck disable=SC2046 # the source lists are globs and plain paths
  "$cxx" "${flags[@]}" "${base[@]}" $(sources "$name") "fuzz/$name.cpp" -lfmt -lpcre2-8 -licuuc -o "$out/fuzz_$name"
  seed "$out/$name-corpus" "$name"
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
