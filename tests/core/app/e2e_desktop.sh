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
  work=$(mktemp -d "/tmp/$1-XXXXXX")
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
