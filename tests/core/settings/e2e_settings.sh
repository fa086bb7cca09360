#!/usr/bin/env bash
# The real program on an X display, driven as a person would through xdotool:
# the settings key opens a window titled "Settings"; a click on the "Nuvo Light"
# card turns the terminal's dark background light in the main window's pixels
# and writes the theme into the settings file; the close key closes the
# settings window and the program goes on.
#
#   e2e_settings.sh PATH/TO/nuvoterminal
#
# It runs on a private Xvfb when one can be started, else on $DISPLAY. Exit
# status 77 means skipped: no display, no xdotool, no xwd or no python3. Every
# wait polls a condition with a generous deadline.
set -uo pipefail

bin=${1:?usage: e2e_settings.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/../app/e2e_desktop.sh"
e2e_log_lines=40

for tool in xdotool xwd python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-settings

# Wide enough that the settings window, centred, leaves the main window's
# middle uncovered: with no compositor xwd reads the screen as it shows.
e2e_display 2400x1000x24

running() { kill -0 "$app_pid" 2>/dev/null; }

home="$work/home"
settings="$home/.config/NUVOTerminal/settings.json"
mkdir -p "$(dirname "$settings")"
printf '{"shell": "/bin/sh", "theme": "catppuccin-mocha", "background_opacity": 1, "nuvo": false, "window_width": 900, "window_height": 560, "check_updates": false}\n' \
  >"$settings"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  NUVO_LOG=nuvoterminal=info "$bin" >"$work/program.log" 2>&1 &
app_pid=$!

find_window() {
  timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name "$1" 2>/dev/null | head -n1
}
settings_window() { xdotool search --onlyvisible --all --pid "$app_pid" --name '^Settings$' 2>/dev/null | head -n1; }
no_settings_window() { [ -z "$(settings_window)" ]; }

# The sum of the red, green and blue bytes of the pixel of window `wid` at the
# given fractions of its width and height, read from xwd's dump.
brightness() {
  xwd -silent -id "$1" 2>/dev/null | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
if len(data) < 100:
    sys.exit(1)
h = struct.unpack(">25I", data[:100])
size, width, height, order, line, ncolors = h[0], h[4], h[5], h[7], h[12], h[19]
step = line // width if width else 0
if step not in (3, 4):
    sys.exit(1)
pixels = data[size + 12 * ncolors:]
x, y = int(width * float(sys.argv[1])), int(height * float(sys.argv[2]))
at = y * line + step * x
value = int.from_bytes(pixels[at:at + step], "little" if order == 0 else "big")
print(((value >> 16) & 255) + ((value >> 8) & 255) + (value & 255))
' "$2" "$3"
}
# The terminal's empty grid below the prompt.
grid_is() {
  local b
  b=$(brightness "$main" 0.5 0.45) || return 1
  if [ "$1" = dark ]; then [ "$b" -lt 200 ]; else [ "$b" -gt 600 ]; fi
}
file_has_theme() { grep -q "\"theme\": *\"$1\"" "$settings"; }

main=$(find_window '^NUVOTerminal$')
[ -n "$main" ] || fail "no window titled NUVOTerminal appeared"
xdotool windowmove "$main" 0 0 >/dev/null 2>&1
wait_for 30 grid_is dark || fail "the terminal is not dark at start (brightness $(brightness "$main" 0.5 0.45))"

# 1. The settings key opens the window (a key pressed before the window took
#    the keyboard is lost, so it is pressed again).
for attempt in 1 2 3 4 5; do
  running || fail "the program ended early"
  xdotool mousemove --window "$main" 300 300 >/dev/null 2>&1
  xdotool windowfocus "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers super+comma
  wait_for 15 test -n "$(settings_window)" && break
done
win=$(settings_window)
[ -n "$win" ] || fail "the settings key opened no window titled Settings"
grep -q "settings: the window opens" "$work/program.log" || fail "the program did not log the opening"
echo "ok: the settings key opened the Settings window"

# 2. The "Nuvo Light" card: the first row's second card, its miniature's
#    middle, in the window as it opens (900 by 640 at scale 1).
for attempt in 1 2 3; do
  xdotool mousemove --window "$win" 563 185 click 1 >/dev/null 2>&1
  wait_for 10 file_has_theme nuvo-light && break
done
file_has_theme nuvo-light || fail "the settings file did not take the theme: $(cat "$settings")"
wait_for 30 grid_is light || fail "the terminal did not turn light (brightness $(brightness "$main" 0.5 0.45))"
echo "ok: a click on Nuvo Light wrote it into the file and turned the terminal light"

# 3. The close key closes the settings window; the program goes on.
for attempt in 1 2 3; do
  xdotool mousemove --window "$win" 450 20 >/dev/null 2>&1
  xdotool windowfocus "$win" >/dev/null 2>&1
  xdotool key --clearmodifiers super+w
  wait_for 10 no_settings_window && break
done
no_settings_window || fail "the close key left the Settings window open"
grep -q "settings: the window closes" "$work/program.log" || fail "the program did not log the closing"
running || fail "the program ended with the settings window"
echo "ok: the close key closed the Settings window; the program goes on"
