#!/usr/bin/env bash
# The program's CPU use with the companion shown and the terminal idle, against
# the same program with her hidden, on a private desktop (bench/desktop.sh):
# without a compositor (her frames are also cut to shape) and, where xcompmgr
# is installed, with one. Each run waits for its windows, lets them settle for
# two seconds and reads the program's CPU time over NUVO_PET_SECONDS (10), and
# the X server's beside it: her pixels and her shape are the server's work too,
# on the one thread that also shows the terminal's frames.
# The goal: under 2 % of one core with her shown.
#
#   bench/pet_idle_cpu.sh
#
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
seconds=${NUVO_PET_SECONDS:-10}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
desktop_install pet "${need[@]}"

desktop_program
desktop_start pet nuvo-pet-cpu 1280x1024x24
ticks=$(getconf CLK_TCK)
cm_pid=""
cleanup() {
  if [ -n "$cm_pid" ]; then kill "$cm_pid" 2>/dev/null || true; wait "$cm_pid" 2>/dev/null || true; fi
  desktop_cleanup
}
trap cleanup EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent_of() { awk -v t="$1" -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

measure() {  # shown (true or false); sets `percent` (the program) and `server` (the X server)
  local shown=$1 home="$work/home-$1"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "/bin/sh", "window_width": 900, "window_height": 560, "check_updates": false, "nuvo": %s}\n' \
    "$shown" >"$home/.config/NUVOTerminal/settings.json"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$bin" >"$work/app.log" 2>&1 &
  term_pid=$!
  local title='^NUVOTerminal$'
  [ "$shown" = true ] && title='^Nuvo$'
  timeout 60 xdotool search --sync --onlyvisible --all --pid "$term_pid" --name "$title" >/dev/null ||
    { echo "pet: the program's windows did not appear" >&2; tail -n 20 "$work/app.log" >&2; exit 1; }
  sleep 2
  local a b xa xb
  a=$(cpu_ticks "$term_pid")
  xa=$(cpu_ticks "$xvfb_pid")
  sleep "$seconds"
  b=$(cpu_ticks "$term_pid")
  xb=$(cpu_ticks "$xvfb_pid")
  kill "$term_pid"
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
  percent=$(percent_of $((b - a)))
  server=$(percent_of $((xb - xa)))
}

measure false
hidden="$percent (X server $server)"
measure true
shown="$percent (X server $server)"
composited="no xcompmgr"
if command -v xcompmgr >/dev/null; then
  xcompmgr >/dev/null 2>&1 &
  cm_pid=$!
  measure true
  composited="$percent (X server $server, xcompmgr not counted)"
fi
echo "idle CPU over ${seconds} s, % of one core: companion hidden ${hidden}, shown ${shown}," \
  "shown with a compositor ${composited}"
