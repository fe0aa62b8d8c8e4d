#!/usr/bin/env python3
"""The rewrite of compile_commands.json (cmake/compile_commands.py) on small build folders: a
batch's entry becomes one a file, each with the file's own include folders and object, and the
precompiled headers go.

    tests/cmake/compile_commands.py <cmake folder> <scratch folder>
"""
import json
import os
import shlex
import shutil
import subprocess
import sys

CXX = "/usr/bin/c++"
PCH = "/b/lib/CMakeFiles/lib.dir/cmake_pch.hxx"
BATCH = "/b/lib/CMakeFiles/lib.dir/Batches/batch_0.cpp"
BATCH_DIRS = ["-I/b/include/lib/Top", "-I/b/include/lib/Base"]
UNITY_FLAG = "-Wno-subobject-linkage"


def batch_entry(dirs=BATCH_DIRS, pch=("-Winvalid-pch", "-fpch-preprocess", "-include", PCH), **extra):
    args = [CXX, "-DLIB_EXPORTS", *dirs, "-I/b/include/Foundation", "-O0", "-fPIC", UNITY_FLAG, *pch, "-std=c++20",
            "-o", "lib/CMakeFiles/lib.dir/CMakeFiles/lib.dir/Batches/batch_0.cpp.o", "-c", BATCH]
    return {"directory": "/b", "command": shlex.join(args), "file": BATCH, **extra}


# A batch of three files: Top/a.cpp sees both parts, Base/b.cpp its own only, c.cpp no part; a flag
# only batches need.
RECORD = [UNITY_FLAG,
          f"{BATCH}|/s/lib/Top/a.cpp|lib/CMakeFiles/lib.dir/Top/a.cpp.o|/b/include/lib/Top;/b/include/lib/Base",
          f"{BATCH}|/s/lib/Base/b.cpp|lib/CMakeFiles/lib.dir/Base/b.cpp.o|/b/include/lib/Base",
          f"{BATCH}|/s/lib/c.cpp|lib/CMakeFiles/lib.dir/c.cpp.o|"]
MAKES_PCH = {"directory": "/b", "file": "/b/lib/CMakeFiles/lib.dir/cmake_pch.hxx.cxx",
             "command": f"{CXX} -Winvalid-pch -x c++-header -include {PCH} "
                        f"-o lib/CMakeFiles/lib.dir/cmake_pch.hxx.gch -c /b/lib/CMakeFiles/lib.dir/cmake_pch.hxx.cxx"}
ONE_FILE = {"directory": "/b", "file": "/s/tool/main.cpp",
            "command": f"{CXX} -DPATH=\\\"/s/x\\\" -I/b/include/Foundation -Winvalid-pch -include{PCH} -std=c++20 "
                       f"-o tool/CMakeFiles/tool.dir/main.cpp.o -c /s/tool/main.cpp"}


def expected_file(source, obj, dirs):
    return [CXX, "-DLIB_EXPORTS", *dirs, "-I/b/include/Foundation", "-O0", "-fPIC", "-std=c++20",
            "-o", obj, "-c", source]


EXPECTED_BATCH = [
    ("/s/lib/Top/a.cpp", expected_file("/s/lib/Top/a.cpp", "lib/CMakeFiles/lib.dir/Top/a.cpp.o", BATCH_DIRS)),
    ("/s/lib/Base/b.cpp", expected_file("/s/lib/Base/b.cpp", "lib/CMakeFiles/lib.dir/Base/b.cpp.o",
                                        ["-I/b/include/lib/Base"])),
    ("/s/lib/c.cpp", expected_file("/s/lib/c.cpp", "lib/CMakeFiles/lib.dir/c.cpp.o", [])),
]
EXPECTED_ONE_FILE = ("/s/tool/main.cpp", [CXX, '-DPATH="/s/x"', "-I/b/include/Foundation", "-std=c++20",
                                          "-o", "tool/CMakeFiles/tool.dir/main.cpp.o", "-c", "/s/tool/main.cpp"])


def as_arguments(entry):
    entry = dict(entry)
    entry["arguments"] = shlex.split(entry.pop("command"))
    return entry


