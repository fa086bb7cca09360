#!/usr/bin/env bash
# The Files panel in the whole program, on a private desktop (bench/desktop.sh),
# with the Files tab of the side panel shown and bash (with the program's shell
# integration) as the session's shell. For folders of 20,000, 200,000 and
# 800,000 empty files, each with a program of its own:
#   rows:  the shell `cd`s from an empty folder into the folder, NUVO_FILES_RUNS
#          (5) times; the time from the shell's report of the folder (OSC 7, at
#          its prompt; the program's log line of it) to the panel's rows on
#          screen, read back from the X server (bench/files_panel/probe.cpp)
#          until the panel shows again the picture it settled on the first time.
#   wheel: 30 wheel notches over the panel, one every 50 ms; the program's
#          processor time per notch (/proc/PID/stat utime + stime, less what the
#          program spent idle over as long), and its peak resident memory
#          (VmHWM) once the first `cd` has settled and at the end of the run.
# Then, for a Git work tree of 20,000 untracked files, the same `cd` to the
# panel's Git marks on screen: the panel's rows with their marks, the picture
# it settled on. A picture seen before the log's line of what it waits for
# (the listing read, the marks) is reported on standard error.
#
# The goals are for the panel's frames, in-process (`nuvo_bench
# --benchmark_filter=BM_Files`): under 16 ms at 200,000 files and under 50 ms
# at 800,000. This script only reports.
#
#   bench/files_panel.sh
#
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/. The folders are made once in the run's temporary folder
# (about a minute) and removed with it.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
runs=${NUVO_FILES_RUNS:-5}
notches=30

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
command -v git >/dev/null || need+=(git)
command -v bash >/dev/null || need+=(bash)
command -v python3 >/dev/null || need+=(python3)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/X11/Xlib.h ] || need+=(libx11-dev)
desktop_install files-panel "${need[@]}"

desktop_program
desktop_start files-panel nuvo-files-panel 1600x1000x24
g++ -O2 -std=c++2b -o "$work/probe" bench/files_panel/probe.cpp -lX11
ticks=$(getconf CLK_TCK)

echo "files-panel: making the folders..." >&2
mkdir -p "$work/empty"
python3 - "$work" <<'EOF'
import os, subprocess, sys
work = sys.argv[1]
def fill(folder, count):
    os.makedirs(folder)
    for i in range(count):
        # Names of mixed case and length, as bench/files_bench.cpp makes them.
        name = ("file-" if i % 3 else "File_") + str(i * 7919 % count) + ".txt"
        os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
for count in (20000, 200000, 800000):
    fill(f"{work}/files-{count}", count)
fill(f"{work}/git-20000", 20000)
subprocess.run(["git", "init", "-q", "-b", "main", f"{work}/git-20000"], check=True,
               env=dict(os.environ, GIT_CONFIG_NOSYSTEM="1"))
EOF

cpu_ticks() { awk '{print $14 + $15}' "/proc/$term_pid/stat"; }
peak_mb() { awk '/VmHWM/ {printf "%d", $2 / 1024}' "/proc/$term_pid/status"; }
# The panel's rectangle on the screen: the window's right panel_width pixels,
# below its tab strip and above its lower edge.
panel_width=360
area=()
probe() { "$work/probe" "$1" "${area[@]}" "${@:2}"; }

start() {  # name
  local name=$1 home="$work/home-$1"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "show_panel": true, "panel": "files", "panel_width": %d, "show_sessions": false,
 "window_width": 1200, "window_height": 800, "cursor_blink": false, "check_updates": false, "nuvo": false}\n' \
    "$(command -v bash)" "$panel_width" >"$home/.config/NUVOTerminal/settings.json"
  log="$work/log-$name.txt"
  (cd "$work/empty" && exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" GIT_CONFIG_NOSYSTEM=1 \
    NUVO_LOG="nuvoterminal=info,nuvoterminal::term::tap=debug,nuvoterminal::files=debug" "$bin" 2>"$log") &
  term_pid=$!
  window=""
  local deadline=$((SECONDS + 60)) best id
  while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    gone "$term_pid" && break
    best=0
    for id in $(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null || true); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ $((WIDTH * HEIGHT)) -gt "$best" ]; then best=$((WIDTH * HEIGHT)); window=$id; fi
    done
  done
  [ -n "$window" ] || { echo "files-panel: no window" >&2; tail -n 20 "$log" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  area=($((X + WIDTH - panel_width + 8)) $((Y + 80)) $((panel_width - 24)) $((HEIGHT - 120)))
  # The pointer rests over the terminal, where it lights up no row of the panel.
  xdotool mousemove $((X + 100)) $((Y + 200))
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 1
  go "$work/empty"
}
stop() {
  kill "$term_pid" 2>/dev/null || true
  wait_for 5 gone "$term_pid" || kill -KILL "$term_pid" 2>/dev/null || true
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
}

