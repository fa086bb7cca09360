#!/usr/bin/env bash
# The whole program seen from outside, beside alacritty and rxvt-unicode in the
# same run on the same machine and the same private X server (Xvfb, Mesa):
#
#   bench/app_throughput.sh
#
# 1. Throughput: each terminal, at 160 by 48 cells, runs a script that `cat`s a
#    20 MiB file of plain ASCII lines, then one of dense SGR colours, and exits.
#    The script takes the time around `cat`; the rate is bytes over that time.
#    Beside them, the raw rate of the kernel's pseudo-terminal: a reader that
#    discards what `cat` writes, which bounds every terminal. This machine's
#    speed changes from one minute to the next (the same build, run twice,
#    gives twice the rate in one run as in the other), so the figures are
#    taken in paired rounds: each round times the bare pty and every terminal
#    one after the other on the same stream (who goes first turns each round),
#    and each terminal's share of the raw rate is taken within its round. Every
#    round is printed; the figures held against the targets are the medians
#    over NUVO_APP_ROUNDS (5) rounds. The streams are kept in memory (a tmpfs)
#    so no round reads them from disk after the page cache let them go.
#    NUVO_APP_CPUS (a list for taskset, e.g. 4-7) holds the terminals, the raw
#    reader and the X server to the same processors; by default nothing is
#    pinned (a terminal runs more threads than the raw reader does, so a small
#    set of processors costs the terminal more than it costs the reader).
# 2. Start-up: time from starting the program to its main window's first frame
#    on screen (the UI framework's "window: first frame drawn" debug line,
#    stamped as it arrives). The program draws as it chooses on this machine
#    (with the CPU where there is no GPU); the way is printed. The user's case,
#    the figure held against the target, is the median of NUVO_APP_STARTS (5)
#    starts as an unprivileged user (NUVO_APP_USER, `nobody` by default, with
#    its own session bus and a fresh home each start; the bench runs as root
#    and switches to that user with setpriv): the first of them, reported
#    apart, finds an empty cache folder, where libX11 then keeps the compose
#    table it parsed for SDL's input method, and the starts after it read that
#    table back, as a desktop user's starts do. The same starts as root are
#    printed beside: libX11 keeps no compose cache for root, so each of them
#    parses the table (some 25 ms of CPU). Interleaved with both, a bare SDL
#    program (bench/sdl_floor.c, built here) opens a window of the same size
#    and shows one frame, as each user: the floor under any SDL program's start.
#    The same is then timed with OpenGL forced (NUVO_RENDERER=gl), as root:
#    its first start runs with an empty cache folder, so Mesa compiles every
#    shader (what a first start after installing or after a driver update
#    costs), and the starts after it share that cache folder as a user's
#    starts do. Run by a user other than root, the bench times that user's
#    starts only.
# 3. Idle memory: the resident set of the program with one bash session, a few
#    seconds after its prompt, split into anonymous and file-backed pages: as
#    the same unprivileged user (the user's case, held against the target),
#    as root (whose heap holds the parsed compose table, about 1 MB) and with
#    OpenGL forced.
#
# Everything runs on a private X server and a private D-Bus session bus, as on
# a desktop (without a bus, libraries start one of their own on every start),
# with one more client kept on the X server so it never resets between starts.
#
# Targets: throughput at least 90 % of the bare pty's rate in the same round and
# ahead of every peer, the first frame within 0.12 s drawing with the CPU, idle
# RSS at most 25 MB. The peers and the X server come from Debian and are
# installed when missing.
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/. NUVO_APP_MB changes the stream size.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
megabytes=${NUVO_APP_MB:-20}
rounds=${NUVO_APP_ROUNDS:-5}
starts=${NUVO_APP_STARTS:-5}
start_user=${NUVO_APP_USER:-nobody}
columns=160
lines=48

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v alacritty >/dev/null || need+=(alacritty)
command -v urxvt >/dev/null || need+=(rxvt-unicode)
[ -d /usr/share/fonts/X11/misc ] || need+=(xfonts-base)  # urxvt's default font
command -v python3 >/dev/null || need+=(python3)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
command -v cc >/dev/null || need+=(gcc)
command -v pkg-config >/dev/null || need+=(pkg-config)
pkg-config --exists sdl2 2>/dev/null || need+=(libsdl2-dev)
desktop_install app "${need[@]}"

