#!/usr/bin/env python3
"""Fails when an #include runs against the arrows of the source tree.

Libraries: platform/common (UTF-8, base64, fd ownership) includes no other
library; platform/ui knows nothing of the engine, the kit or the application;
the engine knows nothing of the UI framework, the kit or the application; the
kit knows nothing of the engine or the application.

Inside platform/ui every folder is a layer and may include only itself and the
layers listed for it below. A folder missing from the table is an error, so a
new folder has to be given its place.

Inside src/ and components/ the same holds of the folders in SRC_FOLDERS and
KIT_FOLDERS. A table's keys are folder paths under its tree: a file belongs to
the deepest key its folder lies in, so components/forms/text/ is part of
"forms" while src/themes/builtin/ stands beside "themes" with arrows of its
own; "." is the files directly in the tree (in src/, the application's
start-up and main window). A folder that no key holds is an error, and so is
a circle in a table.

A few headers that many files include in place of a heavier one must not
include that one (HEADER_BANS).

    include_arrows.py SOURCE_DIR     checks the tree
    include_arrows.py --self-test    checks that the checker catches faults
"""

import os
import re
import sys
import tempfile

# Layer -> the other layers it may include.
UI_LAYERS = {
    "base": set(),
    "keys": {"base"},
    "text": {"base"},
    "gpu": {"base", "text"},
    "desktop": {"base"},
    "element": {"base", "keys", "text", "gpu"},
    "backend": {"base", "keys", "text", "gpu", "desktop"},
    "app": {"base", "keys", "text", "gpu", "desktop", "element", "backend"},
}

# Folder of src/ -> the other folders of src/ it may include.
SRC_FOLDERS = {
    ".": {"blur", "embedded", "menus", "pet", "services", "settings", "settings/window", "term/paint",
          "term/session", "term/stream", "term/view", "themes", "updates", "workspace"},
    "settings/window": {"menus", "services", "settings", "term/view", "themes", "themes/builtin", "updates",
                        "workspace"},
    "main": {".", "services", "settings", "term/session"},
    "workspace": {"blur", "files", "git", "menus", "services", "sessions", "settings", "term/paint", "term/session",
                  "term/view"},
    "pet": {"services", "sessions", "settings"},
    "updates": {"json", "services", "settings", "term/session"},
    "sessions": {"term/stream", "term/view"},
    "term/view": {"services", "settings", "term/herdr", "term/paint", "term/session", "term/stream", "themes"},
    "term/herdr": {"json", "settings", "term/session", "term/stream"},
    "term/session": {"embedded", "settings", "term/stream"},
    "term/paint": {"settings", "themes/builtin"},
    "term/stream": set(),
    "themes": {"settings", "themes/builtin"},
    "settings": {"themes/builtin"},
    "themes/builtin": {"embedded"},
    "blur": {"settings"},
    "git": {"settings"},
    "files": {"git", "services", "term/stream"},
    "menus": {"term/view"},
    "services": set(),
    "json": set(),
    "embedded": set(),
}

# Folder of components/ -> the other folders of components/ it may include.
KIT_FOLDERS = {
    "lib": {"assets", "documents", "editor", "forms", "primitives", "terminal", "theme"},
    "editor": {"buttons", "forms", "i18n", "primitives", "theme"},
    "overlays": {"buttons", "feedback", "forms", "i18n", "primitives", "theme"},
    "lists": {"forms", "layout", "motion", "primitives", "theme", "typography"},
    "settings": {"forms", "primitives", "theme", "typography"},
    "forms": {"buttons", "data_display", "feedback", "i18n", "motion", "primitives", "theme", "typography"},
    "feedback": {"buttons", "primitives", "theme"},
    "buttons": {"i18n", "layout", "motion", "primitives", "theme", "typography"},
    "data_display": {"i18n", "primitives", "theme", "typography"},
    "shell": {"layout", "primitives", "theme"},
    "primitives": {"motion", "theme"},
    "layout": {"theme"},
    "motion": {"theme"},
    "typography": {"theme"},
    "theme": set(),
    "i18n": set(),
    "assets": set(),
    "documents": set(),
    "git": {"buttons", "data_display", "editor", "forms", "git/diff", "i18n", "primitives", "theme",
            "typography"},
    "git/diff": set(),
    "terminal": set(),
}

# Tree -> its folder table.
TREE_FOLDERS = {"src": SRC_FOLDERS, "components": KIT_FOLDERS}

# Source folder -> include prefixes it must not use.
LIBRARY_BANS = {
    "platform/common": ("ui/", "vt/", "components/", "src/", "tools/"),
    "platform/ui": ("vt/", "components/", "src/", "tools/"),
    "platform/vt": ("ui/", "components/", "src/", "tools/"),
    "components": ("vt/", "src/"),
}

