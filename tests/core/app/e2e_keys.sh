#!/usr/bin/env bash
# Keys in the real program, from the X key events xdotool makes to the bytes
# the session's program reads: Alt with a letter, a digit or punctuation, with
# or without Shift, reaches it as ESC and the key's character (the default
# option_as_alt); Alt with Tab, Enter, Escape or Backspace is an ESC before
# the key's own byte, never a CSI 27 form a shell would type the tail of, and
# Shift+Tab is back-tab, CSI Z, with Alt too, as in xterm; AltGr types its
# character; Control and plain keys are as ever; with Num Lock off the
# keypad's cursor and editing keys send what the main block's send, and its 5
# (Begin) xterm's CSI E, and with it on the keypad types; with the kitty
# keyboard protocol on, Alt is that protocol's modifier, the keypad's keys
# have their own numbers, and with its alternate keys a key held with Shift
# also tells what Shift makes of it. Control leaves the keypad's characters
# as they are. With the protocol's event types, a key goes up as the key that
# went down, though Shift, let go first, changed its name.
#
#   e2e_keys.sh PATH/TO/nuvoterminal
#
# It runs on a private Xvfb when one can be started, else on $DISPLAY. On its
# own server it takes the US international layout, whose AltGr+e types é; on
# another it leaves the layout alone. Exit status 77 means skipped: no display,
# or no xdotool. Every wait polls a condition with a generous deadline.
set -uo pipefail

