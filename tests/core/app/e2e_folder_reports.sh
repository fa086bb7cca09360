#!/usr/bin/env bash
# The real program on an X display, whose session's program reports folders
# that do not exist: 40 one at a time, each once git has answered the panels
# about the one before, then 20,000 in bursts that the panels read to the end.
# Each folder the panels read is unreadable, has no Git marks and does not
# read: three lines, each naming another folder. With the program's own log
# filter the log holds the first ten lines of each of those kinds in full,
# then, once their minute is over, one line with how many of that kind it left
# out, and so on for each minute.
#
#   e2e_folder_reports.sh PATH/TO/nuvoterminal
#
# Exit status 77 means skipped: no display, or no git.
set -uo pipefail

bin=${1:?usage: e2e_folder_reports.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"

real_git=$(command -v git) || skip "git is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-folders

e2e_display 1280x800x24

gone="$work/gone"
mkdir -p "$work/bin"
# A git first on PATH that notes each folder it is pointed at, and again
# once it has answered, so the script knows when the panels have asked about
# the last one.
asked="$work/asked"
answered="$work/answered"
cat >"$work/bin/git" <<SHIM
#!/bin/sh
before=
folder=
for a in "\$@"; do
  [ "\$before" = -C ] && folder=\$a && printf '%s\n' "\$a" >>'$asked'
  before=\$a
done
'$real_git' "\$@"
status=\$?
[ -n "\$folder" ] && printf '%s\n' "\$folder" >>'$answered'
exit \$status
SHIM
chmod +x "$work/bin/git"

# The session's program: 40 folders one at a time, the next once git has
# answered about this one (the Files panel's marks and the Git panel share
# that question), or after about a minute. A panel gives up a read still
# running when the next folder comes, so a few of these may make no line,
# but many more than the log takes in its first minute do, however slowly
# the panels read. Then 200 bursts of 100 reports, each burst one printf
# (its format used again for each folder), a pause after each.
cat >"$work/reporter" <<REPORTER
#!/bin/sh
n=20000
while [ \$n -lt 20040 ]; do
  printf '\033]7;file://%s/%s\007' '$gone' \$n
  waited=0
  while ! grep -qxF '$gone/'\$n '$answered' 2>/dev/null && [ \$waited -lt 1200 ]; do
    sleep 0.05
    waited=\$((waited + 1))
  done
  n=\$((n + 1))
done
burst=0
while [ \$burst -lt 200 ]; do
  set --
  i=0
  while [ \$i -lt 100 ]; do
    set -- "\$@" '$gone' \$((burst * 100 + i))
    i=\$((i + 1))
  done
  printf '\033]7;file://%s/%s\007' "\$@"
  sleep 0.05
  burst=\$((burst + 1))
done
echo reported >'$work/reported'
exec sleep 1000
REPORTER
chmod +x "$work/reporter"

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
printf '{"shell": "%s", "show_panel": true, "panel": "files", "window_width": 1100, "window_height": 700, "check_updates": false}\n' \
  "$work/reporter" >"$home/.config/NUVOTerminal/settings.json"
env -u NUVO_LOG HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" GIT_CONFIG_NOSYSTEM=1 PATH="$work/bin:$PATH" \
  "$bin" >"$work/app.log" 2>&1 &
app_pid=$!

last="$gone/19999"
asked_last() { [ -f "$asked" ] && grep -qxF "$last" "$asked"; }
wait_for 240 test -f "$work/reported" || fail "the program's reports did not end"
wait_for 60 asked_last || fail "the panels never asked git about $last"
alive_or_fail
kill -TERM "$app_pid"
wait "$app_pid"
app_pid=""

log="$work/app.log"
bytes=$(stat -c %s "$log")
folders=$(grep -c '^' "$asked")
echo "$bytes bytes of log, git asked about $folders folders"
# Each kind's first ten lines are written in full and followed by the count
# of the rest of their minute, and no later minute writes more than ten;
# the log stays small.
kinds=('files: {} is unreadable: {}' 'files: no Git marks in {}: {}' 'git panel: {} did not read: {}')
failed="failed: fatal: cannot change to '$gone/[0-9]+': "
lines=("files: $gone/[0-9]+ is unreadable: "
  "files: no Git marks in $gone/[0-9]+: git: rev-parse in $gone/[0-9]+ $failed"
  "git panel: $gone/[0-9]+ did not read: git: rev-parse in $gone/[0-9]+ $failed")
for k in 0 1 2; do
  grep -qE "${lines[$k]}" "$log" || fail "no line like \"${kinds[$k]}\" is written"
  # The count names the session whose reports the panels read.
  counted="more lines like \"${kinds[$k]}\" from pty "
  told=$(grep -F "log: " "$log" | grep -F "$counted" | head -n 1)
  [ -n "$told" ] || fail "the log does not tell how many lines like \"${kinds[$k]}\" it left out"
  echo "${told#*] }"
  # How many lines of the kind come before its first count, between two
  # of its counts, and after its last.
  runs=$(awk -v line="${lines[$k]}" -v count="$counted" '
    index($0, count) { printf "%d ", n; n = 0; next }
    $0 ~ line { n++ }
    END { print n + 0 }' "$log")
  read -r -a run <<<"$runs"
  [ "${run[0]}" -eq 10 ] || fail "${run[0]} lines like \"${kinds[$k]}\" before their first count, not 10"
  for n in "${run[@]}"; do
    [ "$n" -le 10 ] || fail "$n lines like \"${kinds[$k]}\" between two of their counts"
  done
done
[ "$bytes" -le 65536 ] || fail "$bytes bytes of log for the reports"
echo "PASS"