# Header -> headers it must not include. These stand in for the whole window
# (element state, the basics of event flow and sizes, views, root views), so
# that the many files including them are not built again whenever the
# window's own workings change.
HEADER_BANS = {
    "platform/ui/element/element_state.h": ("ui/element/window.h",),
    "platform/ui/element/window_basics.h": ("ui/element/window.h",),
    "platform/ui/app/view.h": ("ui/element/window.h",),
    "platform/ui/app/windows.h": ("ui/element/window.h",),
    "components/motion/changes.h": ("ui/element/window.h",),
    "components/layout/seeded.h": ("ui/element/window.h",),
    "src/app.h": ("ui/element/window.h",),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def sources(root, folder):
    for dirpath, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(dirpath, name)
                yield os.path.relpath(path, root), path


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for match in INCLUDE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def check(root):
    faults = []
    for folder, banned in LIBRARY_BANS.items():
        for rel, path in sources(root, folder):
            for line, name in includes(path):
                if name.startswith(banned):
                    faults.append(f"{rel}:{line}: {folder} must not include \"{name}\"")

    for rel, banned in HEADER_BANS.items():
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            continue
        for line, name in includes(path):
            if name in banned:
                faults.append(f"{rel}:{line}: must not include \"{name}\" (HEADER_BANS in {__file__})")

    ui_root = os.path.join(root, "platform", "ui")
    if os.path.isdir(ui_root):
        for entry in sorted(os.listdir(ui_root)):
            if os.path.isdir(os.path.join(ui_root, entry)) and entry not in UI_LAYERS:
                faults.append(f"platform/ui/{entry}: folder has no place in the layer table of {__file__}")
        for rel, path in sources(root, "platform/ui"):
            parts = rel.split(os.sep)
            if len(parts) < 4:
                continue
            layer = parts[2]
            allowed = UI_LAYERS.get(layer, set()) | {layer}
            for line, name in includes(path):
                if not name.startswith("ui/"):
                    continue
                target = name.split("/")[1]
                if target not in allowed:
                    faults.append(f"{rel}:{line}: ui/{layer} must not include \"{name}\" (ui/{target} is not below it)")

    for tree, table in TREE_FOLDERS.items():
        faults += check_tree(root, tree, table)
    return faults


def folder_of(table, folder):
    """The key of `table` that holds `folder` (a path under the tree, "" for its own files), or None."""
    if not folder:
        return "." if "." in table else None
    parts = folder.split("/")
    for end in range(len(parts), 0, -1):
        key = "/".join(parts[:end])
        if key in table:
            return key
    return None


def circle(table):
    """A list of keys that include each other round to the first, or None."""
    state = {}

    def visit(key, path):
        state[key] = "open"
        for target in sorted(table.get(key, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path + [target])
                if found:
                    return found
        state[key] = "done"
        return None

    for key in sorted(table):
        if key not in state:
            found = visit(key, [key])
            if found:
                return found
    return None


def table_faults(tree, table):
    """What is wrong with a folder table itself: arrows to folders it has no row for, and circles."""
    faults = [
        f"{tree}: in the folder table of {__file__}, {key} may include {target}, which has no row"
        for key, targets in sorted(table.items())
        for target in sorted(targets)
        if target not in table
    ]
    found = circle(table)
    if found:
        faults.append(f"{tree}: the folder table of {__file__} runs in a circle: {' -> '.join(found)}")
    return faults


def check_tree(root, tree, table):
    faults = table_faults(tree, table)
    unplaced = set()
    for rel, path in sources(root, tree):
        folder = os.path.dirname(os.path.relpath(path, os.path.join(root, tree))).replace(os.sep, "/")
        source = folder_of(table, folder)
        if source is None:
            if folder not in unplaced:
                unplaced.add(folder)
                faults.append(f"{tree}/{folder}: folder has no place in the folder table of {__file__}")
            continue
        allowed = table[source] | {source}
        for line, name in includes(path):
            if not name.startswith(tree + "/"):
                continue
            target = folder_of(table, os.path.dirname(name[len(tree) + 1:]))
            if target not in allowed:
                where = shown(tree, target) if target else "a folder with no place"
                faults.append(
                    f"{rel}:{line}: {shown(tree, source)} must not include \"{name}\" ({where} is not below it)")
    return faults


def shown(tree, key):
    return f"{tree}/" if key == "." else f"{tree}/{key}"


def self_test():
    cases = [
        # (file, include, expected to fail)
        ("platform/ui/base/a.h", "ui/base/b.h", False),
        ("platform/ui/base/a.h", "ui/keys/b.h", True),
        ("platform/ui/text/a.cpp", "ui/gpu/scene.h", True),
        ("platform/ui/gpu/a.cpp", "ui/text/font.h", False),
        ("platform/ui/element/layout/a.h", "ui/app/app.h", True),
        ("platform/ui/app/a.h", "ui/element/window.h", False),
        ("platform/ui/app/view.h", "ui/element/window.h", True),
        ("platform/ui/element/element_state.h", "ui/element/window.h", True),
        ("platform/ui/element/element_state.h", "ui/element/element_id.h", False),
        ("src/app.h", "ui/element/window.h", True),
        ("platform/ui/newfolder/a.h", "ui/base/b.h", True),
        ("platform/ui/gpu/a.h", "vt/term.h", True),
        ("platform/vt/a.h", "ui/base/log.h", True),
        ("components/forms/a.h", "src/app.h", True),
        ("components/forms/a.h", "ui/element/div.h", False),
        ("src/a.cpp", "vt/term.h", False),
        # Folders of src/ and components/.
        ("src/app.cpp", "src/workspace/workspace.h", False),
        ("src/main/run.h", "src/app.h", False),
        ("src/term/view/view.cpp", "src/app.h", True),
        ("src/pet/pet.cpp", "src/app.h", True),
        ("src/pet/pet.cpp", "src/workspace/workspace.h", True),
        ("src/pet/pet.cpp", "src/services/services.h", False),
        ("src/term/view/a.cpp", "src/term/paint/frame.h", False),
        ("src/term/view/a.cpp", "src/term/herdr/follow.h", False),
        ("src/term/herdr/a.cpp", "src/term/session/unix.h", False),
        ("src/term/herdr/a.cpp", "src/term/view/view.h", True),
        ("src/term/session/a.cpp", "src/term/stream/status.h", False),
        ("src/term/session/a.cpp", "src/term/view/view.h", True),
        ("src/term/paint/a.cpp", "src/term/view/view.h", True),
        ("src/term/paint/boxes/a.cpp", "src/term/session/pty.h", True),
        ("src/term/stream/a.cpp", "src/term/session/pty.h", True),
        ("src/term/stream/tap/a.cpp", "src/term/stream/status.h", False),
        ("src/term/view/a.cpp", "src/sessions/look.h", True),
        ("src/sessions/a.cpp", "src/term/stream/status.h", False),
        ("src/settings/a.cpp", "src/themes/builtin/themes.h", False),
        ("src/settings/a.cpp", "src/themes/active.h", True),
        ("src/term/newfolder/a.h", "src/settings/settings.h", True),
        ("src/newfolder/a.h", "ui/base/log.h", True),
        ("src/a.h", "components/git/status.h", False),
        ("components/lists/tree/a.h", "components/forms/text/input.h", False),
        ("components/forms/a.h", "components/lists/item.h", True),
        ("components/theme/a.h", "components/motion/motion.h", True),
        ("components/git/status.h", "components/lists/item.h", True),
        ("components/git/diff/a.h", "components/git/status.h", True),
        ("components/git/viewer/a.h", "components/git/diff/diff.h", False),
        ("components/newfolder/a.h", "components/theme/theme.h", True),
    ]
    ok = True
    for table, expected in (
        ({"a": {"b"}, "b": {"c"}, "c": set()}, None),
        ({"a": {"b"}, "b": {"c"}, "c": {"a"}}, ["a", "b", "c", "a"]),
        ({"a": {"a/b"}, "a/b": {"a"}}, ["a", "a/b", "a"]),
    ):
        if circle(table) != expected:
            ok = False
            print(f"self-test: the circle of {table}: expected {expected}, found {circle(table)}")
    for table, should_fail in (
        ({"a": {"b"}, "b": set()}, False),
        ({"a": {"b"}}, True),
        ({"a": {"b"}, "b": {"a"}}, True),
    ):
        if bool(table_faults("t", table)) != should_fail:
            ok = False
            print(f"self-test: the table {table}: expected {'a fault' if should_fail else 'no fault'}")
    for tree, table in TREE_FOLDERS.items():
        for fault in table_faults(tree, table):
            ok = False
            print(f"self-test: {fault}")
    for rel, name, should_fail in cases:
        with tempfile.TemporaryDirectory() as root:
            for layer in UI_LAYERS:
                os.makedirs(os.path.join(root, "platform", "ui", layer), exist_ok=True)
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(f'#pragma once\n#include <vector>\n#include "{name}"\n')
            failed = bool(check(root))
            if failed != should_fail:
                ok = False
                print(f"self-test: {rel} including \"{name}\": expected {'a fault' if should_fail else 'no fault'}")
    return ok


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 0 if self_test() else 1
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
