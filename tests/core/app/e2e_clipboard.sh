#!/usr/bin/env bash
# The clipboard in the real program on an X display, with xclip on the other
# side: a copy of 2 MiB of the scrollback reads back whole with xclip -o and
# pastes back into the program; a copy of 20 MB, past the largest request the
# server takes, reads back whole too; a small text, 2 MiB and 8 MiB that xclip
# holds (it hands anything large over in pieces, as desktop programs do)
# paste with Ctrl+Shift+V into `cat > file` byte for byte; while 8 MiB wait
# for a program that reads nothing yet, the window still follows a resize.
# Another X client (nuvo_x11_peer) that names the program's selection window
# as the requestor of the 20 MB copy, and one that destroys that window, stop
# nothing: the copy the program held comes back, later copies reach xclip, a
# later paste arrives, and the quit key still ends the process.
#
#   e2e_clipboard.sh PATH/TO/nuvoterminal PATH/TO/nuvo_x11_peer
#
# It runs on a private Xvfb when one can be started, else on $DISPLAY. Exit
# status 77 means skipped: no display, or no xdotool or xclip. Every wait polls
# a condition with a generous deadline, so a loaded machine only makes it slower.
set -uo pipefail

bin=${1:?usage: e2e_clipboard.sh PATH/TO/nuvoterminal PATH/TO/nuvo_x11_peer}
peer=${2:?usage: e2e_clipboard.sh PATH/TO/nuvoterminal PATH/TO/nuvo_x11_peer}
source "$(dirname "$0")/e2e_desktop.sh"

command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v xclip >/dev/null || skip "xclip is not installed"
[ -x "$bin" ] || fail "no program at $bin"
[ -x "$peer" ] || fail "no X client at $peer"

e2e_work nuvo-e2e-clipboard

e2e_display 1280x800x24

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
# No side panels: the terminal's rows are wide enough for 20 MB in its scrollback.
printf '{"shell": "/bin/sh", "window_width": 900, "window_height": 560, "check_updates": false, "scrollback": 100000, "show_sessions": false, "show_panel": false}\n' \
  >"$home/.config/NUVOTerminal/settings.json"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  PS1='> ' NUVO_LOG='nuvoterminal=debug,ui::desktop::clipboard=debug' "$bin" >"$work/app.log" 2>&1 &
app_pid=$!

e2e_window
size_is() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ]; }

# Lines of words, some beyond ASCII, `bytes` long or a line longer.
text_of() {
  local bytes=$1
  LC_ALL=C awk -v bytes="$bytes" 'BEGIN {
    for (i = 0; n < bytes; i++) { line = sprintf("%07d größe → paste line of text, %d\n", i, i * 7); printf "%s", line; n += length(line) }
  }'
}
# xclip holds the file on the clipboard, until the next one takes it.
hold() {
  xclip -selection clipboard -i -quiet "$1" >/dev/null 2>&1 &
  helper_pids+=($!)
  wait_for 30 bash -c "xclip -o -selection clipboard 2>/dev/null | head -c 64 | cmp -s - <(head -c 64 '$1')" ||
    fail "xclip did not take the clipboard"
}
paste_keys() {
  xdotool windowfocus "$wid" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+shift+v
}

# 1. A copy of 2 MiB: the scrollback printed from a file, all selected, copied, read back.
text_of $((2 << 20)) >"$work/copy.txt"
run_until "cat $work/copy.txt; : >$work/printed" exists "$work/printed" || fail "cat did not run"
xdotool windowfocus "$wid" >/dev/null 2>&1
xdotool key --clearmodifiers super+a
xdotool key --clearmodifiers ctrl+shift+c
copied() { xclip -o -selection clipboard 2>/dev/null | grep -c 'paste line of text' | grep -qx "$(wc -l <"$work/copy.txt")"; }
wait_for 60 copied || fail "xclip read $(xclip -o -selection clipboard 2>/dev/null | wc -c) bytes of the copy"
xclip -o -selection clipboard 2>/dev/null | grep 'paste line of text' | cmp -s - "$work/copy.txt" ||
  fail "the copied lines differ from the printed ones"
