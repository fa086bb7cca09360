#!/usr/bin/env bash
# The whole program under hostile output, on a private X server (Xvfb):
#
#   bench/flood.sh
#
# Each flood runs in a fresh program as its only session's "shell":
#   bel     4 MB of BEL (head -c 4000000 /dev/zero | tr '\0' '\a')
#   title   ten seconds of title changes (OSC 2), as fast as they go
#   da      1.3 million device-attribute queries (CSI c) from a program that
#           never reads the answers
#   random  50 MB of random bytes
#   idle    nothing for ten seconds: the machine's own noise, for reference
# While a flood runs, a small X client (bench/flood/ping.cpp) sends the window
# the window manager's liveness ping every 20 ms and times each answer; the
# toolkit answers it from the UI thread's event loop, so the longest wait is
# the longest an input event waited. After the flood (or NUVO_FLOOD_SECONDS,
# 60, whichever is first) the program's peak resident memory (VmHWM) is read.
#
# Prints one line per flood: peak RSS in MB, the pings' median, p99 and max
# wait in ms. Targets: peak under 150 MB and no wait over 100 ms.
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/. NUVO_FLOOD_ONLY="bel da" limits the floods.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
limit=${NUVO_FLOOD_SECONDS:-60}
floods=${NUVO_FLOOD_ONLY:-"idle bel title da random"}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v python3 >/dev/null || need+=(python3)
command -v g++ >/dev/null || need+=(g++)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
[ -f /usr/include/X11/Xlib.h ] || need+=(libx11-dev)
desktop_install flood "${need[@]}"

desktop_program
desktop_start flood nuvo-flood-bench 1920x1080x24
g++ -O2 -std=c++2b -o "$work/ping" bench/flood/ping.cpp -lX11

# Each flood's program: waits a moment for the window to be up, floods, then
# marks the end and stays, so the window keeps its session.
payload() {
  local kind=$1 script="$work/flood-$1.sh"
  {
    echo '#!/bin/sh'
    echo "while [ ! -e '$work/go' ]; do sleep 0.05; done"
    case $kind in
      bel) echo "head -c 4000000 /dev/zero | tr '\\0' '\\a'" ;;
      title) echo "python3 -c 'import sys, time
out = sys.stdout.buffer
end = time.time() + 10
n = 0
while time.time() < end:
    out.write(b\"\".join(b\"\\x1b]2;title %d\\x07\" % (n + i) for i in range(1000)))
    n += 1000
out.flush()'" ;;
      da) echo "python3 -c 'import sys; sys.stdout.buffer.write(b\"\\x1b[c\" * 1300000)'" ;;
      random) echo "head -c 50000000 /dev/urandom" ;;
      idle) echo "sleep 10" ;;
    esac
    echo "touch '$work/done'"
    echo "exec sleep 3600"
  } >"$script"
  chmod +x "$script"
  echo "$script"
}

printf '%-8s %10s %10s %10s %10s\n' flood peak_MB median_ms p99_ms max_ms
for kind in $floods; do
  rm -f "$work/go" "$work/done"
  home="$work/home-$kind"
  rm -rf "$home"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "check_updates": false}\n' "$(payload "$kind")" >"$home/.config/NUVOTerminal/settings.json"
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" "$bin" 2>"$work/nuvo-$kind.log" &
  term_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "flood: no window for $kind" >&2; cat "$work/nuvo-$kind.log" >&2; exit 1; }
  sleep 0.5  # the first frame and the session's start
  touch "$work/go"
  pings=$("$work/ping" "$window" "$limit" "$work/done")
  peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$term_pid/status")
  read -r _ _ _ _ _ median _ p99 _ max <<<"$pings"
  [ -e "$work/done" ] || echo "flood: $kind did not end within ${limit} s" >&2
  printf '%-8s %10s %10s %10s %10s\n' "$kind" "$(awk "BEGIN { printf \"%.1f\", $peak_kb / 1024 }")" "$median" "$p99" \
    "$max"
  kill -KILL "$term_pid" 2>/dev/null || true
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
done
