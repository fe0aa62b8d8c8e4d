#!/usr/bin/env python3
"""Finds file-local functions that share a name across the files of one unity batch.

In a unity build (cmake/UnityBuild.cmake) the files of a batch share one scope: a file's own
function in an anonymous namespace (or static) stands beside another file's of the same name, and a
call that resolved to its own file's function may resolve to the other one's overload without a
word from the compiler. This lists every such name, with the files defining it.

    cmake/unity_names.py <build folder>      exit status 1 when a name repeats within a batch
"""
import glob
import re
import sys

# A function defined at the start of a line (the files' own functions stand there, in the anonymous
# namespace or static): a return type, the name, its parameters, then a body or a line break.
DEFINITION = re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*"
                        r"(?!return\b|else\b|case\b|using\b|namespace\b|typedef\b)"
                        r"[\w:<>,\*& ]+?[\s\*&]+(?P<name>[A-Za-z_]\w*)\s*\([^;]*$")


def local_names(path):
    names = set()
    depth = 0
    anonymous = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            stripped = line.strip()
            if re.match(r"^namespace\s*\{", stripped):
                anonymous.append(depth)
            if depth == (anonymous[-1] + 1 if anonymous else -1) or line.startswith("static "):
                m = DEFINITION.match(line)
                if m and not line.startswith((" ", "\t", "}")):
                    names.add(m.group("name"))
            depth += line.count("{") - line.count("}")
            while anonymous and depth <= anonymous[-1]:
                anonymous.pop()
    return names


def main():
    build = sys.argv[1]
    faults = 0
    for batch in sorted(glob.glob(f"{build}/**/Batches/batch_*.cpp", recursive=True)):
        files = re.findall(r'#include "(.*)"', open(batch).read())
        seen = {}
        for path in files:
            for name in local_names(path):
                seen.setdefault(name, []).append(path)
        for name, paths in sorted(seen.items()):
            if len(paths) > 1:
                faults += 1
                print(f"{batch}: {name} is defined in " + ", ".join(paths))
    print(f"unity_names: {faults} name(s) repeat within a batch")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
