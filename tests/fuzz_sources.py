#!/usr/bin/env python3
"""Fails when a fuzz script names a source file that is not in the tree.

The fuzz scripts build their targets from hand-picked source lists with clang
outside the CMake build, so a moved or renamed file breaks them silently.

    fuzz_sources.py SOURCE_DIR
"""

import os
import re
import sys

# A repository path to a C++ source: at least one folder, then name.cpp.
SOURCE = re.compile(r"(?<![\w/.$-])((?:[\w.-]+/)+[\w.-]+\.cpp)\b")


def missing(root):
    fuzz = os.path.join(root, "fuzz")
    for script in sorted(os.listdir(fuzz)):
        if not script.endswith(".sh"):
            continue
        with open(os.path.join(fuzz, script), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if line.lstrip().startswith("#"):
                    continue
                for path in SOURCE.findall(line):
                    if not os.path.isfile(os.path.join(root, path)):
                        yield f"fuzz/{script}:{number}: {path} does not exist"


def main():
    faults = list(missing(sys.argv[1]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
