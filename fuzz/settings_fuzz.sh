#!/usr/bin/env bash
# A libFuzzer run of the settings reader and the theme-text parser (not part of
# CI): each input is read as a settings file (what it accepts must be written
# and read back to the same record) and parsed as a theme.
#   fuzz/settings_fuzz.sh [SECONDS]   (default 60)
# The theme parser needs the built-in themes, which the CMake build bundles, so
# this target is built through CMake with clang 16 (plain clang when there is
# none) in build-fuzz-settings/. Seeds: the built-in themes and a settings file
# with every kind of value. A crash leaves its input in
# build-fuzz-settings/settings-crashes/; replay it with
#   build-fuzz-settings/fuzz/fuzz_settings_reader FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz-settings
. fuzz/cmake_build.sh
fuzz_cmake_build "$build" fuzz_settings_reader

corpus="$build/settings-corpus"
crashes="$build/settings-crashes"
mkdir -p "$corpus" "$crashes"
cp assets/themes/* fuzz/seeds/settings_reader/* "$corpus/"

exec "$build/fuzz/fuzz_settings_reader" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$corpus"
