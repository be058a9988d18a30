#!/usr/bin/env python3
"""Fails when a value-parameterised test has no name generator.

Without one, GoogleTest numbers the instances (Suite.Test/0) and ctest can only tell them apart by
their printed values, which for most parameter types are bytes that change from run to run.

Usage: check_test_names.py TEST_PROGRAM...   (exit 0 clean, 1 with a line per unnamed instance)
"""
import re
import subprocess
import sys

NUMBERED = re.compile(r"^  (\S+)/(\d+)\s+# GetParam\(\) = ")


def main():
    faults = []
    for program in sys.argv[1:]:
        listing = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True,
                                 check=True).stdout
        suite = ""
        for line in listing.splitlines():
            if not line.startswith(" "):
                suite = line.split()[0] if line.strip() else suite
                continue
            m = NUMBERED.match(line)
            if m:
                faults.append(f"{program}: {suite}{m.group(1)}/{m.group(2)} has no name generator")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"every parameterised test of {len(sys.argv) - 1} program(s) is named")
    return 0


if __name__ == "__main__":
    sys.exit(main())
