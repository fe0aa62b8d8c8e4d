#!/usr/bin/env python3
"""The unity batcher (cmake/unity_names.py --batches) on small files: where a batch must end, and
where it must not.

    tests/cmake/unity_batches.py <cmake folder> <scratch folder>
"""
import os
import subprocess
import sys

HELPER = "namespace {\n\nbool answers(int v) { return v > 0; }\n\n}  // namespace\n"
HELPER_OTHER_PARAMS = "namespace {\n\nbool answers(const char* v) { return v; }\n\n}  // namespace\n"
STATIC_HELPER = "static int twice(int v)\n{\n    return 2 * v;\n}\n"
STATIC_HELPER_AGAIN = "static int twice(int v) { return v + v; }\n"
ATTRIBUTED = "namespace {\n[[noreturn]] void answers(const char* why) { throw why; }\n}\n"
CONSTANT = "namespace {\nconstexpr double kInset = 8;\n}\n"
ROW_TYPE = "namespace {\nstruct Row {\n    int height;\n};\n}\n"
FIXTURE = "class MenuTest : public ::testing::Test {};\n"
CONSTANTS = "namespace {\nconstexpr double kScale = 3, kInset = 8;\n}\n"
USES_TEST_SUPPORT = "using namespace unity_fixture;\n"
USES_ONE_NAME = "using unity_fixture::Screen;\n"
OWN_SCREEN = "namespace {\nstruct Screen {};\n}\n"
ALIAS_VIEW = "using V = UIView;\n"
ALIAS_CONTROLLER = "using V = UIViewController;\n"
MACRO_KEPT = "#define ROWS 4\n"
MACRO_UNDONE = "#define ROWS 4\nint rows() { return ROWS; }\n#undef ROWS\n"
DECLARATION = "namespace {\nbool answers(int v);\n}\n"
IN_BODY = "void draw() {\n    bool answers = true;\n    struct Row { int h; };\n}\n"
NAMED_NAMESPACE_MEMBER = "struct Table::Row {\n    int h;\n};\n"

# (what, files' contents in order, batch size, the units expected as groups of file indices)
CASES = [
    ("files without shared names stay in one batch", [HELPER, CONSTANT, ROW_TYPE, FIXTURE], 16, [[0, 1, 2, 3]]),
    ("a batch holds at most the batch size", [HELPER, CONSTANT, ROW_TYPE], 2, [[0, 1], [2]]),
    ("a file-local function of another's name starts a new batch", [HELPER, CONSTANT, HELPER], 16,
     [[0, 1], [2]]),
    ("an overload with other parameters starts a new batch too", [HELPER, HELPER_OTHER_PARAMS], 16, [[0], [1]]),
    ("a function with an attribute before it", [HELPER, ATTRIBUTED], 16, [[0], [1]]),
    ("static functions over several lines and on one", [STATIC_HELPER, STATIC_HELPER_AGAIN], 16, [[0], [1]]),
    ("a constant repeated", [CONSTANT, ROW_TYPE, CONSTANT], 16, [[0, 1], [2]]),
    ("every constant of one declaration", [CONSTANT, CONSTANTS], 16, [[0], [1]]),
    ("a namespace a file uses brings its names", [USES_TEST_SUPPORT, OWN_SCREEN, USES_TEST_SUPPORT], 16,
     [[0], [1], [2]]),
    ("a name a file uses from a namespace", [USES_ONE_NAME, OWN_SCREEN, USES_ONE_NAME, USES_TEST_SUPPORT], 16,
     [[0], [1], [2, 3]]),
    ("two files using one namespace stand together", [USES_TEST_SUPPORT, HELPER, USES_TEST_SUPPORT], 16,
     [[0, 1, 2]]),
    ("a type repeated", [ROW_TYPE, ROW_TYPE], 16, [[0], [1]]),
    ("a test fixture at the global scope repeated", [FIXTURE, FIXTURE], 16, [[0], [1]]),
    ("two aliases of one type stand together", [ALIAS_VIEW, ALIAS_VIEW], 16, [[0, 1]]),
    ("an alias of another type starts a new batch", [ALIAS_VIEW, ALIAS_CONTROLLER], 16, [[0], [1]]),
    ("a macro left defined is a name of the file", [MACRO_KEPT, MACRO_KEPT], 16, [[0], [1]]),
    ("a macro undefined at the end is not", [MACRO_UNDONE, MACRO_UNDONE], 16, [[0, 1]]),
    ("a declaration alone is not a definition", [DECLARATION, HELPER], 16, [[0, 1]]),
    ("names inside a function body are not the file's", [IN_BODY, HELPER, ROW_TYPE], 16, [[0, 1, 2]]),
    ("a member type of a named class is not the file's", [NAMED_NAMESPACE_MEMBER, ROW_TYPE], 16, [[0, 1]]),
    ("a source that is not batched ends the batch and keeps its place", [HELPER, None, CONSTANT, ROW_TYPE], 16,
     [[0], [1], [2, 3]]),
]


def main():
    cmake_dir, scratch = sys.argv[1], sys.argv[2]
    os.makedirs(scratch, exist_ok=True)
    with open(os.path.join(scratch, "unity_fixture.h"), "w") as f:
        f.write("namespace unity_fixture {\n\nstruct Screen {\n    int width;\n};\n"
                "void open(Screen& screen);\n\n}  // namespace unity_fixture\n")
    failures = 0
    for number, (what, contents, size, expected) in enumerate(CASES):
        paths = []
        for index, text in enumerate(contents):
            if text is None:
                paths.append(f"!generated_{index}.c")
                continue
            path = os.path.join(scratch, f"case{number}_file{index}.cpp")
            with open(path, "w") as f:
                f.write(text)
            paths.append(path)
        request = os.path.join(scratch, f"case{number}.request")
        answer = os.path.join(scratch, f"case{number}.answer")
        with open(request, "w") as f:
            f.write("@target\n" + "\n".join(paths) + "\n")
        subprocess.run([sys.executable, os.path.join(cmake_dir, "unity_names.py"), "--batches", str(size),
                        request, answer], check=True)
        lines = open(answer).read().splitlines()
        units = [line.split("|") for line in lines[1:]]
        names = {p.lstrip("!"): i for i, p in enumerate(paths)}
        got = [[names[p] for p in unit] for unit in units]
        if lines[0] != "@target" or got != expected:
            failures += 1
            print(f"FAIL {what}: units {got}, expected {expected}")
        else:
            print(f"ok   {what}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