bin=${1:?usage: e2e_keys.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"

command -v xdotool >/dev/null || skip "xdotool is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-keys

e2e_display 1280x800x24

# What AltGr+e types, as the bytes the program reads.
altgr_e="65"
if [ -n "$xvfb_pid" ] && command -v setxkbmap >/dev/null && setxkbmap -layout us -variant altgr-intl 2>/dev/null; then
  altgr_e="c3 a9"
fi

# The session's program: the terminal raw, every byte it reads appended to
# the record; a "|" turns application cursor keys on, a "}" turns the kitty
# keyboard protocol on (disambiguate), a "`" adds its alternate keys, a "'"
# has its event types instead and the CR after it disambiguation alone; the
# last three ask for the flags, whose answer is recorded. No key's sequence
# holds one of the first four ("~" ends many), and Enter's release, which the
# event types leave out, sends no CR.
record="$work/record"
recorder="$work/recorder"
printf '#!%s\nrecord=%q\n' "$(command -v bash)" "$record" >"$recorder"
cat >>"$recorder" <<'EOF'
export LC_ALL=C
stty raw -echo
: >"$record"
# Read from a terminal, bash's read turns CR into LF; from a pipe it takes the
# bytes as they come.
cat | while IFS= read -r -n 1 -d '' c; do
  if [ -z "$c" ]; then printf '\0'; else printf '%s' "$c"; fi >>"$record"
  if [ "$c" = "|" ]; then printf '\033[?1h'; fi
  if [ "$c" = "}" ]; then printf '\033[>1u'; fi
  if [ "$c" = "\`" ]; then printf '\033[>5u\033[?u'; fi
  if [ "$c" = "'" ]; then printf '\033[>3u\033[?u'; events=1; fi
  if [ -n "${events-}" ] && [ "$c" = $'\r' ]; then printf '\033[>1u\033[?u'; events=; fi
done
EOF
chmod +x "$recorder"

home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
printf '{"shell": "%s", "nuvo": false, "window_width": 900, "window_height": 560, "check_updates": false}\n' \
  "$recorder" >"$home/.config/NUVOTerminal/settings.json"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  NUVO_LOG=nuvoterminal=info "$bin" >"$work/program.log" 2>&1 &
app_pid=$!

e2e_window
wait_for 60 test -e "$record" || fail "the session's program did not start"

# The bytes read so far, each as " xx", with a space after the last.
recorded() { printf '%s ' "$(od -An -v -tx1 "$record" | tr -s ' \n' '  ')"; }
has() { [[ "$(recorded)" == *" $1 "* ]]; }

# Runs the xdotool `commands...` until the record holds `bytes` in a row (keys
# pressed before the window took the keyboard are lost, so they are pressed again).
expect_run() {
  local what=$1 bytes=$2 attempt
  shift 2
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    xdotool mousemove --window "$wid" 200 200 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool "$@" >/dev/null 2>&1
    if wait_for 10 has "$bytes"; then
      echo "ok: $what reads as $bytes"
      return 0
    fi
  done
  fail "$what: the program read$(recorded)without $bytes"
}

# Presses `keys...` until the record holds `bytes`.
expect() {
  local what=$1 bytes=$2
  shift 2
  expect_run "$what" "$bytes" key --delay 30 "$@"
}

# The bytes read after the first `from`, as "xx xx ...".
read_after() { tail -c +"$(($1 + 1))" "$record" | od -An -v -tx1 | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
x_after() { [[ "$(read_after "$1")" == *78 ]]; }

# Presses `keys...` and then x until the program reads the x; what it read
# before the x must be `bytes`, no more and no less.
expect_only() {
  local what=$1 bytes=$2 attempt from got
  shift 2
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    from=$(stat -c %s "$record")
    xdotool mousemove --window "$wid" 200 200 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool key --delay 30 "$@" x >/dev/null 2>&1
    wait_for 10 x_after "$from" || continue
    got=$(read_after "$from")
    [ "$got" = "78" ] && continue # the keys went before the window had the keyboard
    [ "$got" = "$bytes 78" ] || fail "$what: the program read $got for it and x, not $bytes 78"
    echo "ok: $what reads as $bytes"
    return 0
  done
  fail "$what: the program read$(recorded)without $bytes and x"
}

expect "Alt+B" "1b 62" alt+b
expect "Alt+F" "1b 66" alt+f
expect "Alt+Shift+B" "1b 42" alt+shift+b
expect "Alt+." "1b 2e" alt+period
expect "Alt+1" "1b 31" alt+1
expect "Alt+Shift+1" "1b 21" alt+shift+1
expect "Ctrl+B" "02" ctrl+b
expect "x" "78" x
expect "AltGr+e" "$altgr_e" ISO_Level3_Shift+e
has "1b $altgr_e" && fail "AltGr+e reached the program as Alt: $(recorded)"

expect_only "Alt+Tab" "1b 09" alt+Tab
expect_only "Alt+Shift+Tab" "1b 5b 5a" alt+shift+Tab
expect_only "Ctrl+Alt+Tab" "1b 09" ctrl+alt+Tab
expect_only "Ctrl+Alt+Shift+Tab" "1b 5b 5a" ctrl+alt+shift+Tab
expect_only "Alt+Enter" "1b 0d" alt+Return
expect_only "Alt+Shift+Enter" "1b 0d" alt+shift+Return
expect_only "Ctrl+Alt+Enter" "1b 0d" ctrl+alt+Return
expect_only "Ctrl+Alt+Shift+Enter" "1b 0d" ctrl+alt+shift+Return
expect_only "Alt+Escape" "1b 1b" alt+Escape
expect_only "Alt+Shift+Escape" "1b 1b" alt+shift+Escape
expect_only "Ctrl+Alt+Escape" "1b 1b" ctrl+alt+Escape
expect_only "Alt+Backspace" "1b 7f" alt+BackSpace
expect_only "Alt+Shift+Backspace" "1b 7f" alt+shift+BackSpace
# Without Alt these keep xterm's forms.
expect_only "Shift+Tab" "1b 5b 5a" shift+Tab
expect_only "Ctrl+Enter" "1b 5b 32 37 3b 35 3b 31 33 7e" ctrl+Return

# Whether Num Lock is on, told by the keypad's 5, which types 5 with it and
# is Begin without: CSI E, SS3 E in application cursor mode, or its number in
# the kitty protocol.
numlock_on() {
  local attempt from got
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    from=$(stat -c %s "$record")
    xdotool mousemove --window "$wid" 200 200 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool key --delay 30 KP_Begin x >/dev/null 2>&1
    wait_for 10 x_after "$from" || continue
    got=$(read_after "$from")
    case "$got" in
      "35 78") return 0 ;;
      "1b 5b 45 78" | "1b 4f 45 78" | "1b 5b 35 37 34 32 37 75 78") return 1 ;;
      78) continue ;; # the 5 went before the window had the keyboard
    esac
    fail "the keypad's 5 and x read as $got"
  done
  fail "the keypad's 5 and x never reached the program"
}

