#!/usr/bin/env python3
"""The include checker on small trees of its own: what the map allows passes,
each kind of forbidden include is named with its file and line."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

MAP = """# Architecture

### What may include what

| folder | may include | notes |
|---|---|---|
| `low` | | nothing of ours |
| `mid` | `low`, `top/api.h` | `low/tests` in a note is not read |
| `top` | `mid`, `low`, `grp` | |
| `low/own` | `low` | a subfolder with a row of its own |
| `grp/a` | | `grp` has no row: it stands for the rows just below it |
| `grp/a/b` | `grp/a` | |
| `fixture` | `low`, `low/own` | |
| `tests/peer` | `low` | a fixture in the top-level tests folder |
| `bench` | `tests/peer` | |
| `*/tests` | `fixture` | |
| `mid/tests` | `top/tests` | |

## Next section

| `stray` | `top` | not part of the map |
"""

# The tree every case starts from: every include in it is allowed.
BASE = {
    "low/a.h": "#pragma once\n",
    "low/a.c": '#include "low/a.h"\n#include "a.h"\n#include <stdio.h>\n',
    "low/deep/b.h": '#include "low/a.h"\n',
    "low/tests/a_test.cpp": '#include "low/a.h"\n#include "low/tests/util.h"\n#include "fixture/peer.h"\n',
    "low/tests/util.h": "\n",
    "mid/m.cpp": '#include "low/deep/b.h"\n#include "top/api.h"\n',
    "mid/tests/m_test.cpp": '#include "mid/m.h"\n#include "low/tests/util.h"\n#include "top/tests/walk.h"\n',
    "mid/m.h": "\n",
    "top/api.h": "\n",
    "top/other.h": "\n",
    "top/t.cpp": '#include "mid/m.h"\n#  include "low/a.h"\n#include "grp/a/x.h"\n#include <mid/m.h>\n'
                 '#include <vector>\n#include <SDL.h>\n#include <a.h>\n',  # <a.h>: no file of the tree from here
    "top/tests/walk.h": '#include "mid/tests/../m.h"\n',
    "fixture/peer.h": '#include "low/a.h"\n#include "low/own/o.h"\n',
    "fixture/tests/peer_test.cpp": '#include "low/own/tests/o_util.h"\n',
    "low/own/o.h": '#include "low/a.h"\n',
    "low/own/tests/o_util.h": '#include "low/own/o.h"\n',
    "grp/a/x.h": "\n",
    "grp/a/b/y.h": '#include "grp/a/x.h"\n',
    "tests/peer/p.h": '#include "low/a.h"\n',
    "tests/peer/tests/p_util.h": '#include "tests/peer/p.h"\n',
    "bench/b.cpp": '#include "tests/peer/p.h"\n',
}


def make_tree(root, files, architecture=MAP):
    with open(os.path.join(root, "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
        f.write(architecture)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def check(files, architecture=MAP):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files, architecture)
        return check_includes.check(root)


class IncludeMap(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_map_passes(self):
        self.assertEqual(check(BASE), [])

    def test_each_forbidden_include_is_named_with_file_line_and_rule(self):
        cases = [
            # (what, file, its text, expected start of the problem, part of the rule)
            ("upward", "low/up.c", '\n#include "mid/m.h"\n', 'low/up.c:2: includes "mid/m.h" of mid',
             "`low` may include nothing of ours"),
            ("a header beside the one named", "mid/n.cpp", '#include "top/other.h"\n',
             'mid/n.cpp:1: includes "top/other.h" of top', "`mid` may include `low`, `top/api.h`"),
            ("code includes its own tests", "top/u.cpp", '#include "top/tests/walk.h"\n',
             'top/u.cpp:1: includes "top/tests/walk.h" of top (its tests)', "never includes its own tests"),
            ("code includes another folder's tests", "top/v.cpp", '#include "low/tests/util.h"\n',
             'top/v.cpp:1: includes "low/tests/util.h" of low (its tests)', "`top` may include"),
            ("code includes a fixture", "mid/w.cpp", '#include "fixture/peer.h"\n',
             'mid/w.cpp:1: includes "fixture/peer.h" of fixture', "`mid` may include"),
            ("tests include a folder their folder may not", "low/tests/x.cpp", '#include "top/api.h"\n',
             'low/tests/x.cpp:1: includes "top/api.h" of top', "`low` tests may include"),
            ("tests include tests above them", "low/tests/y.cpp", '#include "top/tests/walk.h"\n',
             'low/tests/y.cpp:1: includes "top/tests/walk.h" of top (its tests)', "and `fixture`"),
            ("a tests row adds to the tests only", "mid/q.cpp", '#include "low/a.h"\n#include "top/tests/walk.h"\n',
             'mid/q.cpp:2: includes "top/tests/walk.h" of top (its tests)', "`mid` may include"),
            ("a subfolder with a row of its own", "top/s.cpp", '#include "low/own/o.h"\n',
             'top/s.cpp:1: includes "low/own/o.h" of low/own', "`top` may include `mid`, `low`, `grp`"),
            ("tests include the tests of a subfolder with a row of its own", "top/tests/s_test.cpp",
             '#include "low/tests/util.h"\n#include "low/own/tests/o_util.h"\n',
             'top/tests/s_test.cpp:2: includes "low/own/tests/o_util.h" of low/own (its tests)', "`top` tests may"),
            ("a folder without a row stands for the rows just below it only", "top/g.cpp",
             '#include "grp/a/x.h"\n#include "grp/a/b/y.h"\n', 'top/g.cpp:2: includes "grp/a/b/y.h" of grp/a/b',
             "`top` may include"),
            ("code includes the tests of a folder its row names", "bench/c.cpp",
             '#include "tests/peer/tests/p_util.h"\n',
             'bench/c.cpp:1: includes "tests/peer/tests/p_util.h" of tests/peer (its tests)',
             "`bench` may include `tests/peer`"),
            ("an include beside the file is resolved", "low/deep/c.h", '#include "../../mid/m.h"\n',
             'low/deep/c.h:1: includes "../../mid/m.h" of mid', "`low` may include"),
            ("an include that is no file", "top/missing.cpp", '#include "top/gone.h"\n',
             'top/missing.cpp:1: "top/gone.h" is no file of the tree', ""),
            ("a folder without a row", "loose/l.c", '#include "low/a.h"\n',
             "loose/l.c: `loose` has no row", ""),
            ("the angle form from the root", "low/up.c", '#include <stdio.h>\n#include <mid/m.h>\n',
             "low/up.c:2: includes <mid/m.h> of mid", "`low` may include nothing of ours"),
            ("the angle form with blanks", "mid/n.cpp", '  #  include   <top/other.h>  // the api is top/api.h\n',
             "mid/n.cpp:1: includes <top/other.h> of top", "`mid` may include `low`, `top/api.h`"),
            ("the angle form naming tests", "top/v.cpp", '#include <low/tests/util.h>\n',
             "top/v.cpp:1: includes <low/tests/util.h> of low (its tests)", "`top` may include"),
            ("the angle form beside the file", "top/u.cpp", '#include <vector>\n#include <tests/walk.h>\n',
             "top/u.cpp:2: includes <tests/walk.h> of top (its tests)", "never includes its own tests"),
            ("the angle form in tests", "low/tests/x.cpp", '#include <gtest/gtest.h>\n#include <top/api.h>\n',
             "low/tests/x.cpp:2: includes <top/api.h> of top", "`low` tests may include"),
        ]
        for what, path, text, start, rule in cases:
            with self.subTest(what):
                problems = check({**BASE, path: text})
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(start), problems[0])
                self.assertIn(rule, problems[0])

    def test_the_angle_form_names_a_file_of_the_tree_or_is_left_alone(self):
        # System headers, and names of the tree's files that neither the root
        # nor the including file's folder holds, are no files of the tree:
        # no problem, not even "no file of the tree".
        system = {**BASE, "low/s.c": '#include <stdio.h>\n#include <SDL.h>\n#include <vector>\n#include <b.h>\n'
                                     '#include <m.h>\n#include <api.h>\n#include <o.h>\n#include <sys/socket.h>\n'}
        self.assertEqual(check(system), [])
        # The angle form looks from the root first, the quoted form beside
        # the file first: the same name, two files.
        both = {**BASE, "low/mid/m.h": "\n"}
        self.assertEqual(check({**both, "low/q.c": '#include "mid/m.h"\n'}), [])
        problems = check({**both, "low/q.c": '#include <mid/m.h>\n'})
        self.assertEqual(len(problems), 1, problems)
        self.assertTrue(problems[0].startswith("low/q.c:1: includes <mid/m.h> of mid;"), problems[0])

    def test_the_map_must_name_what_the_tree_has(self):
        cases = [
            ("a row without its folder", MAP.replace("| `fixture` | `low`, `low/own` | |", "| `gone` | `low` | |"),
             "`gone` names no folder"),
            ("an entry the tree lacks", MAP.replace("`top/api.h`", "`top/gone.h`"), "names `top/gone.h`"),
            ("two rows for a folder", MAP.replace("| `fixture` | `low`, `low/own` | |", "| `low` | | |"), "two rows"),
            ("a row of two folders", MAP.replace("| `fixture` |", "| `fixture`, `top` |"), "one folder"),
            ("no table", "# Architecture\n", "no section"),
        ]
        for what, architecture, message in cases:
            with self.subTest(what):
                with self.assertRaises(check_includes.MapError) as raised:
                    check(BASE, architecture)
                self.assertIn(message, str(raised.exception))

    def test_the_program_reports_and_fails(self):
        out, err = io.StringIO(), io.StringIO()
        with tempfile.TemporaryDirectory() as root, contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            make_tree(root, {**BASE, "low/up.c": '#include "top/api.h"\n#include <top/api.h>\n'})
            self.assertEqual(check_includes.main(["check_includes.py", root]), 1)
            os.remove(os.path.join(root, "low/up.c"))
            self.assertEqual(check_includes.main(["check_includes.py", root]), 0)
            os.remove(os.path.join(root, "ARCHITECTURE.md"))
            self.assertEqual(check_includes.main(["check_includes.py", root]), 2)
        self.assertEqual(out.getvalue(), 'low/up.c:1: includes "top/api.h" of top; `low` may include nothing of ours\n'
                                         'low/up.c:2: includes <top/api.h> of top; `low` may include nothing of ours\n')
        self.assertIn("ARCHITECTURE.md", err.getvalue())


if __name__ == "__main__":
    unittest.main()
