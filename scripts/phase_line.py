#!/usr/bin/env python3
"""One line of a phase's times for scripts/test's PHASE_TIMES file.

Arguments: the phase's name, its start and end (seconds since the epoch), bash's `times` of the
children before and after it ("0m1.5s 0m0.3s": user, then system), and its exit status. Prints
"<phase> <wall seconds> <user CPU seconds> <system CPU seconds> <status>".
"""
import re
import sys


def seconds(times):
    return [int(m) * 60 + float(s) for m, s in re.findall(r"(\d+)m([\d.]+)s", times)]


def main():
    name, start, end, before, after, status = sys.argv[1:]
    b, a = seconds(before), seconds(after)
    print(f"{name} {float(end) - float(start):.1f} {a[0] - b[0]:.1f} {a[1] - b[1]:.1f} {status}")


if __name__ == "__main__":
    main()