# Presses Num_Lock, which toggles the lock, until it is `on` or `off`.
numlock() {
  local attempt
  for attempt in 1 2 3; do
    if numlock_on; then [ "$1" = on ] && return 0; else [ "$1" = off ] && return 0; fi
    xdotool key Num_Lock >/dev/null 2>&1
  done
  fail "Num Lock does not turn $1"
}

numlock_at_start=off
numlock_on && numlock_at_start=on
numlock off
expect_only "keypad Up" "1b 5b 41" KP_Up
expect_only "keypad Down" "1b 5b 42" KP_Down
expect_only "keypad Right" "1b 5b 43" KP_Right
expect_only "keypad Left" "1b 5b 44" KP_Left
expect_only "keypad Home" "1b 5b 48" KP_Home
expect_only "keypad End" "1b 5b 46" KP_End
expect_only "keypad Page Up" "1b 5b 35 7e" KP_Prior
expect_only "keypad Page Down" "1b 5b 36 7e" KP_Next
expect_only "keypad Insert" "1b 5b 32 7e" KP_Insert
expect_only "keypad Delete" "1b 5b 33 7e" KP_Delete
expect_only "Ctrl+keypad Up" "1b 5b 31 3b 35 41" ctrl+KP_Up
expect_only "Alt+keypad Home" "1b 5b 31 3b 33 48" alt+KP_Home
expect_only "Ctrl+keypad Delete" "1b 5b 33 3b 35 7e" ctrl+KP_Delete
# Shift is the keypad key's modifier, with Num Lock on or off, as in xterm.
expect_only "Shift+keypad Home" "1b 5b 31 3b 32 48" shift+KP_Home
expect_only "Shift+keypad Delete" "1b 5b 33 3b 32 7e" shift+KP_Delete
# The 5 is Begin, xterm's CSI E, a cursor key with modifiers.
expect_only "keypad Begin" "1b 5b 45" KP_Begin
expect_only "Ctrl+keypad Begin" "1b 5b 31 3b 35 45" ctrl+KP_Begin
expect_only "Alt+keypad Begin" "1b 5b 31 3b 33 45" alt+KP_Begin
expect_only "Shift+keypad Begin" "1b 5b 31 3b 32 45" shift+KP_Begin
expect_only "Ctrl+Shift+keypad Begin" "1b 5b 31 3b 36 45" ctrl+shift+KP_Begin
expect "|, which turns application cursor keys on," "7c" bar
expect_only "keypad Up in application cursor mode" "1b 4f 41" KP_Up
expect_only "keypad Home in application cursor mode" "1b 4f 48" KP_Home
expect_only "keypad Page Up in application cursor mode" "1b 5b 35 7e" KP_Prior
expect_only "keypad Begin in application cursor mode" "1b 4f 45" KP_Begin
# With Num Lock on the server makes the same keys the keypad's digits, which
# the keypad types as ever.
numlock on
expect_only "keypad 7 with Num Lock on" "37" KP_Home
expect_only "keypad 8 with Num Lock on" "38" KP_Up
expect_only "keypad 0 with Num Lock on" "30" KP_Insert
expect_only "keypad . with Num Lock on" "2e" KP_Delete
expect_only "keypad + with Num Lock on" "2b" KP_Add
expect_only "Shift+keypad 7 with Num Lock on" "1b 5b 31 3b 32 48" shift+KP_Home
expect_only "Shift+keypad 5 with Num Lock on" "1b 5b 31 3b 32 45" shift+KP_Begin
# Control leaves them as they are, as in xterm: never the main row's control
# characters (Control with the 4 is the terminal's quit character, which ends
# the command running) nor a CSI u form a shell types the tail of.
expect_only "Ctrl+keypad 4 with Num Lock on" "34" ctrl+KP_Left
expect_only "Ctrl+keypad 2 with Num Lock on" "32" ctrl+KP_Down
expect_only "Ctrl+keypad 3 with Num Lock on" "33" ctrl+KP_Next
expect_only "Ctrl+keypad / with Num Lock on" "2f" ctrl+KP_Divide
expect_only "Ctrl+keypad . with Num Lock on" "2e" ctrl+KP_Delete
expect_only "Ctrl+keypad + with Num Lock on" "2b" ctrl+KP_Add
expect_only "Ctrl+Alt+keypad 4 with Num Lock on" "1b 34" ctrl+alt+KP_Left
numlock off

