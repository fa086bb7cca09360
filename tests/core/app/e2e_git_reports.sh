#!/usr/bin/env bash
# The real program on an X display, its Git panel shown, whose session's
# program reports the folder it is in 20 times a second for two seconds, then
# for two more seconds alternates between that folder and one inside it. A git
# first on PATH counts its runs that read (each `git status`, and each time it
# is asked where a folder's work tree is) and takes a second over each status,
# as a large work tree does. Reads in flight are never restarted, by a report of
# the same folder or of another folder of the same work tree: the reports
# make one read running and one due after it, each shared by the Git and the
# Files panels, not one (killed) read per report. Then the program makes a file
# and reports its folder once more, as a shell's prompt does after a command:
# the panels read again after that report, and the log line of the Files
# panel's marks shows the new file.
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

e2e_display 1280x800x24

repo="$work/repo"
mkdir -p "$repo/sub" "$work/bin"
GIT_CONFIG_NOSYSTEM=1 "$real_git" -C "$repo" init -q -b main || fail "git init failed"
echo one >"$repo/notes"
echo two >"$repo/sub/inner"

runs="$work/runs"
cat >"$work/bin/git" <<SHIM
#!/bin/sh
for a in "\$@"; do
  # A read asks where a folder's work tree is, unless that is known, then
  # runs the work tree's status.
  [ "\$a" = --show-toplevel ] && echo read >>'$runs'
  if [ "\$a" = status ]; then
    echo read >>'$runs'
    out=\$(mktemp)
    '$real_git' "\$@" >"\$out"; s=\$?
    sleep 1; cat "\$out"; rm -f "\$out"; exit \$s
  fi
done
exec '$real_git' "\$@"
SHIM
chmod +x "$work/bin/git"

# The session's program: into the repository, forty reports 50 ms apart,
# forty more alternating between a folder inside it and it, then a file and
# a last report.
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
echo alternating >>'$runs'
i=0
while [ \$i -lt 40 ]; do
  if [ \$((i % 2)) = 0 ]; then printf '\033]7;file://%s\007' '$repo/sub'; else printf '\033]7;file://%s\007' '$repo'; fi
  sleep 0.05
  i=\$((i + 1))
done
echo new >added
# A read may have begun just before the file was made; the report after it
# brings the read that sees it.
printf '\033]7;file://%s\007' '$repo'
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

reads() { if [ -f "$runs" ]; then grep -c '^read$' "$runs"; else echo 0; fi; }
# The three untracked paths marked: the last read saw what the program made last.
marked_all() { grep -q "files: 3 Git marks in $repo" "$work/app.log"; }
wait_for 90 marked_all || fail "the panels never read the folder after the reports; $(reads) reads"
# Whatever is still due ends too.
last=-1
until [ "$(reads)" = "$last" ]; do
  last=$(reads)
  sleep 3
done
kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"

same=$(sed -n '/^alternating$/q;p' "$runs" | grep -c '^read$')
alternating=$(sed -n '/^alternating$/,$p' "$runs" | grep -c '^read$')
echo "$same git runs for 40 reports of the folder, $alternating for 40 alternating with a folder inside it"
# A read takes a second: through two seconds of reports, a read running and
# one due after it, and the first read of the folder with where it lies; each
# shared by both panels. Then as many again while the folders alternate, with
# where the inner folder lies, and the last read.
[ "$same" -le 8 ] || fail "$same git runs for 40 reports of the folder"
[ "$alternating" -le 8 ] || fail "$alternating git runs for 40 reports alternating between two folders of the work tree"
echo "PASS"
