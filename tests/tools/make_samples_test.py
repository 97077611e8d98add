#!/usr/bin/env python3
"""The sample generator's command line: each run in an empty folder of its
own, its exit status, what it printed and what it left in the folder.

    python3 make_samples_test.py PATH/TO/make_samples.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# The items the generator writes: five tables and series, two array groups.
ITEM_COUNT = 7


def run(arguments, cwd):
    return subprocess.run([sys.executable, SCRIPT] + arguments, cwd=cwd, capture_output=True, text=True,
                          timeout=60)


def items_in(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".item"))


class Arguments(unittest.TestCase):
    def test_help_and_refusals_write_nothing(self):
        # (arguments, exit status, where the usage text goes)
        cases = [
            (["--help"], 0, "stdout"),
            (["-h"], 0, "stdout"),
            (["--help", "out"], 0, "stdout"),
            ([], 2, "stderr"),
            (["out", "more"], 2, "stderr"),
            (["--items"], 2, "stderr"),
            (["--items", "out"], 2, "stderr"),
            (["-x"], 2, "stderr"),
        ]
        for arguments, status, stream in cases:
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as cwd:
                done = run(arguments, cwd)
                self.assertEqual(done.returncode, status, done.stderr)
                text = done.stdout if stream == "stdout" else done.stderr
                self.assertTrue(text.startswith("usage: make_samples.py"), text)
                self.assertIn("FOLDER", text)
                self.assertEqual(os.listdir(cwd), [], "the run left something behind")

    def test_help_says_what_it_writes(self):
        with tempfile.TemporaryDirectory() as cwd:
            done = run(["--help"], cwd)
        self.assertIn("sample items", done.stdout)
        self.assertIn("make_samples.py -- -", done.stdout)  # how to name a folder that begins with '-'
        self.assertEqual(done.stderr, "")

    def test_writes_the_items_into_the_folder_named(self):
        # (arguments, the folder written, relative to the run's folder)
        cases = [
            (["items"], "items"),
            (["nested/items"], "nested/items"),
            (["--", "--help"], "--help"),
            (["--", "-x"], "-x"),
        ]
        for arguments, folder in cases:
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as cwd:
                done = run(arguments, cwd)
                self.assertEqual(done.returncode, 0, done.stderr)
                names = items_in(os.path.join(cwd, folder))
                self.assertEqual(len(names), ITEM_COUNT, names)
                for name in names:
                    self.assertRegex(name, r"^[0-9a-f]{64}\.item$")
                    with open(os.path.join(cwd, folder, name), "rb") as f:
                        self.assertEqual(f.read(4), b"QNIT")
                self.assertEqual(sorted(os.listdir(cwd)), [folder.split("/")[0]])

    def test_a_second_run_writes_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as cwd:
            for folder in ("first", "second"):
                self.assertEqual(run([folder], cwd).returncode, 0)
            for name in items_in(os.path.join(cwd, "first")):
                with open(os.path.join(cwd, "first", name), "rb") as a, \
                        open(os.path.join(cwd, "second", name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write("usage: make_samples_test.py PATH/TO/make_samples.py\n")
        sys.exit(2)
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