expect "}, which turns the kitty protocol on," "7d" braceright
# Disambiguating, the protocol tells the keypad's keys apart from the main block's.
expect_only "keypad Home with the kitty protocol" "1b 5b 35 37 34 32 33 75" KP_Home
expect_only "Ctrl+keypad Up with the kitty protocol" "1b 5b 35 37 34 31 39 3b 35 75" ctrl+KP_Up
expect_only "Home with the kitty protocol" "1b 5b 48" Home
expect_only "keypad Begin with the kitty protocol" "1b 5b 35 37 34 32 37 75" KP_Begin
expect_only "Ctrl+Shift+keypad Begin with the kitty protocol" "1b 5b 35 37 34 32 37 3b 36 75" ctrl+shift+KP_Begin
expect_only "keypad Enter with the kitty protocol" "0d" KP_Enter
expect_only "Ctrl+keypad Enter with the kitty protocol" "1b 5b 35 37 34 31 34 3b 35 75" ctrl+KP_Enter
numlock on
expect_only "keypad 7 with Num Lock on and the kitty protocol" "37" KP_Home
expect_only "Ctrl+keypad 7 with Num Lock on and the kitty protocol" "1b 5b 35 37 34 30 36 3b 35 75" ctrl+KP_Home
expect_only "Alt+keypad + with Num Lock on and the kitty protocol" "1b 5b 35 37 34 31 33 3b 33 75" alt+KP_Add
numlock "$numlock_at_start"

expect "Alt+B with the kitty protocol" "1b 5b 39 38 3b 33 75" alt+b
expect "Alt+Shift+B with the kitty protocol" "1b 5b 39 38 3b 34 75" alt+shift+b
expect "Ctrl+B with the kitty protocol" "1b 5b 39 38 3b 35 75" ctrl+b

expect "\`, which adds the alternate keys," "1b 5b 3f 35 75" grave
expect_only "Alt+Shift+1 with alternate keys" "1b 5b 34 39 3a 33 33 3b 34 75" alt+shift+1
expect_only "Ctrl+Shift+1 with alternate keys" "1b 5b 34 39 3a 33 33 3b 36 75" ctrl+shift+1
expect_only "Alt+Shift+, with alternate keys" "1b 5b 34 34 3a 36 30 3b 34 75" alt+shift+comma
expect_only "Alt+Shift+/ with alternate keys" "1b 5b 34 37 3a 36 33 3b 34 75" alt+shift+slash
expect_only "Alt+Shift+B with alternate keys" "1b 5b 39 38 3a 36 36 3b 34 75" alt+shift+b
expect_only "Alt+1 with alternate keys" "1b 5b 34 39 3b 33 75" alt+1

# With the event types the keypad's 7, pressed with Shift under Num Lock, is
# Shift+Home; let go after Shift it goes up as Home, the key that went down.
# Num Lock is set before, as its test types an x whose release would follow.
numlock on
expect "', which has the event types reported," "1b 5b 3f 33 75" apostrophe
expect_run "Shift+keypad 7 with Num Lock on, let go after Shift, with event types" \
  "1b 5b 35 37 34 32 33 3b 32 75 1b 5b 35 37 34 32 33 3b 31 3a 33 75" \
  keydown shift sleep 0.03 keydown KP_Home sleep 0.03 keyup shift sleep 0.03 keyup KP_Home
expect "Enter, which leaves disambiguation alone," "1b 5b 3f 31 75" Return
numlock "$numlock_at_start"
exit 0
