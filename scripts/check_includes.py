#!/usr/bin/env python3
"""Holds the tree's includes to the map in ARCHITECTURE.md.

    scripts/check_includes.py [ROOT]

Reads the table under "### What may include what" in ROOT/ARCHITECTURE.md
(ROOT: the tree this script lies in by default), then every C and C++ source
of the tree (*.c, *.cpp, *.h, *.inc; build*/ and hidden folders left out),
resolves each `#include "..."` to a file of the tree (beside the including
file first, then from the root, as the compiler does) and each
`#include <...>` that names a file of the tree (from the root, the tree's one
include folder, then beside the including file) and checks it against the
table; an `#include <...>` that names no file of the tree is a system header
(`<vector>`, `<SDL.h>`) and is left alone. Exit status 0 when every include keeps to the map, 1 with one line
per broken rule (file, line, what it includes and the rule), 2 when the map
itself cannot be read.

The table, one row per folder: the first cell names the folder in backticks,
the second names in backticks what it may include besides itself: folders
and single headers; further cells are notes. A file belongs to the row of the
longest folder that holds it. A named folder with a row stands for that row
(its subfolders without a row of their own), never for a subfolder with a row
of its own; a named folder without a row stands for the first rows below it.
A file in a `tests` folder below its row's folder is that folder's test code:
it may include what the folder may, the folder itself, the test code of the
folders it may include, and what the row of `*/tests` names; a row
`<folder>/tests` adds to that for one folder's tests. Code outside tests never
includes test code unless its row names that tests folder.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc")
SECTION = "### What may include what"
TESTS_ROW = "*/tests"
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
TICKED = re.compile(r"`([^`]+)`")


class MapError(Exception):
    pass


def _clean(entry):
    return entry.strip().rstrip("/")


def parse_map(text):
    """The table as {row folder: [entries]}."""
    lines = text.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == SECTION)
    except StopIteration:
        raise MapError(f'no section "{SECTION}"')
    rows = {}
    in_table = False
    for line in lines[start + 1:]:
        stripped = line.strip()
        if stripped.startswith("#"):
            break
        if not stripped.startswith("|"):
            if in_table:
                break
            continue
        in_table = True
        cells = [c.strip() for c in stripped.strip("|").split("|")]
        if len(cells) < 2 or set(cells[0]) <= set("-: "):
            continue
        names = TICKED.findall(cells[0])
        if not names:
            continue  # the header
        if len(names) != 1:
            raise MapError(f"a row names one folder, not {', '.join(names)}: {stripped}")
        folder = _clean(names[0])
        if folder in rows:
            raise MapError(f"two rows for `{folder}`")
        rows[folder] = [_clean(e) for e in TICKED.findall(cells[1])]
    if not rows:
        raise MapError(f'no table under "{SECTION}"')
    return rows


def _under(path, folder):
    return path == folder or path.startswith(folder + "/")


class Map:
    def __init__(self, rows, root):
        self.rows = rows
        self.folders = sorted((f for f in rows if f != TESTS_ROW and not f.endswith("/tests")),
                              key=len, reverse=True)
        self.fixtures = rows.get(TESTS_ROW, [])
        problems = []
        for folder, entries in rows.items():
            if folder != TESTS_ROW and not os.path.isdir(os.path.join(root, folder)):
                problems.append(f"ARCHITECTURE.md: the row `{folder}` names no folder of the tree")
            for entry in entries:
                if not os.path.exists(os.path.join(root, entry)):
                    problems.append(f"ARCHITECTURE.md: the row `{folder}` names `{entry}`, which the tree lacks")
        for folder in rows:
            if folder.endswith("/tests") and folder != TESTS_ROW and folder[: -len("/tests")] not in rows:
                problems.append(f"ARCHITECTURE.md: the row `{folder}` adds to a folder without a row")
        if problems:
            raise MapError("\n".join(problems))

    def unit(self, path):
        """(row folder, is test code) of a file; row folder None without a row."""
        for folder in self.folders:
            if path.startswith(folder + "/"):
                rest = path[len(folder) + 1:].split("/")[:-1]
                return folder, "tests" in rest
        return None, False

    def covers(self, entry, unit_folder):
        """Whether the folder `entry` of a middle column stands for the row `unit_folder`:
        the row itself, or, for a folder without a row, the first rows below it."""
        if unit_folder == entry:
            return True
        if not _under(unit_folder, entry):
            return False
        return not any(_under(f, entry) and unit_folder.startswith(f + "/") for f in self.folders)

    def allowed(self, source, target, target_path):
        """None when `source` may include `target` (units), else the rule's text."""
        folder, is_test = source
        to_folder, to_test = target
        own = self.rows[folder]
        extra = self.rows.get(folder + "/tests", [])

        def names(entries, unit_folder, path):
            return any(path == e if e.endswith(".h") else self.covers(e, unit_folder) for e in entries)

        def names_tests(entries, unit_folder, path):
            # An entry that is a tests folder (`x/tests`) or a file in one; a row
            # naming `x` admits none of `x/tests`.
            return any(_under(path, e) for e in entries if "/tests/" in e + "/")

        if to_folder == folder:
            if not to_test or is_test:
                return None
        elif not is_test:
            if not to_test and names(own, to_folder, target_path):
                return None
            if to_test and names_tests(own, to_folder, target_path):
                return None
        else:
            if not to_test and names(own + self.fixtures + extra, to_folder, target_path):
                return None
            if to_test and (names(own, to_folder, target_path) or names_tests(own + extra, to_folder, target_path)):
                return None
        rule = ", ".join(f"`{e}`" for e in own) or "nothing of ours"
        if is_test:
            added = ", ".join(f"`{e}`" for e in self.fixtures + extra)
            return (f"`{folder}` tests may include what `{folder}` may ({rule}), `{folder}`, "
                    f"the tests of those folders, and {added}")
        if to_test and to_folder == folder:
            return f"`{folder}` code never includes its own tests"
        return f"`{folder}` may include {rule}"


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_dir, name))


def resolve(root, path, included, angle=False):
    """The file of the tree an include names, relative to root; None when it
    names none. The quoted form looks beside the including file first, then
    from the root; the angle form from the root (the include folder) first."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
    from_root = os.path.normpath(included)
    for candidate in ((from_root, beside) if angle else (beside, from_root)):
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    """The problems of the tree at root, one text each."""
    with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
        the_map = Map(parse_map(f.read()), root)
    problems = []
    rowless = set()
    for path in sources(root):
        source = the_map.unit(path)
        if source[0] is None:
            folder = os.path.dirname(path)
            if folder not in rowless:
                rowless.add(folder)
                problems.append(f"{path}: `{folder}` has no row in ARCHITECTURE.md")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                angle = m.group(1) is None
                included = m.group(2) if angle else m.group(1)
                written = f"<{included}>" if angle else f'"{included}"'
                target_path = resolve(root, path, included, angle)
                if target_path is None:
                    if not angle:  # <...> naming no file of the tree: a system header
                        problems.append(f"{path}:{number}: {written} is no file of the tree")
                    continue
                target = the_map.unit(target_path)
                if target[0] is None:
                    problems.append(f"{path}:{number}: {written} lies in a folder without a row")
                    continue
                rule = the_map.allowed(source, target, target_path)
                if rule:
                    where = target[0] + (" (its tests)" if target[1] else "")
                    problems.append(f"{path}:{number}: includes {written} of {where}; {rule}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    try:
        problems = check(os.path.abspath(root))
    except (MapError, OSError) as e:
        print(e, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the map in ARCHITECTURE.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
