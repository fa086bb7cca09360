#!/usr/bin/env bash
# Typing latency of the whole program beside other terminals, in the same run
# on the same private X server (Xvfb, Mesa, no GPU):
#
#   bench/latency.sh
#
# 1. Key to pixels: each terminal runs bash at an empty prompt (no rc files,
#    PS1 "$ ", no blinking cursor); a small X client (bench/latency/probe.cpp)
#    presses a letter through XTest and reads the screen around the cursor
#    until it changes, NUVO_LATENCY_SAMPLES (200) times at random 40 to 90 ms
#    intervals, deleting each letter again before the next. Ours runs drawing
#    as it chooses on this machine (with the CPU where there is no GPU) and
#    with OpenGL forced, then twice more as chosen: while another session
#    floods output, and while a session that is not shown animates at 60
#    frames per second, and once more with 20 sessions in the sessions column,
#    one of them hidden with its status orb moving, and once with the Git
#    panel showing a generated repository of 50,000 files with 5,000 changed,
#    where the shown session's shell runs. Each terminal runs at its own
#    default size.
# 2. Paging: `less` of a long file in each terminal, a space every 5 ms for
#    NUVO_LATENCY_PAGE_SECONDS (3) seconds; the figure is how many different
#    pictures a band across the window showed per second.
#
# Prints median, p95 and max per terminal and the ratio to the fastest peer.
# Targets: a median at or below the fastest peer's other than xterm and under
# 5 ms, p95 under 10 ms, paging at 60 pictures per second; and against xterm
# in the same run, a median at most twice xterm's and p95 under 5 ms. The peers (xterm,
# alacritty, st, rxvt-unicode; kitty when installed), the X server and the
# probe's libraries come from Debian and are installed when missing.
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/. NUVO_LATENCY_ONLY="nuvoterminal xterm" limits the
# terminals; NUVO_LATENCY_KEEP=folder keeps the samples and logs.
#
# NUVO_LATENCY_TRACE=1 instead runs only ours, with its trace log on, and
# prints where the time of a key goes, step by step (bench/latency/breakdown.py):
# the X server and SDL, the key's bytes, the write to the pseudo-terminal, the
# shell's echo read back, the wake-up of the UI thread, the frame painted, the
# frame shown, and the X server until the probe sees the pixels. It does so
# drawing as chosen, with OpenGL forced and with 20 sessions; a list of "cpu",
# "gl" and "crowded" in NUVO_LATENCY_TRACE instead of 1 picks among them.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
samples=${NUVO_LATENCY_SAMPLES:-200}
page_seconds=${NUVO_LATENCY_PAGE_SECONDS:-3}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xterm >/dev/null || need+=(xterm)
command -v alacritty >/dev/null || need+=(alacritty)
command -v stterm >/dev/null || need+=(stterm)
command -v urxvt >/dev/null || need+=(rxvt-unicode)
command -v less >/dev/null || need+=(less)
command -v g++ >/dev/null || need+=(g++)
[ -d /usr/share/fonts/X11/misc ] || need+=(xfonts-base)  # xterm's and urxvt's default fonts
[ -f /usr/include/X11/extensions/XTest.h ] || need+=(libxtst-dev)
[ -f /usr/include/X11/extensions/XShm.h ] || need+=(libxext-dev)
command -v python3 >/dev/null || need+=(python3)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v xprop >/dev/null || need+=(x11-utils)
desktop_install latency "${need[@]}"

desktop_program
desktop_start latency nuvo-latency 1920x1200x24
g++ -O2 -std=c++2b -o "$work/probe" bench/latency/probe.cpp -lX11 -lXext -lXtst

# What the shells run: bash at a bare prompt; a flood; an animation; less.
python3 - "$work" <<'EOF'
import random, sys
work = sys.argv[1]
rng = random.Random(7)
words = ["terminal", "grid", "cell", "frame", "the", "of", "render", "scroll", "line", "a", "glyph",
         "buffer", "cursor", "bytes", "x", "session", "shell", "prompt", "colour", "width"]
with open(f"{work}/words.txt", "w") as f:
    for i in range(100000):
        f.write(f"{i:6} " + " ".join(rng.choice(words) for _ in range(rng.randint(4, 14))) + "\n")
EOF
cat >"$work/bash.sh" <<EOF
#!/bin/sh
exec env PS1='\$ ' HISTFILE=/dev/null bash --norc --noprofile -i
EOF
cat >"$work/flood.sh" <<EOF
#!/bin/sh
while :; do cat '$work/words.txt'; done
EOF
cat >"$work/animate.sh" <<'EOF'
#!/usr/bin/env python3
# A full screen of changing text 60 times a second, as a busy TUI draws.
import sys, time
i = 0
while True:
    rows = [(" %06d" % (i * 7 + r)) * 11 for r in range(40)]
    sys.stdout.write("\x1b[H" + "\r\n".join(rows))
    sys.stdout.flush()
    i += 1
    time.sleep(1 / 60)
