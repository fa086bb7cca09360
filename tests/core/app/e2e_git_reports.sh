#!/usr/bin/env bash
# The real program on an X display, its Git panel shown, whose session's
# program reports the folder it is in 20 times a second for two seconds. A git
# first on PATH counts the reads of the folder and takes a second over each
# `git status`, as a large work tree does. Reads in flight are never
# restarted: the reports make one read running and one due after it, each
# shared by the Git and the Files panels, not one (killed) read per report. The file the program makes
# last is in the panels' final read, which the log line of the Files panel's
# marks shows.
#
#   e2e_git_reports.sh PATH/TO/nuvoterminal
#
# Exit status 77 means skipped: no display, or no git.
set -uo pipefail

bin=${1:?usage: e2e_git_reports.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"

real_git=$(command -v git) || skip "git is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-git

if command -v Xvfb >/dev/null; then
  e2e_xvfb -screen 0 1280x800x24
fi
[ -n "${DISPLAY:-}" ] || skip "no X display"

repo="$work/repo"
mkdir -p "$repo" "$work/bin"
GIT_CONFIG_NOSYSTEM=1 "$real_git" -C "$repo" init -q -b main || fail "git init failed"
echo one >"$repo/notes"

runs="$work/runs"
cat >"$work/bin/git" <<SHIM
#!/bin/sh
for a in "\$@"; do
  # Each read of the folder begins by asking for its work tree's top.
  [ "\$a" = --show-toplevel ] && echo read >>'$runs'
  if [ "\$a" = status ]; then
    out=\$(mktemp)
    '$real_git' "\$@" >"\$out"; s=\$?
    sleep 1; cat "\$out"; rm -f "\$out"; exit \$s
  fi
done
exec '$real_git' "\$@"
SHIM
chmod +x "$work/bin/git"

# The session's program: into the repository, forty reports 50 ms apart, then a file.
cat >"$work/reporter" <<REPORTER
#!/bin/sh
cd '$repo' || exit 1
# Once the window is up and the panels follow the session.
sleep 3
i=0
while [ \$i -lt 40 ]; do
  printf '\033]7;file://%s\007' '$repo'
  sleep 0.05
  i=\$((i + 1))
done
echo new >added
echo reported
exec sleep 1000
REPORTER
chmod +x "$work/reporter"

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
printf '{"shell": "%s", "show_panel": true, "panel": "git", "window_width": 1100, "window_height": 700, "check_updates": false}\n' \
  "$work/reporter" >"$home/.config/NUVOTerminal/settings.json"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  GIT_CONFIG_NOSYSTEM=1 PATH="$work/bin:$PATH" NUVO_LOG=nuvoterminal::files=debug \
  "$bin" >"$work/app.log" 2>&1 &
app_pid=$!

reads() { [ -f "$runs" ] && wc -l <"$runs" || echo 0; }
# Both untracked files marked: the last read saw what the program made last.
marked_both() { grep -q "files: 2 Git marks in $repo" "$work/app.log"; }
wait_for 90 marked_both || fail "the panels never read the folder after the reports; $(reads) reads"
# Whatever is still due ends too.
last=-1
until [ "$(reads)" = "$last" ]; do
  last=$(reads)
  sleep 3
done
kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"

ran=$(reads)
echo "$ran reads of the folder for 40 reports"
# A read takes a second: through two seconds of reports, a read running and
# one due after it, and the first read of the folder; each shared by both panels.
[ "$ran" -le 8 ] || fail "$ran reads of the folder for 40 reports of it"
echo "PASS"
