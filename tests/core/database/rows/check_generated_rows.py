#!/usr/bin/env python3
"""Regenerates the workspace row sources into a temporary folder and fails on any difference
from the committed ones, so the committed sources are always what generate_rows.py writes.

Usage: check_generated_rows.py GENERATOR CLANG_FORMAT
"""

import difflib
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    generator, clang_format = sys.argv[1], sys.argv[2]
    if not shutil.which(clang_format):
        sys.exit(f"{clang_format} not found: the generator formats its output (scripts/install-deps installs it)")
    committed = os.path.dirname(os.path.abspath(generator))
    with tempfile.TemporaryDirectory() as fresh:
        subprocess.run([sys.executable, generator, "--output", fresh, "--clang-format", clang_format],
                       check=True, stdout=subprocess.DEVNULL)
        names = sorted(os.listdir(fresh))
        if not names:
            sys.exit("the generator wrote nothing")
        differing = []
        for name in names:
            with open(os.path.join(fresh, name), encoding="utf-8") as f:
                generated = f.read()
            path = os.path.join(committed, name)
            current = ""
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    current = f.read()
            if generated != current:
                differing.append(name)
                sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), generated.splitlines(True),
                                                           "committed/" + name, "generated/" + name))
    if differing:
        sys.exit(f"{len(differing)} of {len(names)} row sources differ from a fresh run of the generator: "
                 + ", ".join(differing) + "\nEdit generate_rows.py and rerun it; never edit its output by hand.")
    print(f"{len(names)} row sources match the generator")


if __name__ == "__main__":
    main()