EOF
cat >"$work/less.sh" <<EOF
#!/bin/sh
exec less '$work/words.txt'
EOF
chmod +x "$work"/*.sh

# Our program's home for a run: settings that name `program` as the shell, no
# blinking cursor, and the keys of $nuvo_settings (', "key": value' pairs) when set.
nuvo_settings=""
nuvo_home() {
  local name=$1 program=$2
  local home="$work/home-$name"
  rm -rf "$home"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "cursor_blink": false, "check_updates": false%s}\n' "$program" "$nuvo_settings" \
    >"$home/.config/NUVOTerminal/settings.json"
  echo "$home"
}
# Our sessions: the first runs bash, the second (made with Super+T) `load`.
nuvo_shell() {  # name load-script
  local script="$work/nuvo-shell-$1.sh"
  cat >"$script" <<EOF
#!/bin/sh
if mkdir '$work/started-$1' 2>/dev/null; then exec '$work/bash.sh'; fi
exec '$2'
EOF
  chmod +x "$script"
  echo "$script"
}

start() {  # terminal name script [extra env...]: starts it and sets term_pid and window
  local terminal=$1 name=$2 script=$3
  shift 3
  local title="latency-$name"
  case "$terminal" in
    nuvoterminal)
      local home
      home=$(nuvo_home "$name" "$script")
      env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" "$@" "$bin" 2>"$work/log-$name.txt" &
      ;;
    xterm) xterm -T "$title" -e "$script" 2>"$work/log-$name.txt" & ;;
    alacritty) alacritty -T "$title" -o cursor.blinking=Never -e "$script" >"$work/log-$name.txt" 2>&1 & ;;
    st) stterm -t "$title" -e "$script" >"$work/log-$name.txt" 2>&1 & ;;
    urxvt) urxvt -title "$title" -e "$script" >"$work/log-$name.txt" 2>&1 & ;;
    kitty)
      kitty --title "$title" -o cursor_blink_interval=0 -o confirm_os_window_close=0 "$script" \
        >"$work/log-$name.txt" 2>&1 & ;;
  esac
  term_pid=$!
  window=""
  local deadline=$((SECONDS + 60))
  while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    gone "$term_pid" && break
    local ids
    if [ "$terminal" = nuvoterminal ]; then
      ids=$(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null || true)
    else
      ids=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true)
    fi
    # The largest visible window is the terminal's.
    local best=0
    for id in $ids; do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ $((WIDTH * HEIGHT)) -gt "$best" ]; then best=$((WIDTH * HEIGHT)); window=$id; fi
    done
  done
  if [ -z "$window" ]; then
    echo "latency: $name showed no window" >&2
    cat "$work/log-$name.txt" >&2 || true
    stop
    return 1
  fi
  sleep 1  # the shell's first prompt; the probe waits until the screen holds still besides
}
stop() {
  [ -n "$term_pid" ] || return 0
  kill "$term_pid" 2>/dev/null || true
  if ! wait_for 3 gone "$term_pid"; then kill -KILL "$term_pid" 2>/dev/null || true; fi
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
}

: >"$work/results.txt"
# Types into the started window and records the samples under `name`.
probe() {  # name
  local name=$1
  if "$work/probe" "$window" type "$samples" 7 >"$work/samples-$name.txt" 2>"$work/probe-$name.txt"; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "$name ${WIDTH}x$HEIGHT $work/samples-$name.txt" >>"$work/results.txt"
  else
    echo "latency: the probe failed on $name:" >&2
    cat "$work/probe-$name.txt" >&2
  fi
}
typing() {  # terminal name script [extra env...]
  local name=$2
  echo "latency: $name..." >&2
  start "$@" || return 0
  probe "$name"
  stop
}
# Ours with a second session running `load`, made with Super+T, and the first shown again with Super+1.
loaded() {  # name load-script
  local name=$1 load=$2
  echo "latency: $name..." >&2
  start nuvoterminal "$name" "$(nuvo_shell "$name" "$load")" || return 0
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key super+t
  sleep 1
  xdotool key super+1
  sleep 1
  probe "$name"
  stop
}
# Ours with 20 sessions in the column, one of them hidden and reporting work,
# so its orb moves and the window redraws every 80 ms tick while keys are typed
# into the first.
crowded() {  # name [extra env...]
  local name=$1
  shift
  echo "latency: $name..." >&2
  cat >"$work/agent-$name.sh" <<EOF
#!/bin/sh
if mkdir '$work/orb-$name' 2>/dev/null; then printf '\\033]7501;state=working\\007'; fi
exec sleep 100000
EOF
  chmod +x "$work/agent-$name.sh"
  start nuvoterminal "$name" "$(nuvo_shell "$name" "$work/agent-$name.sh")" "$@" || return 0
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  local i
  for i in $(seq 19); do
    xdotool key super+t
    sleep 0.3
  done
  sleep 1
  xdotool key super+1
  sleep 1
  probe "$name"
  stop
}
# A repository of 50,000 committed files of which 5,000 are changed, made once
# per run in the run's folder (the shape bench/git_panel_bench.cpp reads).
git_repository() {  # folder
  local repo=$1
  [ -d "$repo/.git" ] && return 0
  mkdir -p "$repo"
  python3 - "$repo" <<'EOF'
import os, sys
root = sys.argv[1]
for i in range(50000):
    folder = os.path.join(root, f"d{i // 100}")
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{i}.txt"), "w") as f:
        f.write(f"line {i}\n")
EOF
  (cd "$repo" && export GIT_CONFIG_NOSYSTEM=1 && git init -q -b main && git add -A &&
    git -c user.name=Bench -c user.email=bench@example.org commit -qm generated)
  python3 - "$repo" <<'EOF'
import os, sys
root = sys.argv[1]
for i in range(0, 50000, 10):
    with open(os.path.join(root, f"d{i // 100}", f"f{i}.txt"), "a") as f:
        f.write("changed\n")
EOF
}
# Ours with the Git panel showing while keys are typed: the session's shell
# sits in the generated repository and says so (OSC 7), and the probe starts
# once the panel has listed the 5,000 changes.
gitpanel() {  # name
  local name=$1 repo="$work/git-repository"
  echo "latency: $name..." >&2
  git_repository "$repo"
  cat >"$work/git-shell-$name.sh" <<EOF
#!/bin/sh
cd '$repo' || exit 1
printf '\\033]7;file://%s\\007' '$repo'
exec '$work/bash.sh'
EOF
  chmod +x "$work/git-shell-$name.sh"
  nuvo_settings=', "show_panel": true, "panel": "git"'
  start nuvoterminal "$name" "$work/git-shell-$name.sh" NUVO_LOG="nuvoterminal=info,nuvoterminal::git::panel=debug" ||
    { nuvo_settings=""; return 0; }
  nuvo_settings=""
  if ! wait_for 120 grep -q " 5000 unstaged" "$work/log-$name.txt"; then
    echo "latency: $name: the Git panel listed no changes" >&2
    stop
    return 0
  fi
  probe "$name"
  stop
}
: >"$work/paging.txt"
paging() {  # terminal name [extra env...]
  local terminal=$1 name=$2
  shift 2
  start "$terminal" "$name-less" "$work/less.sh" "$@" || return 0
  if "$work/probe" "$window" page "$page_seconds" >"$work/page-$name.txt" 2>>"$work/probe-$name-less.txt"; then
    echo "$name $(cat "$work/page-$name.txt")" >>"$work/paging.txt"
  fi
  stop
}

only=${NUVO_LATENCY_ONLY:-nuvoterminal xterm alacritty st urxvt kitty}
wanted() { [[ " $only " == *" $1 "* ]]; }
installed() {
  case "$1" in
    st) command -v stterm >/dev/null ;;
    *) command -v "$1" >/dev/null ;;
  esac
}
peers=()
for t in xterm alacritty st urxvt kitty; do
  if wanted "$t" && installed "$t"; then peers+=("$t"); fi
done

keep() {
  [ -n "${NUVO_LATENCY_KEEP:-}" ] || return 0
  mkdir -p "$NUVO_LATENCY_KEEP"
  cp "$work"/samples-*.txt "$work"/probe-*.txt "$work"/log-*.txt "$work"/results.txt "$work"/paging.txt \
    "$NUVO_LATENCY_KEEP"/ 2>/dev/null || true
}

# The road of each key through ours, from its trace log beside the probe's samples.
traced="nuvoterminal=info,nuvoterminal::term::view=trace,nuvoterminal::term::input=trace,\
nuvoterminal::term::pty=trace,ui::window=trace,ui::backend::sdl=trace"
breakdown() {  # name [extra env...]
  local name=$1
  shift
  typing nuvoterminal "$name" "$work/bash.sh" "$@" NUVO_LOG="$traced"
  explain "$name"
}
explain() {  # name
  local name=$1
  [ -s "$work/samples-$name.txt" ] || return 0
  python3 bench/latency/breakdown.py "$work/samples-$name.txt" "$work/log-$name.txt" "$name"
}
if [ -n "${NUVO_LATENCY_TRACE:-}" ]; then
  cases=" ${NUVO_LATENCY_TRACE/#1/cpu gl crowded} "
  if [[ $cases == *" cpu "* ]]; then breakdown nuvoterminal-traced; fi
  if [[ $cases == *" gl "* ]]; then breakdown nuvoterminal-gl-traced NUVO_RENDERER=gl; fi
  if [[ $cases == *" crowded "* ]]; then
    crowded nuvoterminal+20sessions-traced NUVO_LOG="$traced"
    explain nuvoterminal+20sessions-traced
  fi
  keep
  exit 0
fi

if wanted nuvoterminal; then
  typing nuvoterminal nuvoterminal "$work/bash.sh"
  typing nuvoterminal nuvoterminal-gl "$work/bash.sh" NUVO_RENDERER=gl
  loaded nuvoterminal+flood "$work/flood.sh"
  loaded nuvoterminal+animation "$work/animate.sh"
  crowded nuvoterminal+20sessions
  gitpanel nuvoterminal+gitpanel
fi
for t in "${peers[@]}"; do typing "$t" "$t" "$work/bash.sh"; done
if wanted nuvoterminal; then
  paging nuvoterminal nuvoterminal
  paging nuvoterminal nuvoterminal-gl NUVO_RENDERER=gl
fi
for t in "${peers[@]}"; do paging "$t" "$t"; done

python3 - "$work/results.txt" "$work/paging.txt" "$samples" <<'EOF'
import sys, statistics
results, paging, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = {}
for line in open(results):
    name, size, path = line.split()
    values = [l.split()[0] for l in open(path) if l.strip()]
    times = sorted(float(v) for v in values if v != "timeout")
    rows[name] = (size, times, sum(1 for v in values if v == "timeout"))
def p(times, q):
    return times[min(len(times) - 1, int(round(q * (len(times) - 1))))] if times else float("nan")
peers = {n: r for n, r in rows.items() if not n.startswith("nuvoterminal")}
fastest = min(peers, key=lambda n: statistics.median(peers[n][1]) if peers[n][1] else 1e9) if peers else None
rivals = {n: r for n, r in peers.items() if n != "xterm"}
rival = min(rivals, key=lambda n: statistics.median(rivals[n][1]) if rivals[n][1] else 1e9) if rivals else None
print(f"key to pixels at an empty bash prompt, ms ({wanted} presses each, 40-90 ms apart)")
print(f"{'terminal':26} {'window':>10} {'median':>7} {'p95':>7} {'max':>7} {'lost':>5}   vs fastest peer")
for name, (size, times, lost) in rows.items():
    med = statistics.median(times) if times else float("nan")
    ratio = ""
    if fastest and peers[fastest][1]:
        ratio = f"{med / statistics.median(peers[fastest][1]):.2f}x {fastest}"
    print(f"{name:26} {size:>10} {med:7.2f} {p(times, 0.95):7.2f} {max(times) if times else float('nan'):7.2f}"
          f" {lost:5}   {ratio}")
ours = rows.get("nuvoterminal")
if ours and ours[1] and rival and rivals[rival][1]:
    med, p95 = statistics.median(ours[1]), p(ours[1], 0.95)
    rmed, rp95 = statistics.median(rivals[rival][1]), p(rivals[rival][1], 0.95)
    print(f"nuvoterminal against the fastest peer but xterm ({rival}): median {med:.2f} vs {rmed:.2f}"
          f" ({med / rmed:.2f}x), p95 {p95:.2f} vs {rp95:.2f}")
    print(f"targets: median at or below {rival}'s: {'met' if med <= rmed else 'MISSED'};"
          f" median under 5 ms: {'met' if med < 5 else 'MISSED'}; p95 under 10 ms: {'met' if p95 < 10 else 'MISSED'}")
xterm = rows.get("xterm")
if ours and ours[1] and xterm and xterm[1]:
    med, p95, xmed = statistics.median(ours[1]), p(ours[1], 0.95), statistics.median(xterm[1])
    print(f"targets against xterm: median {med:.2f} at most twice xterm's {xmed:.2f}"
          f" ({med / xmed:.2f}x): {'met' if med <= 2 * xmed else 'MISSED'}; p95 {p95:.2f} under 5 ms:"
          f" {'met' if p95 < 5 else 'MISSED'}")
pages = [l.split() for l in open(paging)]
if pages:
    print("paging in less (a space every 5 ms): different pictures per second")
    for name, rate in pages:
        note = f"   target 60: {'met' if float(rate) >= 60 else 'MISSED'}" if name == "nuvoterminal" else ""
        print(f"  {name:24} {float(rate):6.1f}{note}")
EOF
keep
