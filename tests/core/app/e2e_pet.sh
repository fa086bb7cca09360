#!/usr/bin/env bash
# The companion in the real program on a private X display, without and then
# with a compositing manager: her window appears standing on the main window's
# top edge, is no black box (cut to her shape, or see-through), follows a move
# of the main window, and a drag through XTest moves her along the edge and
# keeps where she was dropped in the settings file with one save, at the drop.
# She goes with the main window when it is unmapped and comes back moving when
# it is mapped again. With `nuvo` off in the settings file she does not appear at all.
#
#   e2e_pet.sh PATH/TO/nuvoterminal
#
# Exit status 77 means skipped: no Xvfb or no xdotool. Every wait polls a
# condition with a generous deadline.
set -uo pipefail

bin=${1:?usage: e2e_pet.sh PATH/TO/nuvoterminal}
source "$(dirname "$0")/e2e_desktop.sh"
e2e_log_lines=30

command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v python3 >/dev/null || skip "python3 is not installed"
[ -x "$bin" ] || fail "no program at $bin"

e2e_work nuvo-e2e-pet
# A white root window: a black box where she should be see-through shows.
e2e_xvfb -screen 0 1280x1024x24 -wr

# The pixel at (x, y) of the screen as rrggbb.
pixel() {
  python3 - "$1" "$2" <<'EOF'
import ctypes, ctypes.util, sys
X = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
X.XOpenDisplay.restype = ctypes.c_void_p
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XGetImage.restype = ctypes.c_void_p
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
X.XGetPixel.restype = ctypes.c_ulong
X.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
d = X.XOpenDisplay(None)
image = X.XGetImage(d, X.XDefaultRootWindow(d), int(sys.argv[1]), int(sys.argv[2]), 1, 1, 0xffffffff, 2)
print('%06x' % (X.XGetPixel(image, 0, 0) & 0xffffff))
EOF
}

# Succeeds once the screen's w x h pixels at (x, y) were seen as three
# different pictures that are not all white (her frames keep changing), within
# `seconds`.
animates() {
  python3 - "$@" <<'EOF'
import ctypes, ctypes.util, hashlib, sys, time
x, y, w, h, seconds = (int(a) for a in sys.argv[1:6])
class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]
X = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
X.XOpenDisplay.restype = ctypes.c_void_p
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XGetImage.restype = ctypes.POINTER(XImage)
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
X.XFree.argtypes = [ctypes.c_void_p]
d = X.XOpenDisplay(None)
root = X.XDefaultRootWindow(d)
seen = set()
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    image = X.XGetImage(d, root, x, y, w, h, 0xffffffff, 2)
    if image:
        i = image.contents
        rows = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        X.XFree(i.data)
        X.XFree(ctypes.cast(image, ctypes.c_void_p))
        pixels = b''.join(rows[r * i.bytes_per_line:r * i.bytes_per_line + w * 4] for r in range(h))
        if any(pixels[p:p + 3] != b'\xff\xff\xff' for p in range(0, len(pixels), 4)):
            seen.add(hashlib.sha1(pixels).digest())
            if len(seen) >= 3:
                sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
EOF
}

