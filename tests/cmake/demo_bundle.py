#!/usr/bin/env python3
"""The targets scripts/demo builds make the whole app bundle: every file the configuration and the
build place in KZTTestApp.app (the list the build records, one a line) is there after the configure,
or is made by a build step that the demo's targets depend on. Read from the build's graph (ninja's
tools), so nothing is built.

    tests/cmake/demo_bundle.py <ninja> <build folder> <scripts/demo> <bundle files list> <bundle folder>
"""
import os
import re
import subprocess
import sys


def ninja(program, build, *arguments):
    return subprocess.run([program, "-C", build, *arguments], check=True, capture_output=True, text=True).stdout


def demo_targets(script):
    """The targets of the script's `cmake --build ... --target` line."""
    with open(script, encoding="utf-8") as f:
        for line in f:
            found = re.match(r"\s*cmake --build .*--target ([^#]*)", line)
            if found:
                return found.group(1).split()
    sys.exit("demo_bundle: %s builds no --target list" % script)


def main():
    program, build, script, listed, bundle = sys.argv[1:6]
    build = os.path.realpath(build)

    def relative(path):
        return os.path.relpath(path, build) if os.path.isabs(path) else os.path.normpath(path)

    targets = demo_targets(script)
    made = {relative(line.rsplit(": ", 1)[0]) for line in ninja(program, build, "-t", "targets", "all").splitlines()
            if ": " in line}
    # What the targets need: every file of their graph, all the way down (order-only inputs and
    # those of phony targets included), as ninja's graph tool draws it; a rule is an ellipse.
    needed = {relative(label) for label, shape in
              re.findall(r'\[label="([^"]*)"(?:, shape=(\w+))?\]$', ninja(program, build, "-t", "graph", *targets), re.M)
              if not shape}
    with open(listed, encoding="utf-8") as f:
        files = [line.rstrip("\n") for line in f if line.strip()]
    if not files:
        sys.exit("demo_bundle: the list of the bundle's files %s is empty" % listed)
    faults = []
    for name in files:
        path = relative(os.path.join(bundle, name))
        if path in made:
            if path not in needed:
                faults.append("%s: made by the build, but by no step that %s depends on" % (path, " ".join(targets)))
        elif not os.path.exists(os.path.join(build, path)):
            faults.append("%s: neither placed by the configuration nor made by the build" % path)
    if faults:
        sys.exit("The targets scripts/demo builds leave the app bundle without:\n  " + "\n  ".join(faults))
    print("demo_bundle: %d files of %s, all made by %s" % (len(files), relative(bundle), " ".join(targets)))


if __name__ == "__main__":
    main()