echo "ok: a copy of 2 MiB reads back whole with xclip -o"
# The program reads its own copy back as any other owner's.
xclip -o -selection clipboard >"$work/own" 2>/dev/null
run_until "stty -echo; cat >$work/own.got; stty echo" in_session cat || fail "cat did not start"
paste_keys
# Return, typed after the paste, ends its last line after it.
xdotool key --clearmodifiers Return
echo >>"$work/own"
wait_for 120 size_is "$work/own.got" "$(stat -c %s "$work/own")" ||
  fail "$(stat -c %s "$work/own.got" 2>/dev/null) of $(stat -c %s "$work/own") bytes of its own copy pasted"
cmp -s "$work/own.got" "$work/own" || fail "the program's own copy pasted differs from what xclip reads"
xdotool key --clearmodifiers ctrl+d
wait_for 30 not_in_session cat || fail "cat did not end"
echo "ok: the program pastes its own copy of 2 MiB"

# 2. A copy of 20 MB: 76,000 lines of box-drawing characters (three bytes a
# column), all selected and copied until the copy holds every one (the last
# output may still be on its way when cat ends), read back with xclip -o (in a
# time limit: xclip waits without end for an answer that never comes).
LC_ALL=C awk 'BEGIN { bar = ""; for (j = 0; j < 90; j++) bar = bar "─"; for (i = 0; i < 76000; i++) printf "%07d %s\n", i, bar }' \
  >"$work/big.txt"
run_until "cat $work/big.txt; : >$work/printed.big" exists "$work/printed.big" || fail "cat did not run"
# Each copy is waited for until the program has made it, so that none is still
# on its way once the loop ends: a late one would take the clipboard back from
# the owners that follow.
copies() { grep -c ': copied [0-9]* characters' "$work/app.log"; }
copied_since() { [ "$(copies)" -gt "$1" ]; }
# Selects the whole screen and copies it, and waits until the program has.
copy_screen() {
  alive_or_fail
  local before
  before=$(copies)
  xdotool windowfocus "$wid" >/dev/null 2>&1
  xdotool key --clearmodifiers super+a
  xdotool key --clearmodifiers ctrl+shift+c
  wait_for 60 copied_since "$before" || fail "the program did not copy"
}
copy_all() {
  copy_screen
  [ "$(timeout 60 xclip -o -selection clipboard 2>/dev/null | grep -c '─')" = "$(wc -l <"$work/big.txt")" ]
}
wait_for 120 copy_all ||
  fail "xclip read $(timeout 60 xclip -o -selection clipboard 2>/dev/null | wc -c) bytes of a copy of $(wc -c <"$work/big.txt")"
got=$(timeout 60 xclip -o -selection clipboard 2>/dev/null | wc -c)
[ "$got" -ge "$(wc -c <"$work/big.txt")" ] || fail "xclip read $got bytes of a copy of $(wc -c <"$work/big.txt")"
timeout 60 xclip -o -selection clipboard 2>/dev/null | grep '─' | cmp -s - "$work/big.txt" ||
  fail "the copied lines of box-drawing characters differ from the printed ones"
grep -qE 'clipboard: gave [0-9]+ bytes in [0-9]+ pieces' "$work/app.log" || fail "the copy did not go in pieces"
alive_or_fail
echo "ok: a copy of $got bytes reads back whole with xclip -o"

# Another client asks for that copy naming the program's own selection window
# as the place for it: the program refuses. (Taking it in pieces there would
# have left the window deaf to the server's answers the next copy waits for.)
logged() { grep -qF -- "$1" "$work/app.log"; }
"$peer" ask-into-owner CLIPBOARD >/dev/null || fail "the program does not own the clipboard"
wait_for 30 logged "a request names a window of the program's own as its requestor; refused" ||
  fail "the request naming the program's own window was not refused"
echo "ok: a request naming the program's own selection window is refused"

# 3. Pastes into `cat > file`, the tty's echo off: the file gets the text byte for byte.
n=0
for bytes in 40 $((2 << 20)) $((8 << 20)); do
  n=$((n + 1))
  text_of "$bytes" >"$work/clip.$n"
  hold "$work/clip.$n"
  run_until "stty -echo; cat >$work/got.$n; stty echo" in_session cat || fail "cat did not start"
  paste_keys
  size=$(stat -c %s "$work/clip.$n")
  wait_for 120 size_is "$work/got.$n" "$size" ||
    fail "$(stat -c %s "$work/got.$n" 2>/dev/null) of $size bytes pasted"
  cmp -s "$work/got.$n" "$work/clip.$n" || fail "the $size bytes pasted differ from the clipboard's"
  xdotool key --clearmodifiers ctrl+d
  wait_for 30 not_in_session cat || fail "cat did not end"
  echo "ok: a paste of $size bytes reaches the program byte for byte"
