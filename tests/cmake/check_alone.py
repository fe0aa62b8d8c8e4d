#!/usr/bin/env python3
"""scripts/check-alone on a small checkout of its own: a git repository with an origin/main, a
configured build folder whose compile_commands.json is CMake's (a batch on precompiled headers), and
files that stand alone or stand only in their batch.

    tests/cmake/check_alone.py <checkout> <scratch folder>
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

# The files on origin/main. b.cpp and e.cpp use std::string without including <string>: in their
# batch after a.cpp, which brings it, they compile; alone they do not.
MAIN_FILES = {
    "src/names.h": "#pragma once\n#include <string>\ninline std::string name() { return \"x\"; }\n",
    "src/a.cpp": '#include "names.h"\nint a() { return static_cast<int>(name().size()); }\n',
    "src/b.cpp": "#include <vector>\nint b() { std::vector<int> v; return static_cast<int>(v.size()); }\n",
    "src/c.cpp": "int c() { return 3; }\n",
    "src/e.cpp": "std::string e() { return {}; }\n",
    "src/sized.h": "#pragma once\n"
                   "inline int sized(const std::vector<int>& v) { return static_cast<int>(v.size()); }\n",
    "src/f.cpp": '#include <vector>\n#include "sized.h"\nint f() { return sized({}); }\n',
    "src/old.h": "#pragma once\ninline int old() { return 1; }\n",
    "src/g.cpp": '#include "old.h"\nint g() { return old(); }\n',
    "README.md": "A checkout.\n",
    ".gitignore": "/build*/\n",
}
# What the branch changes: committed, not committed, and a new file not added.
COMMITTED = {"src/b.cpp": "#include <vector>\nint b() { std::string s; return static_cast<int>(s.size()); }\n"}
NOT_COMMITTED = {"src/c.cpp": "int c() { return 4; }\n", "README.md": "A checkout, changed.\n"}
NEW_FILE = {"src/d.cpp": "int d() { std::string s; return 0; }\n"}


def git(root, *args):
    subprocess.run(["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t", *args], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def configure(root, build, compiler="c++", extra=()):
    """A build folder as CMake leaves it: a, b and e in one batch on precompiled headers; the others
    one an entry."""
    os.makedirs(os.path.join(build, "CMakeFiles"), exist_ok=True)
    open(os.path.join(build, "CMakeCache.txt"), "w").close()
    src = os.path.join(root, "src")
    pch = os.path.join(build, "CMakeFiles", "x.dir", "cmake_pch.hxx")
    batch = os.path.join(build, "CMakeFiles", "x.dir", "Batches", "batch_0.cpp")
    flags = [compiler, f"-I{src}", "-Wall", "-Werror", "-Winvalid-pch", "-include", pch, "-std=c++20"]
    entries = [{"directory": build, "file": batch,
                "command": shlex.join(flags + ["-o", "x.dir/batch_0.cpp.o", "-c", batch])}]
    record = []
    for name in ("a", "b", "e"):
        record.append(f"{batch}|{src}/{name}.cpp|CMakeFiles/x.dir/{name}.cpp.o|")
    for name in ("c", "d", "f", "g", *extra):
        entries.append({"directory": build, "file": f"{src}/{name}.cpp",
                        "command": shlex.join(flags + ["-o", f"CMakeFiles/x.dir/{name}.cpp.o",
                                                       "-c", f"{src}/{name}.cpp"])})
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    with open(os.path.join(build, "CMakeFiles", "unity_sources.txt"), "w") as f:
        f.write("\n".join(record) + "\n")


def make_checkout(source, root):
    shutil.rmtree(root, ignore_errors=True)
    for name in ("scripts/check-alone", "cmake/compile_commands.py"):
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(root, name))
    write(root, MAIN_FILES)
    git(root, "init", "-q", "-b", "work")
    git(root, "add", "-A")
    git(root, "commit", "-q", "-m", "main")
    git(root, "update-ref", "refs/remotes/origin/main", "HEAD")
    write(root, COMMITTED)
    git(root, "commit", "-q", "-am", "branch")
    write(root, NOT_COMMITTED)
    write(root, NEW_FILE)
    os.remove(os.path.join(root, "src/old.h"))
    configure(root, os.path.join(root, "build"))


def run(root, *args, **env):
    # The checkout's own build folder, whatever BUILD_DIR the tests' run was given (scripts/sanitize
    # hands its own on).
    result = subprocess.run([sys.executable, os.path.join(root, "scripts", "check-alone"), *args], cwd=root,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120,
                            env={**os.environ, "JOBS": "2", "BUILD_DIR": "build", **env})
    return result.returncode, result.stdout


def expect(output, status, wanted_status, named=(), not_named=(), says=()):
    wrong = []
    if status != wanted_status:
        wrong.append(f"status {status}, expected {wanted_status}")
    for path in named:
        if f"NOT ALONE  {path}" not in output:
            wrong.append(f"{path} is not named")
    for path in not_named:
        if path in output:
            wrong.append(f"{path} is mentioned")
    for text in says:
        if text not in output:
            wrong.append(f"does not say: {text}")
    return wrong + ([f"output:\n{output}"] if wrong else [])


def case_changes(root):
    status, output = run(root)
    return expect(output, status, 1, named=["src/b.cpp", "src/d.cpp", "src/g.cpp"],
                  not_named=["src/e.cpp", "src/a.cpp", "src/f.cpp"],
                  says=["differ from origin/main", "not C++, ignored: README.md", "1 of 4 stand on their own"])


def case_remembered(root):
    # Run again: what stood is not compiled again, what failed is.
    status, output = run(root)
    wrong = expect(output, status, 1, named=["src/b.cpp", "src/d.cpp", "src/g.cpp"],
                   says=["(0 compiled, 1 unchanged since they stood)"])
    # A file the unit read changes: it is compiled again.
    write(root, {"src/c.cpp": "int c() { return 5; }\n"})
    status, output = run(root, "src/c.cpp")
    return wrong + expect(output, status, 0, says=["(1 compiled, 0 unchanged since they stood)"])


def case_headers(root):
    # A header named: a unit of its own, and the sources that include it. sized.h stands only after
    # <vector>, which f.cpp includes before it.
    status, output = run(root, "src/sized.h", "src/names.h", "README.md")
    return expect(output, status, 1, named=["src/sized.h (alone, with the flags of src/f.cpp)"],
                  not_named=["NOT ALONE  src/f.cpp", "NOT ALONE  src/names.h", "NOT ALONE  src/a.cpp"],
                  says=["src/sized.h: 1 source includes it", "3 of 4 stand on their own"])


def case_no_origin(root):
    git(root, "update-ref", "-d", "refs/remotes/origin/main")
    try:
        status, output = run(root)
    finally:
        git(root, "update-ref", "refs/remotes/origin/main", "HEAD~1")
    # Only what is not committed: b.cpp's change is in the last commit.
    return expect(output, status, 1, named=["src/d.cpp", "src/g.cpp"], not_named=["src/b.cpp"],
                  says=["no origin/main"])


def case_hang(root, scratch):
    # A compile that does not end is ended at TIMEOUT, with every process it started.
    build = os.path.join(scratch, "build-hang")
    pid_file = os.path.join(scratch, "hang.pid")
    compiler = os.path.join(scratch, "hanging-compiler")
    with open(compiler, "w") as f:
        f.write(f"#!/bin/sh\necho $$ > {pid_file}\nexec sleep 600\n")
    os.chmod(compiler, 0o755)
    configure(root, build, compiler=compiler)
    status, output = run(root, "src/c.cpp", BUILD_DIR=build, TIMEOUT="1")
    wrong = expect(output, status, 1, says=["DID NOT END  src/c.cpp"])
    try:
        pid = int(open(pid_file).read())
    except (OSError, ValueError):
        return wrong + ["the hanging compiler did not start"]
    for _ in range(50):
        if not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z":
            return wrong
        time.sleep(0.1)
    os.kill(pid, 9)
    return wrong + ["the hanging compiler was left running"]


def main():
    source, scratch = sys.argv[1], sys.argv[2]
    root = os.path.join(scratch, "checkout")
    make_checkout(source, root)
    cases = [
        ("the files that differ from origin/main, committed or not or new, and only those",
         lambda: case_changes(root)),
        ("a unit that stood is not compiled again until a file it read changes", lambda: case_remembered(root)),
        ("a header stands alone and in the sources that include it", lambda: case_headers(root)),
        ("without origin/main, the changes not committed", lambda: case_no_origin(root)),
        ("a compile that does not end is ended and named", lambda: case_hang(root, scratch)),
    ]
    failures = 0
    for what, case in cases:
        wrong = case()
        if wrong:
            failures += 1
            print(f"FAIL {what}:\n    " + "\n    ".join("\n".join(wrong).splitlines()))
        else:
            print(f"ok   {what}")
    print(f"{len(cases) - failures} of {len(cases)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