desktop_program
# Large enough that no window is clamped to the screen.
desktop_start app nuvo-app-bench 3000x1800x24

processors=$(nproc)
cpus=${NUVO_APP_CPUS:-}
pin=()
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
  taskset -a -p -c "$cpus" "$xvfb_pid" >/dev/null
fi

# Pages of a file on disk that nobody reads for a while may be dropped (this
# host reclaims cold pages on its own), and a round would then time the disk.
streams=$work
user_dir=""
user_bus_pid=""
app_cleanup() {
  [ "$streams" = "$work" ] || rm -rf "$streams"
  [ -z "$user_bus_pid" ] || kill "$user_bus_pid" 2>/dev/null || true
  [ -z "$user_dir" ] || rm -rf "$user_dir"
  desktop_cleanup
}
trap app_cleanup EXIT
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  streams=$(mktemp -d /dev/shm/nuvo-app-streams-XXXXXX)
fi

echo "app: writing the ${megabytes} MiB streams..." >&2
python3 - "$streams" "$megabytes" <<'EOF'
import random, sys
work, mib = sys.argv[1], int(sys.argv[2])
size = mib * 1024 * 1024
rng = random.Random(7)
words = ["terminal", "grid", "cell", "frame", "the", "of", "render", "scroll", "line", "a", "glyph",
         "buffer", "cursor", "bytes", "x", "session", "shell", "prompt", "colour", "width"]
def lines(make):
    out, n = [], 0
    while n < size:
        line = make()
        out.append(line)
        n += len(line)
    data = "".join(out).encode()[:size]
    return data
def plain():
    return " ".join(rng.choice(words) for _ in range(rng.randint(4, 22))) + "\n"
def sgr():
    parts = []
    for _ in range(rng.randint(4, 16)):
        k = rng.randint(0, 3)
        if k == 0: parts.append("\x1b[38;5;%dm%s" % (rng.randint(0, 255), rng.choice(words)))
        elif k == 1: parts.append("\x1b[1;3%dm%s\x1b[0m" % (rng.randint(1, 7), rng.choice(words)))
        elif k == 2: parts.append("\x1b[48;2;%d;%d;%dm%s" % (rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255), rng.choice(words)))
        else: parts.append("\x1b[4;9%dm%s\x1b[24m" % (rng.randint(1, 7), rng.choice(words)))
    return " ".join(parts) + "\x1b[0m\n"
open(f"{work}/plain.txt", "wb").write(lines(plain))
open(f"{work}/sgr.txt", "wb").write(lines(sgr))
EOF

# A payload the terminals run instead of a shell: once the terminal has its
# size (a terminal may start it at a guess and resize it after), it
# times `cat` of one file into the terminal, writes "start end" in
# nanoseconds and the size it ran at, and exits.
payload() {
  local kind=$1 out=$2
  local script="$work/run-$kind-$(basename "$out").sh"
  cat >"$script" <<EOF
#!/bin/sh
i=0
while [ "\$(stty size)" != "$lines $columns" ] && [ \$i -lt 400 ]; do sleep 0.05; i=\$((i + 1)); done
size=\$(stty size)
start=\$(date +%s%N)
cat '$streams/$kind.txt'
end=\$(date +%s%N)
echo "\$start \$end \$size" >'$out'
EOF
  chmod +x "$script"
  echo "$script"
}
# Writes the size the terminal settles at: the first one past 80 by 24, held 0.5 s.
sizer() {
  local out=$1 script="$work/size-$(basename "$1").sh"
  cat >"$script" <<EOF
#!/bin/sh
i=0
while [ "\$(stty size)" = "24 80" ] && [ \$i -lt 400 ]; do sleep 0.05; i=\$((i + 1)); done
sleep 0.5
stty size >'$out'
EOF
  chmod +x "$script"
  echo "$script"
}