# (what, entries CMake wrote, recorded lines, status expected, the entries expected as (file, arguments))
CASES = [
    ("a batch becomes its files in order, each with its own include folders and object",
     [batch_entry()], RECORD, 0, EXPECTED_BATCH),
    ("the precompiled headers' flags go in either spelling, and the entry that makes them goes",
     [MAKES_PCH, ONE_FILE], [], 0, [EXPECTED_ONE_FILE]),
    ("a batch without precompiled headers is rewritten alike",
     [batch_entry(pch=())], RECORD, 0, EXPECTED_BATCH),
    ("entries written as argument lists stay so",
     [as_arguments(batch_entry()), as_arguments(ONE_FILE)], RECORD, 0, EXPECTED_BATCH + [EXPECTED_ONE_FILE]),
    ("an entry's output names the file's own object",
     [batch_entry(output="lib/CMakeFiles/lib.dir/CMakeFiles/lib.dir/Batches/batch_0.cpp.o")], RECORD, 0,
     EXPECTED_BATCH),
    ("a flag only batches need goes from every entry",
     [batch_entry(), dict(ONE_FILE, command=ONE_FILE["command"].replace(" -std", f" {UNITY_FLAG} -std"))], RECORD, 0,
     EXPECTED_BATCH + [EXPECTED_ONE_FILE]),
    ("a batch the configure did not record stops the rewrite", [batch_entry()], [], 1, None),
    ("a batch whose command lacks a recorded folder stops the rewrite",
     [batch_entry(dirs=BATCH_DIRS[:1])], RECORD, 1, None),
]


def run(cmake_dir, *args):
    return subprocess.run([sys.executable, os.path.join(cmake_dir, "compile_commands.py"), *args],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def write_folder(folder, entries, record):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "CMakeFiles"))
    with open(os.path.join(folder, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    if record:
        with open(os.path.join(folder, "CMakeFiles", "unity_sources.txt"), "w") as f:
            f.write("\n".join(record) + "\n")


def read_entries(folder):
    with open(os.path.join(folder, "compile_commands.json")) as f:
        return json.load(f)


def check_case(cmake_dir, folder, entries, record, status, expected):
    """What is wrong with the rewrite of one case; empty when it holds."""
    write_folder(folder, entries, record)
    before = open(os.path.join(folder, "compile_commands.json")).read()
    result = run(cmake_dir, folder)
    if result.returncode != status:
        return [f"status {result.returncode}, expected {status}: {result.stdout.strip()}"]
    after = open(os.path.join(folder, "compile_commands.json")).read()
    if status != 0:
        return [] if after == before else ["a failed rewrite changed the file"]
    wrong = []
    got = [(e["file"], e["arguments"] if "arguments" in e else shlex.split(e["command"]))
           for e in read_entries(folder)]
    if got != expected:
        wrong.append("entries:\n  " + "\n  ".join(f"{f}: {' '.join(a)}" for f, a in got))
    for entry in read_entries(folder):
        if "arguments" in entries[0] and "command" in entry:
            wrong.append(f"{entry['file']}: a command where the argument list was")
        if "output" in entry and entry["output"] != shlex.split(entry["command"])[-3]:
            wrong.append(f"{entry['file']}: output {entry['output']} is not its object")
    check = run(cmake_dir, "--check", folder)
    if check.returncode != 0:
        wrong.append(f"--check after the rewrite: {check.stdout.strip()}")
    # A second run leaves the file as it is (the build runs it after every configure).
    rewritten = open(os.path.join(folder, "compile_commands.json")).read()
    again = run(cmake_dir, folder)
    if again.returncode != 0 or open(os.path.join(folder, "compile_commands.json")).read() != rewritten:
        wrong.append("a second run changed the rewritten file")
    return wrong


def check_names_problems(cmake_dir, folder):
    """--check names each kind of entry that keeps a file from its own command."""
    write_folder(folder, [batch_entry(), MAKES_PCH, ONE_FILE], RECORD)
    result = run(cmake_dir, "--check", folder)
    wanted = ["a batch's entry: " + BATCH, "an entry that makes precompiled headers",
              "precompiled headers' or batches' flags", "no entry of its own for /s/lib/Base/b.cpp"]
    missing = [w for w in wanted if w not in result.stdout]
    wrong = [f"--check on CMake's own file does not say: {m}" for m in missing]
    if result.returncode != 1:
        wrong.append(f"--check on CMake's own file: status {result.returncode}, expected 1")
    return wrong


def main():
    cmake_dir, scratch = sys.argv[1], sys.argv[2]
    failures = 0
    results = [(what, check_case(cmake_dir, os.path.join(scratch, f"case{n}"), entries, record, status, expected))
               for n, (what, entries, record, status, expected) in enumerate(CASES)]
    results.append(("--check names what CMake's own file has",
                    check_names_problems(cmake_dir, os.path.join(scratch, "check"))))
    for what, wrong in results:
        if wrong:
            failures += 1
            print(f"FAIL {what}:\n    " + "\n    ".join(wrong))
        else:
            print(f"ok   {what}")
    print(f"{len(results) - failures} of {len(results)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
