#!/usr/bin/env python3
"""Fails when a C or C++ file of the tree does not follow .clang-format.

Runs `clang-format --dry-run --Werror` over every source and header, a batch
of files per process and a process per processor, and prints what clang-format
reports. Exit status 77 (skipped) when clang-format is not installed.

    format_check.py SOURCE_DIR
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys

EXTENSIONS = (".c", ".cc", ".cpp", ".h", ".hpp")
# The repository's own folder, and build folders at the top (build/, build-asan/...).
SKIPPED = {".git"}
BATCH = 40


def sources(root):
    for folder, dirs, files in os.walk(root):
        top = os.path.samefile(folder, root)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not (top and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(EXTENSIONS):
                yield os.path.join(folder, name)


def check(tool, batch):
    run = subprocess.run([tool, "--dry-run", "--Werror", *batch], capture_output=True, text=True)
    return run.returncode, run.stderr


def main():
    root = sys.argv[1]
    tool = shutil.which("clang-format")
    if not tool:
        print("clang-format is not installed")
        return 77
    files = list(sources(root))
    batches = [files[i : i + BATCH] for i in range(0, len(files), BATCH)]
    failed = False
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for status, report in pool.map(lambda b: check(tool, b), batches):
            if status != 0:
                failed = True
                sys.stdout.write(report)
    if failed:
        print("format: run clang-format -i on the files above")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
