#!/usr/bin/env bash
# The real program on an X display, whose session's program reports 20,000
# folders that do not exist, one after another, in bursts that the panels
# read to the end. Each folder the panels read is unreadable, has no Git
# marks and does not read: three lines, each naming another folder. With the
# program's own log filter the log holds the first lines of each of those
# kinds, the first folder's in full, and at the program's end one line for
# each kind with how many lines it left out.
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

if command -v Xvfb >/dev/null; then
  e2e_xvfb -screen 0 1280x800x24
fi
[ -n "${DISPLAY:-}" ] || skip "no X display"

gone="$work/gone"
mkdir -p "$work/bin"
# A git first on PATH that notes each folder it is pointed at, so the script
# knows when the panels have asked about the last one.
asked="$work/asked"
cat >"$work/bin/git" <<SHIM
#!/bin/sh
before=
for a in "\$@"; do
  [ "\$before" = -C ] && printf '%s\n' "\$a" >>'$asked'
  before=\$a
done
exec '$real_git' "\$@"
SHIM
chmod +x "$work/bin/git"

# The session's program: 200 bursts of 100 reports, each burst one printf
# (its format used again for each folder), a pause after each.
cat >"$work/reporter" <<REPORTER
#!/bin/sh
# Once the window is up and the panels follow the session.
sleep 3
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
# The first lines of each kind are written in full, and its count comes
# after its last line; the log stays small.
kinds=('files: {} is unreadable: {}' 'files: no Git marks in {}: {}' 'git panel: {} did not read: {}')
lines=("files: $gone/[0-9]+ is unreadable: "
  "files: no Git marks in $gone/([0-9]+): git: rev-parse in $gone/\\1 failed: fatal: cannot change to '$gone/\\1': "
  "git panel: $gone/([0-9]+) did not read: git: rev-parse in $gone/\\1 failed: fatal: cannot change to '$gone/\\1': ")
for k in 0 1 2; do
  grep -qE "${lines[$k]}" "$log" || fail "no line like \"${kinds[$k]}\" is written"
  told=$(grep -n -F "log: " "$log" | grep -F "more lines like \"${kinds[$k]}\" left out" | tail -n 1)
  [ -n "$told" ] || fail "the log does not tell how many lines like \"${kinds[$k]}\" it left out"
  echo "${told#*] }"
  last=$(grep -n -E "${lines[$k]}" "$log" | tail -n 1)
  [ "${told%%:*}" -gt "${last%%:*}" ] || fail "lines like \"${kinds[$k]}\" come after their count"
done
[ "$bytes" -le 65536 ] || fail "$bytes bytes of log for the reports"
echo "PASS"
