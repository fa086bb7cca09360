#!/usr/bin/env bash
# The sessions column of the real program on an X display, driven through
# xdotool: three sessions; a bell rung in a hidden one marks its row with the
# bell; double-clicking a row and typing a name renames that session, and the
# window title follows the name.
#
#   e2e_sessions.sh PATH/TO/nuvoterminal [SHOTS_DIR]
#
# With SHOTS_DIR the window is saved there as PNG at each step. It runs on a
# private Xvfb (under openbox when it is installed, so the window manager
# decorates the window as on a desktop). Exit status 77 means skipped: no
# display, or no xdotool or ImageMagick. Every wait polls with a generous
# deadline, so a loaded machine only makes it slower.
set -uo pipefail

bin=${1:?usage: e2e_sessions.sh PATH/TO/nuvoterminal [SHOTS_DIR]}
shots=${2:-}
source "$(dirname "$0")/e2e_desktop.sh"
e2e_log_lines=60

command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null && command -v convert >/dev/null || skip "ImageMagick is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-sessions

command -v Xvfb >/dev/null || skip "no Xvfb"
e2e_xvfb -screen 0 1280x800x24
if command -v openbox >/dev/null; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  helper_pids+=($!)
  sleep 1
fi

running() { kill -0 "$app_pid" 2>/dev/null; }
alive_or_fail() { running || fail "the program ended early"; }

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
# The right column is hidden: only the sessions and terminal columns matter here.
printf '{"shell": "/bin/sh", "window_width": 1000, "window_height": 600, "check_updates": false, "show_panel": false, "sessions_width": 240}\n' \
  >"$home/.config/NUVOTerminal/settings.json"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" NUVO_LOG=nuvoterminal=debug NUVO_SCALE=${NUVO_SCALE:-1} \
  "$bin" >"$work/app.log" 2>&1 &
app_pid=$!

e2e_window

logged() { grep -qF -- "$1" "$work/app.log"; }
# At least `n` sessions opened so far.
opened() { [ "$(grep -cF -- 'opens in' "$work/app.log")" -ge "$1" ]; }

focus() {
  xdotool mousemove --window "$wid" 600 300 >/dev/null 2>&1
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus "$wid" >/dev/null 2>&1
}

# Presses `keys` until `check...` holds (a key pressed before the window took
# the keyboard is lost).
press_until() {
  local keys=$1 attempt
  shift
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    focus
    xdotool key --clearmodifiers "$keys" >/dev/null 2>&1
    wait_for 15 "$@" && return 0
  done
  return 1
}

shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window "$wid" "$shots/$1.png" 2>/dev/null
}

# 1. Three sessions: the first, and two more from the new-session key.
wait_for 60 logged "app: session 1 shown" || fail "the first session was never shown"
press_until super+t opened 2 || fail "super+t started no second session"
press_until super+t opened 3 || fail "super+t started no third session"
wait_for 30 logged "app: session 3 shown" || fail "the third session was never shown"
echo "ok: three sessions"

# 2. The third session rings its bell while the first is shown.
focus
xdotool type --delay 30 -- "sleep 5; printf '\\a'" && xdotool key Return
press_until super+1 bash -c "tail -n 5 '$work/app.log' | grep -qF 'app: session 1 shown'" ||
  fail "super+1 did not show the first session"
wait_for 40 logged "app: a bell in hidden session 3" || fail "no bell reached the hidden third session"
sleep 0.5
shot bell

# The rows are equally tall and start below the header; find the third row by
# the bell icon's warning colour: a saturated warm pixel in the sessions column.
warm_pixels() {
  import -window "$wid" "$work/now.png" 2>/dev/null || return 1
  convert "$work/now.png" -crop 240x400+0+0 +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 {
      r = $3 + 0; g = $4 + 0; b = $5 + 0
      if (r > 180 && g > 150 && r - b > 50) n++
    } END { print n + 0 }'
}
warm=$(warm_pixels)
[ "${warm:-0}" -ge 12 ] || fail "no bell mark drawn in the sessions column ($warm warm pixels)"
echo "ok: a bell in a hidden session marks its row ($warm warm pixels)"

# 3. Double-click the second row and type its name: the window title follows.
# The list starts 46 px down (header and padding) and each row of a title and
# a folder line takes 51 px, at scale 1.
row_y() { echo $(( (46 + ($1 - 1) * 51 + 25) * ${NUVO_SCALE:-1} )); }
y=$(row_y 2)
for attempt in 1 2 3; do
  alive_or_fail
  focus
  xdotool mousemove --window "$wid" $((120 * ${NUVO_SCALE:-1})) "$y" click --repeat 2 --delay 60 1
  wait_for 10 logged "app: session 2 is renamed in place" && break
done
logged "app: session 2 is renamed in place" || fail "double-clicking the second row did not start its rename"
shot rename
xdotool type --delay 30 -- "build box" && xdotool key Return
renamed=$(timeout 30 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name '^build box$' 2>/dev/null | head -n1)
[ -n "$renamed" ] || fail "the window title did not follow the new name: $(xdotool getwindowname "$wid")"
wait_for 10 logged 'is named "build box"' || fail "the rename was not kept"
sleep 0.5
shot renamed
echo "ok: the second row renamed by a double-click, the window titled \"build box\""

# 4. The quit key ends the program with status 0.
press_until super+q bash -c "! kill -0 $app_pid 2>/dev/null" || fail "super+q did not quit"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program quit with status $status"
echo "ok: super+q quit with 0"
