"""Lists the code sections of the functions a callgrind run saw in a program.

    order_sections.py CALLGRIND_OUT PROGRAM > startup_order.txt

Each function of the program's own file that ran becomes the name of the
section -ffunction-sections gives it (.text.NAME), after every section GCC
puts apart as run only at start (.text.startup.*: static initialisers, main
and what only they call). A function is listed under every name the program
gives its address (a constructor's complete and base names are one body, in
a section named after either). Sorted, so a new run changes only the lines of
functions that came or went.
"""
import collections
import os
import re
import subprocess
import sys


def ran_functions(calls_path, program):
    """Mangled names of the functions that ran in `program`'s own file."""
    program = os.path.realpath(program)
    names, current = set(), None
    with open(calls_path, errors="replace") as calls:
        for line in calls:
            if line.startswith("ob="):
                named = line[3:].strip()
                current = os.path.realpath(named) if named else current
            elif line.startswith("fn=") and current == program:
                # callgrind marks recursion levels as NAME'2.
                names.add(re.sub(r"'\d+$", "", line[3:].strip()))
    return names


def code_symbols(program):
    """Every code symbol of `program`, and the names that share its address."""
    listing = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True).stdout
    by_address = collections.defaultdict(set)
    address_of = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            by_address[fields[0]].add(fields[2])
            address_of[fields[2]] = fields[0]
    return address_of, by_address


def main():
    calls_path, program = sys.argv[1], sys.argv[2]
    address_of, by_address = code_symbols(program)
    sections = set()
    for name in ran_functions(calls_path, program):
        if name not in address_of:
            continue  # what valgrind names by address or by place, not by symbol
        for alias in by_address[address_of[name]]:
            # A part split off as cold stays with the cold code.
            if not alias.endswith(".cold"):
                sections.add(alias)
    if not sections:
        sys.exit(f"order: no function of {program} ran in {calls_path}")
    print(".text.startup.*")
    for name in sorted(sections):
        print(f".text.{name}")


if __name__ == "__main__":
    main()
