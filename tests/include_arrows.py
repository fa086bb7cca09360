#!/usr/bin/env python3
"""Fails when an #include runs against the arrows of the source tree.

Libraries: platform/common (UTF-8, base64, fd ownership) includes no other
library; platform/ui knows nothing of the engine, the kit or the application;
the engine knows nothing of the UI framework, the kit or the application; the
kit knows nothing of the engine or the application.

Inside platform/ui every folder is a layer and may include only itself and the
layers listed for it below. A folder missing from the table is an error, so a
new folder has to be given its place.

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

# Source folder -> include prefixes it must not use.
LIBRARY_BANS = {
    "platform/common": ("ui/", "vt/", "components/", "src/", "tools/"),
    "platform/ui": ("vt/", "components/", "src/", "tools/"),
    "platform/vt": ("ui/", "components/", "src/", "tools/"),
    "components": ("vt/", "src/"),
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
    return faults


def self_test():
    cases = [
        # (file, include, expected to fail)
        ("platform/ui/base/a.h", "ui/base/b.h", False),
        ("platform/ui/base/a.h", "ui/keys/b.h", True),
        ("platform/ui/text/a.cpp", "ui/gpu/scene.h", True),
        ("platform/ui/gpu/a.cpp", "ui/text/font.h", False),
        ("platform/ui/element/layout/a.h", "ui/app/app.h", True),
        ("platform/ui/app/a.h", "ui/element/window.h", False),
        ("platform/ui/newfolder/a.h", "ui/base/b.h", True),
        ("platform/ui/gpu/a.h", "vt/term.h", True),
        ("platform/vt/a.h", "ui/base/log.h", True),
        ("components/x/a.h", "src/app.h", True),
        ("components/x/a.h", "ui/element/div.h", False),
        ("src/a.cpp", "vt/term.h", False),
    ]
    ok = True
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
