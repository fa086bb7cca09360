#!/usr/bin/env bash
# The program's CPU use with the companion shown and the terminal idle, against
# the same program with her hidden, measured over 10 s on a private Xvfb, after
# a few seconds to settle: without a compositor (her frames are also cut to
# shape) and, where xcompmgr is installed, with one. The goal: under 2 % of one
# core with her shown.
#
#   bench/pet_idle_cpu.sh PATH/TO/nuvoterminal [SECONDS]
set -uo pipefail

bin=${1:?usage: pet_idle_cpu.sh PATH/TO/nuvoterminal [SECONDS]}
seconds=${2:-10}
work=$(mktemp -d /tmp/nuvo-pet-cpu-XXXXXX)
xvfb_pid=""
app_pid=""
cm_pid=""
cleanup() {
  for pid in "$app_pid" "$cm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
ticks=$(getconf CLK_TCK)

measure() {
  local shown=$1
  mkdir -p "$work/home/.config/NUVOTerminal"
  printf '{"shell": "/bin/sh", "window_width": 900, "window_height": 560, "check_updates": false, "nuvo": %s}\n' \
    "$shown" >"$work/home/.config/NUVOTerminal/settings.json"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    "$bin" >"$work/app.log" 2>&1 &
  app_pid=$!
  sleep 3
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
  sleep "$seconds"
  b=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""
  awk -v t=$((b - a)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

hidden=$(measure false)
shown=$(measure true)
composited="no xcompmgr"
if command -v xcompmgr >/dev/null; then
  xcompmgr >/dev/null 2>&1 &
  cm_pid=$!
  sleep 1
  composited=$(measure true)
fi
echo "idle CPU over ${seconds} s, % of one core: companion hidden ${hidden}, shown ${shown}," \
  "shown with a compositor ${composited}"
