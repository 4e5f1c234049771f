#!/usr/bin/env python3
"""Fails when two test files of one program define an inline function of one name, or
when one of them sets up the whole program (a global test environment, its own main).

The test files of a folder are linked into one program. A class or inline function that
two of them define under one name outside an anonymous namespace (a fixture, a helper) is
merged by the linker without a word: every file of the program then runs one file's
version. Each such definition is a weak symbol of its object; this finds the weak
functions that several objects define and, from the line table, the source file each one
comes from. One name from one header is one definition; from two files it is a clash,
and the build stops naming it.

A clash of types without any function of their own (a plain struct of one name in two
files, used only by value) is not seen; their code is not merged either.

Usage: checkSharedDefinitions.py SOURCE_ROOT PROGRAM OBJECT...
"""
import collections
import functools
import os
import re
import subprocess
import sys

# Instances of the standard library's and GoogleTest's templates come from their headers.
SYSTEM = re.compile(r"^_ZN?K?(St|S[ab]|9__gnu_cxx|7testing|10__cxxabiv1)")


def weak_functions(obj):
    out = subprocess.run(["nm", "--defined-only", obj], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "W" and not SYSTEM.match(fields[2]):
            names.add(fields[2])
    return names


@functools.lru_cache(maxsize=None)
def in_tree(path, root):
    """The file `path` as a path inside the source tree `root`, when it is one.

    Objects from a shared compiler cache carry the paths of the tree that compiled them
    first: the part of the path that names a file of this tree is what identifies it."""
    path = os.path.normpath(path)
    parts = path.split(os.sep)
    for i in range(1, len(parts)):
        candidate = os.path.join(*parts[i:])
        if os.path.exists(os.path.join(root, candidate)):
            return candidate
    return path


def source_files(obj, names, root):
    """{name: source file of its first line} for the functions `names` of `obj`."""
    files = {}
    names = sorted(names)
    for start in range(0, len(names), 500):
        chunk = names[start:start + 500]
        out = subprocess.run(["llvm-objdump", "-d", "-l", "--no-show-raw-insn",
                              "--disassemble-symbols=" + ",".join(chunk), obj],
                             capture_output=True, text=True, check=True).stdout
        current = None
        for line in out.splitlines():
            header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
            if header:
                current = header.group(1) if header.group(1) in chunk else None
                continue
            where = re.match(r"^; (/.*):\d+$", line)
            if current and where and current not in files:
                files[current] = in_tree(where.group(1), root)
    return files


# Registering a global test environment (gtest's UnitTest::AddEnvironment) or bringing a
# main function of its own would set the stage for every file of the program.
OWN_SETUP = {"_ZN7testing8UnitTest14AddEnvironmentEPNS_11EnvironmentE": "registers a global test environment",
             "main": "has a main function of its own"}


def own_setup(obj):
    out = subprocess.run(["nm", obj], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[-1] in OWN_SETUP:
            found.append(OWN_SETUP[fields[-1]])
    return found


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    root, program, objects = sys.argv[1], sys.argv[2], sys.argv[3:]
    status = 0
    for obj in objects:
        for what in own_setup(obj):
            print(f"{program}: {obj} {what}, which would apply to every test file of the program; "
                  "such a file is a program of its own", file=sys.stderr)
            status = 1
    defined = {obj: weak_functions(obj) for obj in objects}
    count = collections.Counter(name for names in defined.values() for name in names)
    shared = {name for name, n in count.items() if n > 1}
    origins = collections.defaultdict(dict)  # name -> {source file: object}
    for obj, names in defined.items():
        for name, source in source_files(obj, names & shared, root).items():
            origins[name].setdefault(source, obj)
    clashes = {name: files for name, files in origins.items() if len(files) > 1}
    if clashes:
        print(f"{program}: {len(clashes)} inline functions of one name are defined in more than one "
              "of its test files; the linker would keep one of them for all. Put each file's own "
              "fixtures and helpers in an anonymous namespace or give them names of their own:",
              file=sys.stderr)
        for name in sorted(clashes)[:40]:
            demangled = subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()
            print(f"  {demangled}: {' '.join(sorted(clashes[name]))}", file=sys.stderr)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