# "x y" of a window's top-left corner on the screen.
origin() { xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
at() { [ "$(origin "$1")" = "$2 $3" ]; }
saves() { grep -c "settings: saved" "$1"; }
settings_left() { grep -q "\"nuvo_left\": $1\(\.0\)\?," "$home/.config/NUVOTerminal/settings.json"; }

# Starts the program for run `name` with `extra` settings.
start() {
  local name=$1 extra=$2
  home="$work/$name"
  mkdir -p "$home/.config/NUVOTerminal"
  printf '{"shell": "/bin/sh", "window_width": 900, "window_height": 560, "check_updates": false%s}\n' "$extra" \
    >"$home/.config/NUVOTerminal/settings.json"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    NUVO_LOG=nuvoterminal=info "$bin" >"$work/$name.log" 2>&1 &
  app_pid=$!
}

stop() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

run_once() {
  local name=$1
  start "$name" ""
  local main her
  main=$(timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name '^NUVOTerminal$' | head -n1)
  [ -n "$main" ] || fail "$name: no main window"
  her=$(timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name '^Nuvo$' | head -n1)
  [ -n "$her" ] || fail "$name: she did not appear"

  # On the top edge, 140 points in: her lower edge on the main window's top.
  read -r mx my < <(origin "$main")
  wait_for 20 at "$her" $((mx + 140)) $((my - 123)) || fail "$name: she stands at $(origin "$her"), not on $mx,$my"
  # The top-left corner of her window is empty: it shows what lies behind her.
  shows_behind() { local p; p=$(pixel "$1" "$2") && [ -n "$p" ] && [ "$p" != 000000 ]; }
  wait_for 20 shows_behind $((mx + 141)) $((my - 122)) ||
    fail "$name: her window is a black box: $(pixel $((mx + 141)) $((my - 122)))"

  # She follows a move of the main window.
  xdotool windowmove "$main" 200 400
  wait_for 20 at "$her" 340 277 || fail "$name: she stayed at $(origin "$her") after the main window moved"

  # A drag 60 points to the right moves her and is kept at the drop, with
  # one save of the settings, and none while she is dragged.
  local before
  before=$(saves "$work/$name.log")
  xdotool mousemove 396 340
  sleep 0.3
  xdotool mousedown 1
  for x in 406 416 426 436 446 456; do
    xdotool mousemove "$x" 342
    sleep 0.1
  done
  wait_for 20 at "$her" 400 277 || fail "$name: the drag left her at $(origin "$her")"
  [ "$(saves "$work/$name.log")" -eq "$before" ] || fail "$name: the settings were saved during the drag"
  xdotool mouseup 1
  wait_for 20 settings_left 200 || fail "$name: the drop did not keep nuvo_left 200"
  local kept="pet: Nuvo stands 200 points in from the pane's left edge"
  wait_for 20 grep -q "$kept" "$work/$name.log" || fail "$name: the drop was not logged"
  # The file is written on a thread of its own: its line may come after the
  # drop's. Once it is there the count is final for this drop.
  saved_since() { [ "$(saves "$work/$name.log")" -gt "$before" ]; }
  wait_for 20 saved_since || fail "$name: the drop's save was not logged"
  [ "$(saves "$work/$name.log")" -eq $((before + 1)) ] ||
    fail "$name: the drop saved the settings $(($(saves "$work/$name.log") - before)) times"
  [ "$(grep -c "$kept" "$work/$name.log")" -eq 1 ] || fail "$name: the drop was kept more than once"

  # Unmapped with the main window, she comes back with it and keeps moving.
  animates 400 277 112 123 20 || fail "$name: her frames do not change"
  shown() { [ -n "$(xdotool search --onlyvisible --all --pid "$app_pid" --name '^Nuvo$' 2>/dev/null)" ]; }
  hidden() { ! shown; }
  xdotool windowunmap "$main"
  wait_for 20 hidden || fail "$name: she stayed on screen with the main window unmapped"
  xdotool windowmap "$main"
  wait_for 20 shown || fail "$name: she did not come back with the main window"
  wait_for 20 at "$her" 400 277 || fail "$name: she came back at $(origin "$her"), not at 400,277"
  animates 400 277 112 123 20 || fail "$name: her frames stopped after the main window was mapped again"

  stop
  echo "ok: $name: she stands on the main window, follows it, is no black box, a drag is kept once," \
    "and she comes back moving with the main window"
}

# With `nuvo` off the companion is never opened. She would come in on the
# loop's turn after the main window's first frame, so the check waits for that
# frame on the screen and a moment more.
run_hidden() {
  start hidden ', "nuvo": false'
  local main mx my
  main=$(timeout 90 xdotool search --sync --onlyvisible --all --pid "$app_pid" --name '^NUVOTerminal$' | head -n1)
  [ -n "$main" ] || fail "hidden: no main window"
  read -r mx my < <(origin "$main")
  drawn() { local p; p=$(pixel $((mx + 450)) $((my + 280))) && [ -n "$p" ] && [ "$p" != ffffff ]; }
  wait_for 60 drawn || fail "hidden: the main window's first frame did not show"
  sleep 1
  [ -z "$(xdotool search --all --pid "$app_pid" --name '^Nuvo$' 2>/dev/null)" ] ||
    fail "hidden: she appeared with nuvo off"
  ! grep -q "pet: Nuvo peeks" "$work/hidden.log" || fail "hidden: she was opened with nuvo off"
  stop
  echo "ok: hidden: with nuvo off she does not appear"
}

run_hidden
run_once plain
if command -v xcompmgr >/dev/null; then
  xcompmgr >"$work/xcompmgr.log" 2>&1 &
  helper_pids+=("$!")
  run_once composited
fi
