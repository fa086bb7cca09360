"""Lists the code sections of the functions a callgrind run saw in a program.

    order_sections.py CALLGRIND_OUT PROGRAM > startup_order.txt

Each function of the program's own file that ran becomes the name of the
section -ffunction-sections gives it (.text.NAME), after every section GCC
puts apart as run only at start (.text.startup.*: static initialisers, main
and what only they call). Sorted, so a new run changes only the lines of
functions that came or went.
"""
import os
import sys


def ran_functions(calls_path, program):
    """Mangled names of the functions that ran in `program`'s own file."""
    program = os.path.realpath(program)
    names, current = set(), None
    with open(calls_path, errors="replace") as calls:
        for line in calls:
            if line.startswith("ob="):
                current = os.path.realpath(line[3:].strip()) if line[3:].strip() else current
            elif line.startswith("fn=") and current == program:
                names.add(line[3:].strip())
    return names


def main():
    calls_path, program = sys.argv[1], sys.argv[2]
    names = ran_functions(calls_path, program)
    if not names:
        sys.exit(f"order: no function of {program} ran in {calls_path}")
    print(".text.startup.*")
    for name in sorted(names):
        # A part split off as cold stays with the cold code.
        if name.endswith(".cold"):
            continue
        print(f".text.{name}")


if __name__ == "__main__":
    main()
