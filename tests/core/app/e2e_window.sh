#!/usr/bin/env bash
# The real program on an X display, driven as a person would through xdotool:
# with a temporary HOME and settings file, its window appears titled
# "NUVOTerminal", typed keys reach the shell (a command writes a file), the
# shell's title reaches the window, and `exit` quits the program with status 0.
#
#   e2e_window.sh PATH/TO/nuvoterminal
#
# It runs on a private Xvfb when one can be started (so windows of tests running
# beside it cannot take the keyboard), else on $DISPLAY. Exit status 77 means
# skipped: no display, or no xdotool. Every wait polls a condition with a
# generous deadline, so a loaded two-core machine only makes it slower.
set -uo pipefail

bin=${1:?usage: e2e_window.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"
e2e_log_lines=40

command -v xdotool >/dev/null || skip "xdotool is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e

e2e_display 1280x800x24

running() { kill -0 "$app_pid" 2>/dev/null; }
alive_or_fail() { running || fail "the program ended early"; }

# Starts the program with `shell` in a fresh HOME; sets app_pid and home.
start() {
  local shell=$1 name=$2
  home="$work/$name"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "window_width": 900, "window_height": 560, "check_updates": false}\n' "$shell" \
    >"$home/.config/NUVOTerminal/settings.json"
  : >"$home/.zshrc"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" NUVO_LOG=nuvoterminal=info \
    "$bin" >"$work/$name.log" 2>&1 &
  app_pid=$!
}

# The window of the running program whose title matches `title` (a regex).
find_window() {
  local title=$1
  timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name "$title" 2>/dev/null | head -n1
}

# Types `text` and Return into window `wid` until `check...` holds (a key typed
# before the window took the keyboard is lost, so the line is typed again).
type_until() {
  local wid=$1 text=$2
  shift 2
  local attempt
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    # With no window manager the keyboard follows the pointer or the focus.
    xdotool mousemove --window "$wid" 200 200 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool key --clearmodifiers ctrl+u >/dev/null 2>&1
    xdotool type --delay 30 -- "$text" && xdotool key Return
    wait_for 20 "$@" && return 0
  done
  return 1
}

# Each thread of the program with where it waits, for a program that should have ended.
threads_of() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    [ -d "$task" ] || continue
    echo "  $(cat "$task/comm" 2>/dev/null): $(cut -d' ' -f3 "$task/stat" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)"
  done
}

# Types `exit` until the program ends (a line typed while the window lacks the
# keyboard is lost, as above), then returns the program's status.
exit_by_typing() {
  local wid=$1 attempt
  for attempt in 1 2 3; do
    running || break
    xdotool mousemove --window "$wid" 200 200 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool type --delay 30 "exit" && xdotool key Return
    wait_for 30 bash -c "! kill -0 $app_pid 2>/dev/null" && break
  done
  running && fail "the program did not quit after exit; its threads:
$(threads_of)"
  wait "$app_pid"
  local status=$?
  app_pid=""
  return "$status"
}

file_holds() { [ -f "$1" ] && grep -qx -- "$2" "$1"; }

# 1. A shell without integration: the title stays the program's own.
start /bin/sh plain
wid=$(find_window '^NUVOTerminal$')
[ -n "$wid" ] || fail "no window titled NUVOTerminal appeared"
type_until "$wid" "echo typed-in-sh >$work/sh.txt" file_holds "$work/sh.txt" typed-in-sh ||
  fail "typing did not reach the shell"
exit_by_typing "$wid" || fail "exit quit with status $?"
echo "ok: sh: window titled NUVOTerminal, typing reached the shell, exit quit with 0"

# 2. bash with its integration script: the shell names its folder in the title.
if command -v bash >/dev/null; then
  start "$(command -v bash)" bashhome
  wid=$(find_window '^bashhome$')
  [ -n "$wid" ] || fail "the shell's title never reached the window"
  type_until "$wid" "echo \"bash=\${BASH_VERSION:+yes} \$PWD\" >$work/bash.txt" \
    file_holds "$work/bash.txt" "bash=yes $home" ||
    fail "typing did not reach bash in its home folder: $(cat "$work/bash.txt" 2>/dev/null)"
  exit_by_typing "$wid" || fail "exit quit with status $?"
  echo "ok: bash: the title follows the shell, typing reached it in HOME, exit quit with 0"
fi
