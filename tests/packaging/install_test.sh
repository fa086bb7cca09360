#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, checked as a desktop would use it:
# - the program, and nothing under the prefix that install_manifest.txt does not
#   list, so removing what it lists uninstalls;
# - a desktop entry that desktop-file-validate accepts, whose Exec starts the
#   installed program, with Icon, Categories and StartupWMClass as a menu needs
#   them; the prefix holds the characters the Desktop Entry format treats
#   specially (a blank, %, quotes, $, a backtick, ;), and an ordinary prefix
#   (/usr/local, staged under DESTDIR) gives the program's plain path;
# - the icon in the hicolor theme: the scalable file and each PNG size, each a
#   PNG of that size with a transparent corner around an opaque tile;
# - the entry started by GIO's launcher (what GNOME's menus use) opens the
#   program's window, and that window's X11 class is the entry's StartupWMClass.
#   GIO refuses an entry whose program it cannot find, so this also checks that
#   it reads the Exec as the program's path.
#
#   install_test.sh BUILD_DIR
#
# It runs on a private Xvfb when one can be started, else on $DISPLAY.
set -uo pipefail

build=${1:?usage: install_test.sh BUILD_DIR}
source "$(dirname "$0")/../core/app/e2e_desktop.sh"

command -v desktop-file-validate >/dev/null ||
  fail "desktop-file-validate is not installed (Debian's desktop-file-utils; scripts/setup installs it)"
command -v python3 >/dev/null || fail "python3 is not installed"

e2e_work nuvo-install
# The install writes the build's install_manifest.txt; a developer's own is put back.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$work/manifest.kept"
restore_manifest() {
  if [ -f "$work/manifest.kept" ]; then cp "$work/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
  e2e_cleanup
}
trap restore_manifest EXIT

app_id=com.brindlewick.nuvoterminal

# check_entry ENTRY PROGRAM: desktop-file-validate accepts the entry without a
# warning, and its keys are as a menu needs them; its StartupWMClass goes to
# $work/entry.check's last line.
check_entry() {
  local validation
  validation=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate refuses $1: $validation"
  [ -z "$validation" ] || fail "desktop-file-validate warns on $1: $validation"

  # The entry's keys, and its Exec taken apart as the Desktop Entry format reads it: the
  # value's escapes first, then the command line's quoting.
  python3 - "$1" "$2" "$app_id" >"$work/entry.check" 2>&1 <<'EOF' || fail "the entry $1: $(cat "$work/entry.check")"
import sys

entry, program, app_id = sys.argv[1], sys.argv[2], sys.argv[3]
keys = {}
with open(entry, encoding="utf-8") as f:
    lines = f.read().splitlines()
assert lines[0] == "[Desktop Entry]", f"the first line is {lines[0]!r}"
for line in lines[1:]:
    if line and not line.startswith("#"):
        key, _, value = line.partition("=")
        keys[key] = value

def unescape(value):
    out, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], "\\" + value[i + 1])
            i += 2
        else:
            out += value[i]
            i += 1
    return out

def arguments(command):
    args, i = [], 0
    while i < len(command):
        if command[i] == " ":
            i += 1
            continue
        arg = ""
        if command[i] == '"':
            i += 1
            while i < len(command) and command[i] != '"':
                if command[i] == "\\" and i + 1 < len(command) and command[i + 1] in '"`$\\':
                    i += 1
                arg += command[i]
                i += 1
            assert i < len(command), "an unclosed quote in Exec"
            i += 1
        else:
            while i < len(command) and command[i] != " ":
                arg += command[i]
                i += 1
        args.append(arg.replace("%%", "%"))
    return args

want = {"Type": "Application", "Name": "NUVOTerminal", "Icon": app_id, "Terminal": "false"}
for key, value in want.items():
    assert keys.get(key) == value, f"{key} is {keys.get(key)!r}, not {value!r}"
categories = keys.get("Categories", "").split(";")
for category in ("System", "TerminalEmulator"):
    assert category in categories, f"Categories {keys.get('Categories')!r} lacks {category}"
# The program itself, or a shell given its path as $0 to run (GIO looks for the
# first word before it reads %% as %).
assert arguments(unescape(keys.get("Exec", ""))) in ([program], ["sh", "-c", 'exec "$0"', program]), \
    f"Exec {keys.get('Exec')!r} does not start {program!r}"
assert unescape(keys.get("TryExec", "")) == program, f"TryExec {keys.get('TryExec')!r} is not {program!r}"
assert keys.get("StartupWMClass"), "no StartupWMClass"
print(keys["StartupWMClass"])
EOF
}

# staged_install PREFIX DESTDIR: installs for PREFIX under DESTDIR; `staged` is the entry.
staged_install() {
  DESTDIR="$2" cmake --install "$build" --prefix "$1" >"$work/install-staged.log" 2>&1 ||
    fail "cmake --install for $1 under DESTDIR failed"
  staged="$2$1/share/applications/$app_id.desktop"
  [ -f "$staged" ] || fail "no desktop entry at $staged"
}