# Our program's settings for a run: a fresh HOME whose settings name `program` as the shell.
# A fresh home at `home` whose settings start `program` in a window of that size.
fresh_home() {  # home program width height
  local home=$1 program=$2 width=$3 height=$4
  rm -rf "$home"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "window_width": %s, "window_height": %s, "check_updates": false}\n' \
    "$program" "$width" "$height" >"$home/.config/NUVOTerminal/settings.json"
}
nuvo_home() {
  local name=$1 program=$2 width=$3 height=$4
  fresh_home "$work/home-$name" "$program" "$width" "$height"
  echo "$work/home-$name"
}
run_nuvo() {  # name program width height [extra env...]
  local name=$1 program=$2 width=$3 height=$4
  shift 4
  local home
  home=$(nuvo_home "$name" "$program" "$width" "$height")
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" "$@" "${pin[@]}" "$bin" 2>"$work/nuvo-$name.log" &
  term_pid=$!
}
run_terminal() {  # terminal script
  local terminal=$1 script=$2
  case "$terminal" in
    nuvoterminal) run_nuvo "run" "$script" "$nuvo_width" "$nuvo_height" ;;
    alacritty)
      "${pin[@]}" alacritty -o "window.dimensions.columns=$columns" -o "window.dimensions.lines=$lines" \
        -e "$script" >"$work/alacritty.log" 2>&1 &
      term_pid=$! ;;
    urxvt)
      "${pin[@]}" urxvt -geometry "${columns}x${lines}" -sl 10000 -e "$script" >"$work/urxvt.log" 2>&1 &
      term_pid=$! ;;
  esac
}
finish() {  # waits for the terminal to exit after its payload, without a poll beside the flood
  wait_exit 600 "$term_pid" || echo "app: pid $term_pid ran past 600 s and was ended" >&2
  term_pid=""
}
stop() {  # ends the terminal: SIGTERM, and SIGKILL when that is not enough
  kill "$term_pid" 2>/dev/null || true
  if ! wait_for 3 gone "$term_pid"; then
    echo "app: pid $term_pid outlived SIGTERM by 3 s; killed" >&2
    kill -KILL "$term_pid" 2>/dev/null || true
  fi
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
}
size_of() {  # terminal -> "rows columns" as its program saw it
  local out="$work/size-$1-$RANDOM.txt"
  run_terminal "$1" "$(sizer "$out")"
  finish
  cat "$out" 2>/dev/null || echo "? ?"
}

# Our window is given in pixels: find the cell size from two window sizes,
# then take the size that holds 160 by 48 cells.
nuvo_width=1600
nuvo_height=900
read -r r0 c0 <<<"$(size_of nuvoterminal)"
nuvo_width=2000
nuvo_height=1300
read -r r1 c1 <<<"$(size_of nuvoterminal)"
if ! [[ "$c0" =~ ^[0-9]+$ && "$c1" =~ ^[0-9]+$ ]] || [ "$c1" -le "$c0" ] || [ "$r1" -le "$r0" ]; then
  echo "app: cannot size the window (got '$r0 $c0' and '$r1 $c1'):" >&2
  cat "$work"/nuvo-run.log >&2
  exit 1
fi
cell_width=$(python3 -c "print(400 / ($c1 - $c0))")
line_height=$(python3 -c "print(400 / ($r1 - $r0))")
nuvo_width=$(python3 -c "print(round(1600 + ($columns - $c0) * $cell_width))")
nuvo_height=$(python3 -c "print(round(900 + ($lines - $r0) * $line_height))")
# The estimate can be a cell off either way; half-cell steps settle it.
for try in 1 2 3 4; do
  read -r r c <<<"$(size_of nuvoterminal)"
  [ "$r $c" = "$lines $columns" ] && break
  nuvo_width=$(python3 -c "print(round($nuvo_width + ($columns - $c) * $cell_width / 2))")
  nuvo_height=$(python3 -c "print(round($nuvo_height + ($lines - $r) * $line_height / 2))")
