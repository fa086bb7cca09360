# Sourced by the end-to-end scripts: skipping and failing, a work folder that
# goes at exit together with every process the script started, a poll with a
# deadline, a private X server, and commands typed into the program's session.

# Exit status 77 tells ctest the script was skipped.
skip() { echo "skipped: $*"; exit 77; }

# Fails with the last `e2e_log_lines` lines of each log in the work folder; a
# script that shows its logs otherwise defines its own `fail` after this file.
e2e_log_lines=40
fail() {
  echo "FAIL: $*" >&2
  for log in "${work:-/nonexistent}"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n "$e2e_log_lines" "$log" >&2
  done
  exit 1
}

# Makes `work` under /tmp with the given name prefix and arranges the clean-up.
# The script keeps its program in `app_pid` and other helpers in `helper_pids`.
e2e_work() {
  work=$(mktemp -d "/tmp/$1-XXXXXX") || { echo "$1: cannot make a scratch folder under /tmp" >&2; exit 1; }
  app_pid=""
  xvfb_pid=""
  helper_pids=()
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  for pid in "$app_pid" "${helper_pids[@]}" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}

# Polls `command...` every 0.1 s until it succeeds or `seconds` pass.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# Starts Xvfb with the given arguments on a free display and exports DISPLAY.
# -displayfd picks the display number and writes it once the server listens.
# -noreset: between two runs of the program no client is left, and a server
# resetting then refuses the next one for a moment.
e2e_xvfb() {
  Xvfb -displayfd 3 "$@" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# A private Xvfb with a screen of `geometry` (such as 1280x800x24) where Xvfb is
# installed, else the display DISPLAY names; skipped with neither.
e2e_display() {
  if command -v Xvfb >/dev/null; then
    e2e_xvfb -screen 0 "$1"
  fi
  [ -n "${DISPLAY:-}" ] || skip "no X display"
}

# The program (`app_pid`) still runs.
alive_or_fail() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"; }

# Types a command line into the window `wid` until `check...` holds (keys typed
# before the window took the keyboard are lost, so the line is typed again).
run_until() {
  local text=$1 attempt
  shift
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    xdotool mousemove --window "$wid" 300 300 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool key --clearmodifiers ctrl+u >/dev/null 2>&1
    xdotool type --delay 20 -- "$text" && xdotool key Return
    wait_for 20 "$@" && return 0
  done
  return 1
}
exists() { [ -e "$1" ]; }
# A program named $1 runs under the session's shell (other tests' programs do not count).
in_session() {
  local shells
  shells=$(pgrep -d, -P "$app_pid") && pgrep -x "$1" -P "$shells" >/dev/null
}
not_in_session() { ! in_session "$1"; }

# For scripts whose program traces where the caret moves: fails with the last
# lines of the program's log (`$work/app.log`) but for those traces.
e2e_fail_with_app_log() {
  echo "FAIL: $*" >&2
  [ -f "${work:-}/app.log" ] && { echo "--- app.log (last lines)" >&2; grep -v 'caret moves' "$work/app.log" | tail -n 40 >&2; }
  exit 1
}

# The program's window, in `wid`, once it shows.
e2e_window() {
  wid=$(timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name 'NUVOTerminal' 2>/dev/null | head -n1)
  [ -n "$wid" ] || fail "no NUVOTerminal window appeared"
}

# Where cells are, learnt from the caret's rectangle, which the program traces
# in `$work/app.log` (NUVO_LOG with nuvoterminal::term::paint=trace). The last
# caret rectangle, "x y w h" in window pixels:
caret() { grep 'the caret moves to' "$work/app.log" | tail -n1 | sed -E 's/.*moves to ([-0-9.]+),([-0-9.]+) ([0-9.]+)x([0-9.]+).*/\1 \2 \3 \4/'; }
# The caret has stayed put for a second: the screen has settled.
settled() {
  local first now i
  first=$(caret)
  [ -n "$first" ] || return 1
  for i in 1 2 3 4 5; do
    sleep 0.2
    now=$(caret)
    [ "$now" = "$first" ] || return 1
  done
}
# Learns where cells are from the caret, which sits at (column, row).
measure() {
  local column=$1 row=$2 x y w h
  wait_for 30 settled || fail "the caret did not settle"
  read -r x y w h <<<"$(caret)"
  cell_w=$w
  cell_h=$h
  origin_x=$(awk -v x="$x" -v w="$w" -v c="$column" 'BEGIN { print x - c * w }')
  origin_y=$(awk -v y="$y" -v h="$h" -v r="$row" 'BEGIN { print y - r * h }')
}
# Moves the pointer over a cell, a third of the way in (past the middle with a third argument).
over() {
  local px py
  px=$(awk -v o="$origin_x" -v w="$cell_w" -v c="$1" -v r="${3:-}" 'BEGIN { printf "%d", o + (c + (r == "" ? 0.3 : 0.8)) * w }')
  py=$(awk -v o="$origin_y" -v h="$cell_h" -v l="$2" 'BEGIN { printf "%d", o + (l + 0.5) * h }')
  xdotool mousemove --window "$wid" "$px" "$py"
}