# An ordinary prefix: the entry names the program by its plain path.
staged_install /usr/local "$work/stage"
check_entry "$staged" /usr/local/bin/nuvoterminal
for line in "Exec=/usr/local/bin/nuvoterminal" "TryExec=/usr/local/bin/nuvoterminal" "Icon=$app_id"; do
  grep -qxF "$line" "$staged" || fail "the /usr/local entry lacks the line $line: $(cat "$staged")"
done
rm -rf "$work/stage"
# A ; needs quoting in Exec. (CMake writes install_manifest.txt as a list, cutting
# a path at each ;, so this prefix is not the one whose manifest is checked.)
staged_install "/opt/nuvo;terminal" "$work/stage"
check_entry "$staged" "/opt/nuvo;terminal/bin/nuvoterminal"
rm -rf "$work/stage"

# A % starts a field code in Exec; a blank and ' need quoting, and quotes, $ and
# the backtick an escape inside the quotes.
prefix="$work/a 50% \"pre\" \$fix \`x\` 'y'"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"

program="$prefix/bin/nuvoterminal"
entry="$prefix/share/applications/$app_id.desktop"
icons="$prefix/share/icons/hicolor"
[ -x "$program" ] || fail "no program at $program"
[ -f "$entry" ] || fail "no desktop entry at $entry"

# Everything under the prefix is in the manifest, and the manifest lists nothing else.
sort "$manifest" >"$work/listed"
find "$prefix" -type f | sort >"$work/found"
diff -u "$work/listed" "$work/found" >"$work/manifest.diff" ||
  fail "install_manifest.txt and the installed files differ: $(cat "$work/manifest.diff")"

check_entry "$entry" "$program"
wm_class=$(tail -n1 "$work/entry.check")

# The icon at every size the menu may ask for, each drawn: a transparent corner
# outside the rounded tile and an opaque pixel inside it.
[ -s "$icons/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
grep -q '<svg' "$icons/scalable/apps/$app_id.svg" || fail "the scalable icon is no SVG"
python3 - "$icons" "$app_id" >"$work/icons.check" 2>&1 <<'EOF' || fail "the icons: $(cat "$work/icons.check")"
import os, struct, sys, zlib

icons, app_id = sys.argv[1], sys.argv[2]
sizes = sorted(int(d.split("x")[0]) for d in os.listdir(icons) if "x" in d)
assert {16, 32, 48, 128, 256} <= set(sizes), f"sizes {sizes}"
for size in sizes:
    path = os.path.join(icons, f"{size}x{size}", "apps", f"{app_id}.png")
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    pos, chunks, idat = 8, {}, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            idat += body
        chunks.setdefault(kind, body)
        pos += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (width, height) == (size, size), f"{path} is {width}x{height}"
    assert (depth, colour) == (8, 6), f"{path} is not 8-bit RGBA"
    raw, stride = zlib.decompress(idat), width * 4
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = prior[x], prior[x - 4] if x >= 4 else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prior = line
    alpha = lambda x, y: rows[y][x * 4 + 3]
    assert alpha(0, 0) == 0, f"{path}: the corner is not transparent"
    inside = max(2, size // 5)
    assert alpha(inside, size // 2) == 255, f"{path}: the tile is not opaque at ({inside}, {size // 2})"
EOF

# The entry as a menu starts it: its window comes up, of the entry's class.
command -v gio >/dev/null || fail "gio is not installed (Debian's libglib2.0-bin; scripts/setup installs it)"
command -v xdotool >/dev/null || fail "xdotool is not installed"
command -v xprop >/dev/null || fail "xprop is not installed"
if command -v Xvfb >/dev/null; then
  e2e_xvfb -screen 0 1280x800x24
fi
[ -n "${DISPLAY:-}" ] || skip "no X display"
home="$work/home"
mkdir -p "$home/.config/NUVOTerminal"
printf '{"window_width": 800, "window_height": 500, "check_updates": false, "nuvo": false}\n' \
  >"$home/.config/NUVOTerminal/settings.json"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  SHELL=/bin/sh gio launch "$entry" >"$work/launch.log" 2>&1 || fail "gio launch failed: $(cat "$work/launch.log")"
wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^NUVOTerminal$' 2>/dev/null | head -n1)
[ -n "$wid" ] || fail "no window titled NUVOTerminal came up"
app_pid=$(xdotool getwindowpid "$wid" 2>/dev/null)
[ -n "$app_pid" ] || fail "the window names no process"
[ "$(readlink -f "/proc/$app_pid/exe")" = "$(readlink -f "$program")" ] ||
  fail "the window's process runs $(readlink -f "/proc/$app_pid/exe"), not the installed program"
# WM_CLASS(STRING) = "instance", "class": the class is the entry's
# StartupWMClass, and the instance the entry's name, which desktops also match.
class=$(xprop -id "$wid" WM_CLASS 2>/dev/null)
[ "$class" = "WM_CLASS(STRING) = \"$app_id\", \"$wm_class\"" ] ||
  fail "the window's class is [$class]; the entry is $app_id.desktop with StartupWMClass $wm_class"

echo "installed into a temporary prefix: entry valid, icons drawn, window class \"$wm_class\""