lines() { grep -c "$1" "$log" || true; }
more_lines() { [ "$(lines "$1")" -gt "$2" ]; }
reports() { lines ": folder $1\$"; }
# Types `cd FOLDER` and, unless told "typed", Return; waits for the report.
go() {  # folder [typed]
  local before
  before=$(reports "$1")
  xdotool type --delay 5 "cd '$1'"
  [ "${2:-}" = typed ] && return 0
  xdotool key Return
  wait_for 30 more_lines ": folder $1\$" "$before" ||
    { echo "files-panel: the shell did not report $1" >&2; exit 1; }
}
# Waits until the panel's picture holds still for a second.
settle() {
  local i
  probe grab "$work/still-a"
  for i in $(seq 120); do
    sleep 1
    probe grab "$work/still-b"
    cmp -s "$work/still-a" "$work/still-b" && return 0
    mv "$work/still-b" "$work/still-a"
  done
  echo "files-panel: the panel never held still" >&2
  exit 1
}

# The last log line's time, in microseconds since the epoch, that matches the pattern.
logged_at() {  # pattern
  python3 - "$log" "$1" <<'EOF'
import datetime, re, sys
path, pattern = sys.argv[1], re.compile(sys.argv[2])
found = None
for line in open(path, errors="replace"):
    if pattern.search(line):
        found = line
if found is None:
    print("none")
else:
    stamp = datetime.datetime.strptime(found[1:found.index("Z")], "%Y-%m-%dT%H:%M:%S.%f")
    print(int(stamp.replace(tzinfo=datetime.timezone.utc).timestamp() * 1_000_000))
EOF
}

# `cd` into FOLDER `runs` times from the empty folder; prints the times (ms)
# from the report to the settled picture, each checked against the log line
# of APPLIED (a pattern) coming first.
timed() {  # folder applied
  local folder=$1 applied=$2 i shown reported done_at applied_before
  applied_before=$(lines "$applied")
  go "$folder"
  wait_for 120 more_lines "$applied" "$applied_before" ||
    { echo "files-panel: no '$applied' in the log" >&2; exit 1; }
  settle
  probe grab "$work/reference"
  peak_mb >"$work/peak-first"
  local times=()
  for i in $(seq "$runs"); do
    go "$work/empty"
    settle
    probe grab "$work/before"
    if cmp -s "$work/before" "$work/reference"; then
      echo "files-panel: the empty folder looks like $folder" >&2
      exit 1
    fi
    go "$folder" typed
    probe wait "$work/reference" 60 >"$work/wait.txt" &
    local waiter=$!
    wait_for 10 grep -q ready "$work/wait.txt"
    local before
    before=$(reports "$folder")
    xdotool key Return
    wait "$waiter"
    shown=$(tail -n1 "$work/wait.txt")
    wait_for 30 more_lines ": folder $folder\$" "$before" ||
      { echo "files-panel: the shell did not report $folder" >&2; exit 1; }
    if [ "$shown" = ready ] || [[ "$shown" == timeout* ]]; then
      echo "files-panel: $folder: the panel never showed its picture again ($shown)" >&2
      times+=(timeout)
      continue
    fi
    reported=$(logged_at ": folder $folder\$")
    done_at=$(logged_at "$applied")
    if [ "$done_at" = none ] || [ "$done_at" -gt "$shown" ] || [ "$done_at" -lt "$reported" ]; then
      echo "files-panel: $folder: the picture came before the log's '$applied'" >&2
    fi
    times+=("$(awk -v a="$reported" -v b="$shown" 'BEGIN { printf "%.0f", (b - a) / 1000 }')")
  done
  echo "${times[*]}"
}

# Processor time of `notches` wheel notches over the panel, less the program's
# idle time over as long; sets per_notch (ms).
wheel() {
  local span=$((notches * 50 + 1000)) a b c d
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - panel_width / 2)) $((Y + HEIGHT / 2))
  sleep 1
  a=$(cpu_ticks)
  sleep "$(awk -v s="$span" 'BEGIN { print s / 1000 }')"
  b=$(cpu_ticks)
  c=$(cpu_ticks)
  xdotool click --repeat "$notches" --delay 50 5
  sleep 1
  d=$(cpu_ticks)
  per_notch=$(awk -v busy=$((d - c)) -v idle=$((b - a)) -v hz="$ticks" -v n="$notches" \
    'BEGIN { printf "%.1f", (busy - idle) * 1000 / hz / n }')
}

results=()
for count in 20000 200000 800000; do
  folder="$work/files-$count"
  echo "files-panel: $count files..." >&2
  start "files-$count"
  rows=$(timed "$folder" "files: $folder holds $count\$")
  wheel
  peak=$(peak_mb)
  stop
  results+=("$(printf '%7d files: rows shown after (ms): %s; %d wheel notches: %s ms of processor time each;' \
    "$count" "$rows" "$notches" "$per_notch") peak resident $(cat "$work/peak-first") MB after the first cd, $peak MB by the end")
done

echo "files-panel: a Git work tree of 20,000 untracked files..." >&2
folder="$work/git-20000"
start git-20000
marks=$(timed "$folder" "files: 20000 Git marks in $folder\$")
stop

echo "Files panel, ${runs} runs each (bash at $(command -v bash), window 1200x800, panel ${panel_width} px):"
printf '%s\n' "${results[@]}"
echo "Git work tree of 20,000 untracked files: Git marks shown after (ms): $marks"
