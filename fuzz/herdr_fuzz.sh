#!/usr/bin/env bash
# A libFuzzer run of herdr's reply reader and client rules (not part of CI).
#   fuzz/herdr_fuzz.sh [SECONDS]   (default 60)
# Built from its own sources with clang 16, as fuzz/tap_fuzz.sh explains
# (apt-get install clang-16 libclang-rt-16-dev). A crash leaves its input in
# build-fuzz/herdr-crashes/; replay it with build-fuzz/fuzz_herdr_reply FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cxx=${CXX_FUZZ:-clang++-16}
command -v "$cxx" >/dev/null || { echo "herdr_fuzz: $cxx not found (apt-get install clang-16 libclang-rt-16-dev)" >&2; exit 1; }

out=build-fuzz
mkdir -p "$out/herdr-corpus" "$out/herdr-crashes"
sources=(src/term/herdr.cpp src/term/herdr/unix.cpp src/term/unix.cpp src/term/sigchld.cpp src/term/utf8.cpp
         src/settings/text.cpp src/settings/decimal.cpp platform/ui/app/log.cpp fuzz/herdr_reply.cpp)
"$cxx" -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -g \
  -fsanitize=fuzzer,address,undefined -I. -Iplatform "${sources[@]}" -lfmt -o "$out/fuzz_herdr_reply"

# Seeds: a snapshot with every key, herdr's error, and a client's arguments and environment.
printf '%s' '{"id":"nuvoterminal","result":{"snapshot":{"focused_pane_id":"p","panes":[{"pane_id":"p","cwd":"/w"}],"agents":[{"pane_id":"p","agent_status":"blocked","agent":"a","display_agent":"d","name":"n","title":"t","terminal_title_stripped":"s"}]}}}' \
  > "$out/herdr-corpus/snapshot"
printf '%s' '{"error":{"code":"busy","message":"try later"},"result":null}' > "$out/herdr-corpus/error"
printf 'herdr\0--session\0w\0client\0HOME=/h\0XDG_CONFIG_HOME=\0HERDR_SESSION=s\0' > "$out/herdr-corpus/client"

exec "$out/fuzz_herdr_reply" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -artifact_prefix="$out/herdr-crashes/" "$out/herdr-corpus"