done

# The kernel's pseudo-terminal alone: cat into a pty whose master is read and
# dropped. Prints the nanoseconds from the fork to the end of the output.
raw_script="$work/raw.py"
cat >"$raw_script" <<'EOF'
import os, pty, sys, time, fcntl, termios, struct
path = sys.argv[1]
start = time.perf_counter_ns()
pid, fd = pty.fork()
if pid == 0:
    os.execvp("cat", ["cat", path])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 48, 160, 0, 0))
while True:
    try:
        if not os.read(fd, 1 << 16):
            break
    except OSError:
        break
end = time.perf_counter_ns()
os.waitpid(pid, 0)
print(end - start)
EOF

# One line per measurement: "round kind who bytes nanoseconds" (0 when it did not finish).
: >"$work/rates.txt"
for terminal in nuvoterminal alacritty urxvt; do
  echo "app: $terminal is $(size_of "$terminal") (rows columns)" >&2
done
contenders=(pty nuvoterminal alacritty urxvt)
for round in $(seq "$rounds"); do
  echo "app: throughput round $round of $rounds..." >&2
  for kind in plain sgr; do
    bytes=$(stat -c %s "$streams/$kind.txt")
    for turn in "${!contenders[@]}"; do
      who=${contenders[$(( (turn + round) % ${#contenders[@]} ))]}
      if [ "$who" = pty ]; then
        ns=$("${pin[@]}" python3 "$raw_script" "$streams/$kind.txt")
      else
        out="$work/time-$who-$kind-$round.txt"
        run_terminal "$who" "$(payload "$kind" "$out")"
        finish
        ns=0
        if [ -s "$out" ]; then
          read -r s e rows cols <"$out"
          [ "$rows $cols" = "$lines $columns" ] || echo "app: $who ran $kind at $rows by $cols" >&2
          ns=$(( e - s ))
        else
          echo "app: $who did not finish $kind in round $round" >&2
        fi
      fi
      echo "$round $kind $who $bytes $ns" >>"$work/rates.txt"
    done
  done
done
pin=()
[ -z "$cpus" ] || taskset -a -p -c "0-$((processors - 1))" "$xvfb_pid" >/dev/null
[ "$streams" = "$work" ] || rm -rf "$streams"
streams=$work

# Start-up: the first frame of the main window, stamped as its log line arrives.
idle_script="$work/idle.sh"
printf '#!/bin/sh\nexec sleep 120\n' >"$idle_script"
chmod +x "$idle_script"
# The unprivileged user's own folder (homes, cache folders, its idle script),
# its own session bus (a bus admits only its own user) and the bare SDL floor.
user_id=$(id -u "$start_user")
user_group=$(id -g "$start_user")
user_dir=$(mktemp -d "/tmp/nuvo-app-user-XXXXXX")
chmod 755 "$user_dir"
printf '#!/bin/sh\nexec sleep 120\n' >"$user_dir/idle.sh"
chmod 755 "$user_dir/idle.sh"
cc -O2 bench/sdl_floor.c $(pkg-config --cflags --libs sdl2) -o "$user_dir/sdl_floor"
as_user=()
user_bus=$DBUS_SESSION_BUS_ADDRESS
if [ "$(id -u)" -eq 0 ] && [ "$user_id" -ne 0 ]; then
  as_user=(setpriv "--reuid=$user_id" "--regid=$user_group" --clear-groups)
  chown "$user_id:$user_group" "$user_dir"
  if ! "${as_user[@]}" test -x "$bin"; then
    echo "app: $start_user cannot run $bin (a folder on its path is closed to other users)" >&2
    exit 1
  fi
  if ! "${as_user[@]}" xprop -root _NET_SUPPORTED >/dev/null 2>&1; then
    echo "app: $start_user cannot open the X server $DISPLAY" >&2
    exit 1
  fi
  "${as_user[@]}" dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/user-bus-address" 4>"$work/user-bus-pid" 2>"$work/user-bus.log"
  user_bus_pid=$(head -n1 "$work/user-bus-pid")
  user_bus=$(head -n1 "$work/user-bus-address")
fi
# One start of a kind: root's and the user's starts of the program, and the
# bare SDL program (bench/sdl_floor.c) as either. Start 0 of each kind begins
# with an empty cache folder: libX11 parses the locale's compose table and,
# for a user other than root, keeps it there for the starts after it.
start_once() {  # kind i [extra env...]
  local kind=$1 i=$2
  shift 2
  local runner=() line='window: first frame drawn at 1200 by 760' program=("$bin") home cache shell=$idle_script
  local stamp="$work/stamped-$kind-$i.log"
  case "$kind" in
    user*) runner=("${as_user[@]}"); cache="$user_dir/cache-$kind"; shell="$user_dir/idle.sh"; home="$user_dir/home-$kind-$i" ;;
    *) cache="$work/start-cache-$kind"; home="$work/home-start-$kind-$i" ;;
  esac
  case "$kind" in
    *floor) program=("$user_dir/sdl_floor" 1200 760); line='sdl_floor: first frame shown at 1200 by 760' ;;
  esac
  [ "$i" -ne 0 ] || rm -rf "$cache"
  fresh_home "$home" "$shell" 1200 760
  mkdir -p "$cache"
  [ ${#runner[@]} -eq 0 ] || chown -R "$user_id:$user_group" "$home" "$cache"
  # The user's floor keeps libX11's compose cache where the program keeps its own.
  local compose=()
  [ "$kind" != userfloor ] || compose=(XCOMPOSECACHE="$cache")
  # The stamping loop says when the line came through a pipe the script
  # blocks on: a poll would fork `grep` and `sleep` beside the start it times.
  local said="$work/first-$kind-$i.fifo"
  rm -f "$said"
  mkfifo "$said"
  exec 7<>"$said"
  local t0=$EPOCHREALTIME
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$cache" NUVO_LOG="nuvoterminal=info,ui=debug" "$@" "${compose[@]}" \
    "${runner[@]}" "${program[@]}" 7<&- 2> >(
      told=""
      while IFS= read -r l; do
        printf '%s %s\n' "$EPOCHREALTIME" "$l"
        if [ -z "$told" ] && [[ $l == *"$line"* ]]; then
          echo >"$said"
          told=1
        fi
      done >"$stamp"
    ) &
  term_pid=$!
  if read -r -t 60 -u 7 _; then
    echo "$i $t0 $(grep -m1 -F "$line" "$stamp" | cut -d' ' -f1)" >>"$work/starts-$kind.txt"
  else
    echo "app: start $i ($kind) drew no frame within 60 s" >&2
  fi
  exec 7<&-
  rm -f "$said"
  stop
  # The next start waits until the last one's teardown (its X resources,
  # its shell) is over, as a user's next start would.
  sleep 0.5
}
time_starts() {  # count kind... : the kinds' starts interleaved, each turn in another order
  local count=$1
  shift
  local kinds=("$@") kind i turn
  for kind in "${kinds[@]}"; do : >"$work/starts-$kind.txt"; done
  for i in $(seq 0 "$count"); do
    for turn in "${!kinds[@]}"; do
      kind=${kinds[$(( (turn + i) % ${#kinds[@]} ))]}
      case "$kind" in
        gl) start_once "$kind" "$i" NUVO_RENDERER=gl ;;
        user*) start_once "$kind" "$i" DBUS_SESSION_BUS_ADDRESS="$user_bus" ;;
        *) start_once "$kind" "$i" ;;
      esac
    done
  done
  for kind in "${kinds[@]}"; do
    grep -m1 -o 'display: drawing with .*' "$work/stamped-$kind-1.log" >"$work/drawing-$kind.txt" 2>/dev/null || true
  done
  cp "$work/stamped-user-1.log" "$work/startup-user.log" 2>/dev/null || true
}
if [ "$(id -u)" -eq 0 ]; then
  echo "app: timing $starts starts to the first frame as $start_user and as root, beside a bare SDL program..." >&2
  time_starts "$starts" user root userfloor rootfloor
else
  start_user=$(id -un)
  echo "app: timing $starts starts to the first frame as $start_user, beside a bare SDL program..." >&2
  time_starts "$starts" user userfloor
fi
echo "app: timing $starts starts with OpenGL, after one with no shader cache..." >&2
time_starts "$starts" gl

# Idle memory with one bash session, a few seconds after its prompt: as the
# user whose starts were timed (its compose cache filled by them; root parses
# the compose table into the heap on every start), then as root and with
# OpenGL forced.
idle_memory() {  # label [extra env...]
  local label=$1
  shift
  if [ "$label" = user ]; then
    local home="$user_dir/home-idle"
    fresh_home "$home" "$(command -v bash)" 1200 760
    [ ${#as_user[@]} -eq 0 ] || chown -R "$user_id:$user_group" "$home"
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$user_dir/cache-user" DBUS_SESSION_BUS_ADDRESS="$user_bus" \
      "${as_user[@]}" "$bin" 2>"$work/nuvo-idle-user.log" &
    term_pid=$!
  else
    run_nuvo "idle-$label" "$(command -v bash)" 1200 760 "$@"
  fi
  sleep 5  # the idle state is what is measured, so this wait is the point
  grep -E '^(VmRSS|RssAnon|RssFile|RssShmem|VmHWM):' "/proc/$term_pid/status" >"$work/memory-$label.txt" || true
  ls "/proc/$term_pid/task" 2>/dev/null | wc -l >"$work/threads-$label.txt"
  stop
}
idle_memory user
[ "$(id -u)" -ne 0 ] || idle_memory chosen
idle_memory gl NUVO_RENDERER=gl
threads=$(cat "$work/threads-user.txt")

python3 - "$work" "$threads" "$cpus" "$start_user" <<'EOF'
import sys, statistics
work, threads, start_user = sys.argv[1], sys.argv[2], sys.argv[4]
rates = {}  # (round, kind, who) -> MB/s
for line in open(f"{work}/rates.txt"):
    rnd, kind, who, size, ns = line.split()
    rates[(int(rnd), kind, who)] = int(size) / (int(ns) / 1e9) / 1e6 if int(ns) > 0 else 0.0
rounds = sorted({r for r, _, _ in rates})
cpus = sys.argv[3] or "any"
print(f"throughput, MB/s (10^6 bytes), 160x48 cells, processors {cpus}; each round times the bare pty and every terminal in turn")
print(f"{'stream':8} {'round':>6} {'raw pty':>8} {'nuvoterminal':>13} {'alacritty':>10} {'urxvt':>8} {'ours/raw':>9} {'ours/peer':>10}")
verdicts = []
for kind in ("plain", "sgr"):
    shares, leads = [], []
    for r in rounds:
        get = lambda who: rates.get((r, kind, who), 0.0)
        raw, ours = get("pty"), get("nuvoterminal")
        peer = max(get("alacritty"), get("urxvt"))
        share = ours / raw if raw and ours else None
        lead = ours / peer if peer and ours else None
        if share is not None: shares.append(share)
        if lead is not None: leads.append(lead)
        print(f"{kind:8} {r:6} {raw:8.1f} {ours:13.1f} {get('alacritty'):10.1f} {get('urxvt'):8.1f}"
              f" {share * 100 if share else 0:8.0f}% {lead or 0:9.2f}x")
    med = lambda who: statistics.median([rates.get((r, kind, who), 0.0) for r in rounds]) if rounds else 0.0
    share = statistics.median(shares) if shares else 0.0
    lead = statistics.median(leads) if leads else 0.0
    print(f"{kind:8} {'median':>6} {med('pty'):8.1f} {med('nuvoterminal'):13.1f} {med('alacritty'):10.1f} {med('urxvt'):8.1f}"
          f" {share * 100:8.0f}% {lead:9.2f}x")
    spread = f" (rounds {min(shares) * 100:.0f}-{max(shares) * 100:.0f}%)" if shares else ""
    verdicts.append(f"{kind}: {share * 100:.1f}% of the bare pty, median of {len(shares)} rounds{spread}, target 90%: "
                    + ("ok" if share >= 0.9 else "MISSED")
                    + f"; {lead:.2f}x the fastest peer, target ahead: " + ("ok" if lead > 1 else "MISSED"))
for v in verdicts:
    print(v)
def starts_of(label):
    try:
        rows = [l.split() for l in open(f"{work}/starts-{label}.txt")]
    except OSError:
        return [], []
    cold = [float(b) - float(a) for i, a, b in rows if i == "0"]
    warm = [float(b) - float(a) for i, a, b in rows if i != "0"]
    return cold, warm
def drawing(label):
    try:
        return open(f"{work}/drawing-{label}.txt").read().strip().removeprefix("display: drawing with ")
    except OSError:
        return "?"
def spread(warm):
    return f"median {statistics.median(warm)*1000:.0f} ms of {len(warm)} starts (min {min(warm)*1000:.0f}, max {max(warm)*1000:.0f})"
def floor(label):
    cold, warm = starts_of(label)
    if not warm:
        return ""
    return f"; bare SDL floor {statistics.median(warm)*1000:.0f} ms" + (f" ({cold[0]*1000:.0f} on its first)" if cold and label == "userfloor" else "")
cold, warm = starts_of("user")
if warm:
    med = statistics.median(warm)
    print(f"first frame, drawing with {drawing('user')}: {spread(warm)} as {start_user}, the user's case"
          + (f"; {cold[0]*1000:.0f} ms on the first start, which fills libX11's compose cache" if cold else "")
          + floor("userfloor") + f"; target 120 ms: {'ok' if med <= 0.12 else 'MISSED'}")
cold, warm = starts_of("root")
if warm:
    print(f"first frame, drawing with {drawing('root')}, as root: {spread(warm)}, every start parsing the compose table"
          + floor("rootfloor"))
cold, warm = starts_of("gl")
if warm:
    print(f"first frame, drawing with {drawing('gl')} (forced): {spread(warm)}"
          + (f"; {cold[0]*1000:.0f} ms with no shader cache" if cold else ""))
def memory(label, what):
    mem = dict(l.split(":", 1) for l in open(f"{work}/memory-{label}.txt"))
    kb = lambda k: int(mem.get(k, "0 kB").split()[0])
    rss = kb("VmRSS") / 1000
    n = open(f"{work}/threads-{label}.txt").read().strip()
    print(f"idle memory, one bash session, {what}: RSS {rss:.1f} MB (anonymous {kb('RssAnon')/1000:.1f},"
          f" files {kb('RssFile')/1000:.1f}, shared {kb('RssShmem')/1000:.1f}; peak {kb('VmHWM')/1000:.1f}), {n} threads"
          + (f"; target 25 MB: {'ok' if rss <= 25 else 'MISSED'}" if label == "user" else ""))
    return rss
import os
memory("user", f"drawing with {drawing('user')}, as {start_user}, the user's case")
if os.path.exists(f"{work}/memory-chosen.txt"):
    memory("chosen", f"drawing with {drawing('root')}, as root")
memory("gl", f"drawing with {drawing('gl')} (forced)")
EOF
if [ -n "${NUVO_APP_KEEP:-}" ]; then
  mkdir -p "$NUVO_APP_KEEP"
  cp "$work"/*.log "$work"/*.txt "$NUVO_APP_KEEP"/ 2>/dev/null || true
  rm -f "$NUVO_APP_KEEP"/plain.txt "$NUVO_APP_KEEP"/sgr.txt
fi
