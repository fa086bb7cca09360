#!/usr/bin/env bash
# The program's periodic work from the sessions column, on a private desktop
# (bench/desktop.sh), with the companion hidden and no blinking cursor:
#   still: one idle shell, no orb moves: the UI thread's wake-ups and the CPU
#          time over NUVO_IDLE_SECONDS (10). The goal: no wake-ups from the tick.
#   orb:   one shell whose program reports working, so its orb ripples and the
#          window redraws every 80 ms tick. The goal: under 2 % of one core.
# Each run waits for the window, lets it settle for two seconds, then counts.
#
#   bench/sessions_idle.sh
#
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
seconds=${NUVO_IDLE_SECONDS:-10}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
desktop_install sessions "${need[@]}"

desktop_program
desktop_start sessions nuvo-sessions-idle 1280x1024x24
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$term_pid/stat"; }
# Context switches of the UI thread (the process's first thread): each one a wake-up.
wakeups() { awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$term_pid/task/$term_pid/status"; }

# A shell whose program reports working before the shell takes over.
printf '#!/bin/sh\nprintf '"'"'\\033]7501;state=working\\007'"'"'\nexec /bin/sh "$@"\n' >"$work/agent.sh"
chmod +x "$work/agent.sh"

measure() {  # label shell; sets `percent` and `woke`
  local label=$1 shell=$2 home="$work/home-$1"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "window_width": 900, "window_height": 560, "check_updates": false, "nuvo": false, %s}\n' \
    "$shell" '"cursor_blink": false' >"$home/.config/NUVOTerminal/settings.json"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" NUVO_LOG=nuvoterminal=debug \
    "$bin" >"$work/app-$label.log" 2>&1 &
  term_pid=$!
  timeout 60 xdotool search --sync --onlyvisible --all --pid "$term_pid" --name '^NUVOTerminal$' >/dev/null ||
    { echo "sessions: the window did not appear" >&2; tail -n 20 "$work/app-$label.log" >&2; exit 1; }
  sleep 2
  local a b wa wb
  a=$(cpu_ticks)
  wa=$(wakeups)
  sleep "$seconds"
  b=$(cpu_ticks)
  wb=$(wakeups)
  kill "$term_pid"
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
  percent=$(awk -v t=$((b - a)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
  woke=$((wb - wa))
  moved=$(grep -c 'status marks move' "$work/app-$label.log" || true)
}

measure still /bin/sh
still_cpu=$percent still_woke=$woke still_moved=$moved
measure orb "$work/agent.sh"
orb_cpu=$percent orb_woke=$woke orb_moved=$moved
echo "over ${seconds} s: no orb moving: ${still_woke} UI-thread wake-ups, ${still_cpu} % of one core," \
  "tick started ${still_moved} times; one orb moving: ${orb_woke} wake-ups, ${orb_cpu} % of one core," \
  "tick started ${orb_moved} times"
