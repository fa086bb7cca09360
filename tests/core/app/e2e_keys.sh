#!/usr/bin/env bash
# Keys in the real program, from the X key events xdotool makes to the bytes
# the session's program reads: Alt with a letter, a digit or punctuation, with
# or without Shift, reaches it as ESC and the key's character (the default
# option_as_alt); Alt with Tab, Enter, Escape or Backspace is an ESC before
# the key's own byte, never a CSI 27 form a shell would type the tail of, and
# Shift+Tab is back-tab, CSI Z, with Alt too, as in xterm; AltGr types its
# character; Control and plain keys are as ever; with the
# kitty keyboard protocol on, Alt is that protocol's modifier, and with its
# alternate keys a key held with Shift also tells what Shift makes of it.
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
# the record; a "~" turns the kitty keyboard protocol on (disambiguate), a "`"
# adds its alternate keys and asks for the flags, whose answer is recorded.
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
  if [ "$c" = "~" ]; then printf '\033[>1u'; fi
  if [ "$c" = "\`" ]; then printf '\033[>5u\033[?u'; fi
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

wid=$(timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name '^NUVOTerminal$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window titled NUVOTerminal appeared"
wait_for 60 test -e "$record" || fail "the session's program did not start"

# The bytes read so far, each as " xx", with a space after the last.
recorded() { printf '%s ' "$(od -An -v -tx1 "$record" | tr -s ' \n' '  ')"; }
has() { [[ "$(recorded)" == *" $1 "* ]]; }

# Presses `keys...` until the record holds `bytes` (keys pressed before the
# window took the keyboard are lost, so they are pressed again).
expect() {
  local what=$1 bytes=$2 attempt
  shift 2
  for attempt in 1 2 3 4 5; do
    alive_or_fail
    xdotool mousemove --window "$wid" 200 200 >/dev/null 2>&1
    xdotool windowfocus "$wid" >/dev/null 2>&1
    xdotool key --delay 30 "$@" >/dev/null 2>&1
    if wait_for 10 has "$bytes"; then
      echo "ok: $what reads as $bytes"
      return 0
    fi
  done
  fail "$what: the program read$(recorded)without $bytes"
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

expect "~, which turns the kitty protocol on," "7e" asciitilde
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
exit 0
