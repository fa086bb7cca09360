#!/usr/bin/env bash
# The pointer in the real program on an X display, driven through xdotool as a
# person would: a drag, a double and a triple click select text that xclip
# reads back from the clipboard and the primary selection; the wheel goes
# through the scrollback; vim with mouse=a sees a click move its cursor; less
# with --mouse scrolls by the wheel's reports.
#
#   e2e_pointer.sh PATH/TO/nuvoterminal
#
# It runs on a private Xvfb when one can be started, else on $DISPLAY. Exit
# status 77 means skipped: no display, or no xdotool or xclip. Every wait polls
# a condition with a generous deadline, so a loaded machine only makes it slower.
set -uo pipefail

bin=${1:?usage: e2e_pointer.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"
fail() { e2e_fail_with_app_log "$@"; }

command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v xclip >/dev/null || skip "xclip is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-pointer

e2e_display 1280x800x24

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
printf '{"shell": "/bin/sh", "window_width": 900, "window_height": 560, "check_updates": false, "copy_on_select": true}\n' \
  >"$home/.config/NUVOTerminal/settings.json"
# The caret's rectangle (traced by grid painting) tells where cells are.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  PS1='> ' NUVO_LOG='nuvoterminal=debug,nuvoterminal::term::paint=trace' "$bin" >"$work/app.log" 2>&1 &
app_pid=$!

e2e_window

primary() { xclip -o -selection primary 2>/dev/null; }
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
primary_is() { [ "$(primary)" = "$1" ]; }
# Presses farther apart than the double-click time, so the next click counts once.
apart() { sleep 0.6; }

# 1. Selections: the screen is cleared and two lines printed; the prompt "> " waits on the third row.
run_until "printf '\\033[H\\033[2Jalpha beta\\ngamma delta\\n'; : >$work/printed" exists "$work/printed" ||
  fail "the command did not run"
measure 2 2

over 0 0 && xdotool mousedown 1 && over 4 0 right && xdotool mouseup 1
wait_for 20 primary_is "alpha" || fail "a drag put '$(primary)' in the primary selection, not 'alpha'"
[ "$(clipboard)" = "alpha" ] || fail "a drag put '$(clipboard)' on the clipboard, not 'alpha'"
echo "ok: a drag selects; xclip reads it from the primary selection and the clipboard"

apart
over 7 1 && xdotool click --repeat 2 --delay 60 1
wait_for 20 primary_is "delta" || fail "a double click selected '$(primary)', not 'delta'"
echo "ok: a double click selects a word"

apart
over 2 0 && xdotool click --repeat 3 --delay 60 1
wait_for 20 primary_is "alpha beta" || fail "a triple click selected '$(primary)', not 'alpha beta'"
echo "ok: a triple click selects a line"

apart
over 0 0 && xdotool click 1
apart
over 3 1 right && xdotool keydown shift click 1 keyup shift
wait_for 20 primary_is "alpha beta
gamm" || fail "a Shift click extended to '$(primary)'"
echo "ok: a Shift click extends the selection"

# 2. The wheel goes through the scrollback: the top row's line before and after one notch.
run_until "printf '\\033[H\\033[2J'; seq 1 200; : >$work/counted" exists "$work/counted" ||
  fail "seq did not run"
rows=$(grep -oE 'terminal [0-9]+: [0-9]+ by [0-9]+' "$work/app.log" | tail -n1 | awk '{ print $5 }')
measure 2 "$((rows - 1))"
apart
over 1 0 && xdotool click --repeat 3 --delay 60 1
wait_for 20 bash -c "xclip -o -selection primary | grep -qx '[0-9]*'" || fail "the top row selected '$(primary)'"
top=$(primary)
# X delivers the wheel before the clicks after it, so the clicks see the scrolled screen.
apart
over 1 0 && xdotool click 4
apart
over 1 0 && xdotool click --repeat 3 --delay 60 1
wait_for 20 primary_is "$((top - 3))" || fail "after a notch up the top row is '$(primary)', not $((top - 3))"
echo "ok: a notch of the wheel scrolls three lines back"
xdotool key --clearmodifiers ctrl+u >/dev/null 2>&1

# 3. vim with mouse=a: a click moves its cursor, which vim then writes out.
seq -f 'line %g of the file' 1 20 >"$work/file.txt"
run_until "vim -u NONE -N -c 'set mouse=a' $work/file.txt" in_session vim
wait_for 30 settled || fail "vim did not settle"
# The click's report reaches vim before the keys typed after it: both go through one pseudo-terminal in order.
apart
over 5 3 && xdotool click 1
xdotool type --delay 20 -- ":call writefile([line('.') . ',' . col('.')], '$work/vim.txt')"
xdotool key Return
wait_for 20 test -s "$work/vim.txt" || fail "vim did not write where its cursor is"
[ "$(cat "$work/vim.txt")" = "4,6" ] || fail "vim's cursor is at $(cat "$work/vim.txt") after a click at line 4 column 6"
xdotool type --delay 20 ":qa!" && xdotool key Return
echo "ok: a click in vim with mouse=a moves its cursor"

# 4. less with --mouse: each notch of the wheel sends three reports, a line each.
seq 1 1000 >"$work/numbers.txt"
wait_for 30 not_in_session vim || fail "vim did not quit"
run_until "less --mouse --wheel-lines=1 $work/numbers.txt" in_session less
wait_for 30 settled || fail "less did not settle"
over 3 3 && xdotool click 5 click 5
xdotool type --delay 20 -- "|.head -n1 >$work/less.txt"
xdotool key Return
wait_for 20 bash -c "[ -s $work/less.txt ]" || fail "less did not pipe its screen"
[ "$(cat "$work/less.txt")" = "7" ] || fail "after two notches down less shows $(cat "$work/less.txt") at the top, not 7"
xdotool type q
echo "ok: less scrolls by the wheel's reports"
