#!/usr/bin/env bash
# Links in the real program on an X display, driven through xdotool as a
# person would: `ls --hyperlink=always` writes file links that carry this
# machine's own name, and a Super-click on one opens the file with the
# desktop's application for its kind, which here is a recorder made in the
# test's home (the desktop's default for plain text), so nothing real opens. A
# Super-click on a link to an archive opens nothing and says why in the window.
#
#   e2e_links.sh PATH/TO/nuvoterminal
#
# It runs on a private Xvfb when one can be started, else on $DISPLAY. Exit
# status 77 means skipped: no display, no xdotool, or an ls without
# --hyperlink. Every wait polls a condition with a generous deadline, so a
# loaded machine only makes it slower.
set -uo pipefail

bin=${1:?usage: e2e_links.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"
fail() { e2e_fail_with_app_log "$@"; }

command -v xdotool >/dev/null || skip "xdotool is not installed"
ls --hyperlink=always / >/dev/null 2>&1 || skip "this ls writes no hyperlinks"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-links

e2e_display 1280x800x24

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal" "$home/.local/share/applications"
printf '{"shell": "/bin/sh", "window_width": 900, "window_height": 560, "check_updates": false}\n' \
  >"$home/.config/NUVOTerminal/settings.json"
# The recorder: the desktop's application for plain text, which writes down each file it is given.
cat >"$home/.local/share/applications/nuvo-e2e-reader.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Reader
MimeType=text/plain;
Exec=sh -c 'echo "\$1" >>$work/opened' reader %f
DESKTOP
printf '[Default Applications]\ntext/plain=nuvo-e2e-reader.desktop\n' >"$home/.config/mimeapps.list"

docs="$work/docs"
mkdir -p "$docs"
printf 'notes\n' >"$docs/notes.txt"
printf 'PK\005\006%018d' 0 | tr 0 '\000' >"$docs/bundle.zip"

# The caret's rectangle (traced by grid painting) tells where cells are.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  PS1='> ' NUVO_LOG='nuvoterminal=debug,nuvoterminal::term::paint=trace,ui::desktop=info' "$bin" >"$work/app.log" 2>&1 &
app_pid=$!

e2e_window

super_click() { xdotool keydown super click 1 keyup super; }
opened_notes() { grep -qxF "$docs/notes.txt" "$work/opened" 2>/dev/null; }
said() { grep -qF "$1" "$work/app.log"; }

# ls writes one link a line: bundle.zip on the first row, notes.txt on the second; the prompt waits on the third.
host=$(hostname)
run_until "cd $docs; printf '\\033[H\\033[2J'; ls -1 --hyperlink=always; : >$work/listed" exists "$work/listed" ||
  fail "ls did not run"
measure 2 2

over 2 1 && super_click
wait_for 30 opened_notes || fail "a Super-click on ls's link to notes.txt opened nothing"
said "opens \"$docs/notes.txt\"" || fail "the link of ls (file://$host/...) did not open as $docs/notes.txt"
echo "ok: a Super-click on a link of ls --hyperlink (file://$host/...) opens the file"

over 2 0 && super_click
wait_for 30 said "app: the window says \"open\" \"Not opened\": \"“bundle.zip” is a Zip archive, which NUVOTerminal does not open.\"" ||
  fail "a Super-click on an archive's link said nothing in the window"
said "open: \"$docs/bundle.zip\" is not opened: it is not a document (application/zip)" ||
  fail "the opener did not refuse the archive"
[ "$(wc -l <"$work/opened")" -eq 1 ] || fail "the archive reached an application: $(cat "$work/opened")"
echo "ok: a Super-click on an archive's link opens nothing and the window says why"
