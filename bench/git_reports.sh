#!/usr/bin/env bash
# A program that reports its folder again and again into a large repository,
# with the Git panel shown, on a private desktop (bench/desktop.sh). The
# session's program goes into a work tree of NUVO_REPORTS_FILES (100,000)
# committed files, reports it once and lets both panels read it, then reports
# it R times a second for NUVO_REPORTS_SECONDS (10) seconds, for R = 5 and 20;
# then the same with every other report naming a folder inside the work tree
# instead (a program that moves between two folders of one work tree).
# For each case: the `git status` runs the reports started (a git first on
# PATH counts them), the CPU time of the program and the git runs it reaped,
# from the first report until the last read it asked for ended, per second of
# reports (in cores), and the program's peak resident memory. The goal: the
# reads a program asks for are coalesced by work tree (one running, at most
# one due after it), so the runs stay near one per read's length however fast
# it reports, and whichever of the work tree's folders it names.
#
#   bench/git_reports.sh
#
# NUVO_APP_BIN names an already built program; otherwise a Release build is
# made in build-bench/. NUVO_REPORTS_REPO names a work tree to use instead of
# making one (the making takes a minute or two).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop.sh
seconds=${NUVO_REPORTS_SECONDS:-10}
files=${NUVO_REPORTS_FILES:-100000}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v dbus-daemon >/dev/null || need+=(dbus-daemon)
command -v git >/dev/null || need+=(git)
desktop_install git-reports "${need[@]}"

desktop_program
desktop_start git-reports nuvo-git-reports 1280x1024x24
ticks=$(getconf CLK_TCK)
real_git=$(command -v git)

repo=${NUVO_REPORTS_REPO:-}
if [ -z "$repo" ]; then
  repo="$work/repo"
  echo "git-reports: making a work tree of $files files..." >&2
  mkdir -p "$repo"
  (
    cd "$repo"
    per=250
    for ((d = 0; d * per < files; d++)); do
      mkdir "d$d"
      for ((f = 0; f < per && d * per + f < files; f++)); do echo "$d $f" >"d$d/f$f.txt"; done
    done
    GIT_CONFIG_NOSYSTEM=1 "$real_git" init -q -b main
    GIT_CONFIG_NOSYSTEM=1 "$real_git" add -A
    GIT_CONFIG_NOSYSTEM=1 "$real_git" -c user.name=Bench -c user.email=bench@example.org commit -qm generated
  )
fi
repo=$(realpath "$repo")

mkdir -p "$work/bin"
cat >"$work/bin/git" <<SHIM
#!/bin/sh
for a in "\$@"; do [ "\$a" = status ] && echo run >>"\$NUVO_REPORTS_RUNS"; done
exec '$real_git' "\$@"
SHIM
chmod +x "$work/bin/git"

cpu_ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$term_pid/stat"; }
peak_kb() { awk '/VmHWM/ {print $2}' "/proc/$term_pid/status"; }
count() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

measure() {  # rate, then "same" or "alternating"; sets runs, cores, peak
  local rate=$1 kind=$2 case="$1-$2"
  local home="$work/home-$case" runs_file="$work/runs-$case" mark="$work/mark-$case" reporter="$work/reporter-$case"
  # The folder every other report names.
  local other=$repo
  [ "$kind" = alternating ] && other="$repo/d0"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "%s", "show_panel": true, "panel": "git", "window_width": 1100, "window_height": 700, "check_updates": false, "nuvo": false}\n' \
    "$reporter" >"$home/.config/NUVOTerminal/settings.json"
  cat >"$reporter" <<REPORTER
#!/bin/sh
cd '$repo' || exit 1
sleep 2
printf '\\033]7;file://%s\\007' '$repo'
echo ready >'$mark'
# The panels' first reads of the work tree end before the reports begin.
sleep 8
echo start >>'$mark'
i=0
while [ \$i -lt $((rate * seconds)) ]; do
  if [ \$((i % 2)) = 0 ]; then folder='$other'; else folder='$repo'; fi
  printf '\\033]7;file://%s\\007' "\$folder"
  sleep $(awk -v r="$rate" 'BEGIN { printf "%.3f", 1 / r }')
  i=\$((i + 1))
done
echo end >>'$mark'
exec sleep 1000
REPORTER
  chmod +x "$reporter"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" GIT_CONFIG_NOSYSTEM=1 \
    NUVO_REPORTS_RUNS="$runs_file" PATH="$work/bin:$PATH" "$bin" >"$work/app-$case.log" 2>&1 &
  term_pid=$!
  wait_for 60 grep -q start "$mark" 2>/dev/null ||
    { echo "git-reports: the session never reported" >&2; tail -n 20 "$work/app-$case.log" >&2; exit 1; }
  local a before b last
  a=$(cpu_ticks)
  before=$(count "$runs_file")
  wait_for $((seconds + 60)) grep -q end "$mark"
  # What the reports left running or due ends too.
  last=-1
  until [ "$(count "$runs_file")" = "$last" ]; do
    last=$(count "$runs_file")
    sleep 3
  done
  b=$(cpu_ticks)
  runs=$(($(count "$runs_file") - before))
  peak=$(($(peak_kb) / 1024))
  kill "$term_pid"
  wait "$term_pid" 2>/dev/null || true
  term_pid=""
  cores=$(awk -v t=$((b - a)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s }')
}

for kind in same alternating; do
  for rate in 5 20; do
    measure "$rate" "$kind"
    what="of the work tree's top"
    [ "$kind" = alternating ] && what="alternating between its top and a folder in it"
    echo "$rate reports a second for ${seconds} s into $files files, $what: $runs git status runs," \
      "$cores cores per second of reports, peak resident ${peak} MB"
  done
done
