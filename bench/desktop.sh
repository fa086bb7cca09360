# A private desktop for the benchmarks that run whole programs, sourced by them:
#
#   . bench/desktop.sh
#   desktop_install app xvfb xdotool ...   # the Debian packages given, when any is missing
#   desktop_program                        # sets bin: NUVO_APP_BIN, or a Release build in build-bench/
#   desktop_start app nuvo-app-bench 3000x1800x24
#
# desktop_start makes the folder `work`, starts a private X server (Xvfb) of the
# given screen (on display NUVO_BENCH_DISPLAY when set, else on the first free
# one), one more client kept on it (so the server never resets between
# programs, as a desktop's never does) and a private D-Bus session bus (without
# one, libraries start one of their own on every start), and exports DISPLAY and
# DBUS_SESSION_BUS_ADDRESS. On exit the program in `term_pid`, the server, the
# client and the bus are ended and `work` is removed.
#
# wait_for SECONDS COMMAND... polls every 0.05 s until COMMAND succeeds;
# gone PID tells whether the process has ended. wait_exit SECONDS PID waits for
# the child PID to end without waking in between: nothing beside a program being
# timed should fork a `sleep` every 0.05 s (on this virtual machine a 20 MiB
# flood took a median 369 ms beside such a poll and 303 ms without, in
# alternating runs). Past SECONDS it ends the child (SIGTERM, then SIGKILL 3 s
# later) and returns false.

desktop_install() {  # label package...
  local label=$1
  shift
  [ $# -gt 0 ] || return 0
  echo "$label: installing $*..." >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "$@" >/dev/null
}

desktop_program() {
  bin=${NUVO_APP_BIN:-}
  if [ -z "$bin" ]; then
    local build=build-bench
    if [ ! -f "$build/build.ninja" ]; then
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVO_TESTS=OFF >/dev/null
    fi
    cmake --build "$build" --target nuvoterminal -j "$(( $(nproc) > 4 ? 4 : $(nproc) ))" >/dev/null
    bin="$build/src/nuvoterminal"
  fi
  bin=$(realpath "$bin")
}

wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }
wait_exit() {
  local seconds=$1 pid=$2 watchdog status=0
  (
    fired=0
    trap 'kill "$nap" 2>/dev/null; exit "$fired"' TERM
    sleep "$seconds" &
    nap=$!
    wait "$nap"
    fired=1
    kill -TERM "$pid" 2>/dev/null || exit 1
    sleep 3 &
    nap=$!
    wait "$nap"
    kill -KILL "$pid" 2>/dev/null
    exit 1
  ) &
  watchdog=$!
  wait "$pid" 2>/dev/null || true
  kill -TERM "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || status=$?
  return "$status"
}

term_pid=""
xvfb_pid=""
bus_pid=""
spy_pid=""
desktop_cleanup() {
  if [ -n "$term_pid" ]; then kill -KILL "$term_pid" 2>/dev/null || true; wait "$term_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
  if [ -n "$spy_pid" ]; then kill "$spy_pid" 2>/dev/null || true; fi
  if [ -n "${work:-}" ]; then rm -rf "$work"; fi
}

desktop_start() {  # label work-prefix screen
  local label=$1 prefix=$2 screen=$3
  work=$(mktemp -d "/tmp/$prefix-XXXXXX")
  trap desktop_cleanup EXIT
  if [ -n "${NUVO_BENCH_DISPLAY:-}" ]; then
    # A display number of the caller's choosing, on a machine where others are taken.
    echo "${NUVO_BENCH_DISPLAY#:}" >"$work/display"
    Xvfb ":${NUVO_BENCH_DISPLAY#:}" -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    sleep 1
  else
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
  fi
  wait_for 60 test -s "$work/display" || { echo "$label: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  unset WAYLAND_DISPLAY
  xprop -root -spy >/dev/null 2>&1 &
  spy_pid=$!
  dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus-address" 4>"$work/bus-pid" \
    2>"$work/bus.log"
  bus_pid=$(head -n1 "$work/bus-pid")
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
}
