#!/usr/bin/env bash
# Writes src/main/startup_order.txt: the code sections of the functions the
# program runs from its start to an idle window with one bash session, which
# the link lays out first and side by side (see src/CMakeLists.txt).
#
#   tools/startup_order/startup_order.sh build/ci/src/nuvoterminal
#
# The program runs under valgrind's callgrind on a private X server for
# NUVO_ORDER_SECONDS (40) and is then ended as a user would end it; every
# function it ran in its own file is listed. Run it again after large changes
# to what the start does: a function missing from the list still works, it
# only lands among the rest of the code.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=$(realpath "$1")
. bench/desktop.sh
need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v valgrind >/dev/null || need+=(valgrind)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
desktop_install order "${need[@]}"
desktop_start order nuvo-order 3000x1800x24

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
printf '{"shell": "%s", "window_width": 1200, "window_height": 760, "check_updates": false}\n' \
  "$(command -v bash)" >"$home/.config/NUVOTerminal/settings.json"
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  valgrind --tool=callgrind --callgrind-out-file="$work/calls" --demangle=no --compress-strings=no \
  --compress-pos=no "$bin" 2>"$work/valgrind.log" &
term_pid=$!
sleep "${NUVO_ORDER_SECONDS:-40}"
kill "$term_pid"
wait_for 60 gone "$term_pid" || kill -KILL "$term_pid"
wait "$term_pid" 2>/dev/null || true
term_pid=""
python3 tools/startup_order/order_sections.py "$work/calls" "$bin" >src/main/startup_order.txt
echo "order: $(wc -l <src/main/startup_order.txt) sections in src/main/startup_order.txt" >&2