done

# 4. While 8 MiB wait for a program that reads nothing yet, the window follows a resize.
mkfifo "$work/gate"
run_until "stty -echo; head -c 1 $work/gate >/dev/null; cat >$work/late; stty echo" in_session head ||
  fail "the command did not start"
paste_keys
wait_for 60 bash -c "grep -q 'clipboard: read $size bytes' '$work/app.log'" || fail "the clipboard was not read"
sizes() { grep -cE 'terminal [0-9]+: [0-9]+ by [0-9]+' "$work/app.log"; }
more_sizes() { [ "$(sizes)" -gt "$1" ]; }
before=$(sizes)
xdotool windowsize "$wid" 700 450
wait_for 30 more_sizes "$before" || fail "the window did not follow a resize while the paste waited"
[ "$(stat -c %s "$work/late" 2>/dev/null || echo 0)" = 0 ] || fail "the program read before it was let"
echo go >"$work/gate"
wait_for 120 size_is "$work/late" "$size" || fail "$(stat -c %s "$work/late" 2>/dev/null) of $size bytes pasted late"
cmp -s "$work/late" "$work/clip.3" || fail "the late paste differs from the clipboard's"
echo "ok: while a paste waits for its program the window follows a resize"

# 5. Another client destroys the program's selection window: a new one holds
# the copy, which xclip reads back; a later copy reaches xclip, and a later
# paste arrives.
xdotool key --clearmodifiers ctrl+d
wait_for 30 not_in_session cat || fail "cat did not end"
run_until "clear; echo first-copy-mark; : >$work/marked" exists "$work/marked" || fail "echo did not run"
before=$(copies)
xdotool windowfocus "$wid" >/dev/null 2>&1
xdotool key --clearmodifiers super+a
xdotool key --clearmodifiers ctrl+shift+c
wait_for 60 copied_since "$before" || fail "the program did not copy"
holds() { timeout 60 xclip -o -selection clipboard 2>/dev/null | grep -q -- "$1"; }
wait_for 60 holds first-copy-mark || fail "xclip did not read the program's copy"
"$peer" destroy-owner CLIPBOARD >/dev/null || fail "the program does not own the clipboard"
wait_for 30 logged "the program's selection window went away; a new one holds its copies" ||
  fail "the program did not make a new selection window"
wait_for 60 holds first-copy-mark || fail "the copy held before the window went is lost"
run_until "clear; echo later-copy-mark; : >$work/marked.later" exists "$work/marked.later" || fail "echo did not run"
copy_marked() {
  copy_screen
  holds later-copy-mark
}
wait_for 120 copy_marked || fail "a copy after the window went did not reach xclip"
echo "ok: after another client destroyed its selection window, the program's copies reach xclip"
text_of 4096 >"$work/clip.after"
hold "$work/clip.after"
run_until "stty -echo; cat >$work/got.after; stty echo" in_session cat || fail "cat did not start"
paste_keys
wait_for 120 size_is "$work/got.after" "$(stat -c %s "$work/clip.after")" ||
  fail "$(stat -c %s "$work/got.after" 2>/dev/null) of $(stat -c %s "$work/clip.after") bytes pasted"
cmp -s "$work/got.after" "$work/clip.after" || fail "the paste after the window went differs from the clipboard's"
xdotool key --clearmodifiers ctrl+d
wait_for 30 not_in_session cat || fail "cat did not end"
echo "ok: a paste after the window went arrives"

# 6. The quit key ends the process, however the clipboard's thread fared.
xdotool windowfocus "$wid" >/dev/null 2>&1
xdotool key --clearmodifiers super+q
wait_for 30 logged "app: quit asked" || fail "super+q asked no quit"
asked=$(date +%s%N)
gone() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 30 gone || fail "the process still runs 30 s after the quit"
took=$((($(date +%s%N) - asked) / 1000000))
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program quit with status $status"
echo "ok: the quit key ended the process with 0, ${took} ms after it was asked"
