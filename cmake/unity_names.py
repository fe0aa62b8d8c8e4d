#!/usr/bin/env python3
"""The file-local names of a unity build's files (cmake/UnityBuild.cmake).

In a unity build the files of a batch share one scope: a file's own names (in an anonymous
namespace, static, or a macro) stand beside the other files' of its batch. Two files with the same
own type, constant or function signature do not compile together; two files with an own function of
one name and different parameters do, and a call that resolved to its own file's function may then
take the other file's overload without a word from the compiler.

    cmake/unity_names.py --batches SIZE REQUEST ANSWER   the batches of every target's files
    cmake/unity_names.py BUILD_FOLDER                    checks the batches made; status 1 when a
                                                         function name repeats within one

--batches: REQUEST holds a line "@TARGET" and then a line a source of that target, in the target's
order; a source starting with "!" is not batched (generated, or not C++): it ends the batch before
it and stays where it stands. Every other file joins the batch being made unless the batch
holds SIZE files or one of its files has one of this file's own names: then a new batch starts. So
the files keep their order (an image registers its classes and runs its load functions in the order
of its objects) and no two files of a batch share an own name. ANSWER holds the "@TARGET" lines
and after each the target's units, a line a unit: a source as it stands, or the files of a batch
joined by "|".

The check runs in the tests: a file edited after the build was configured can have gained a name
that a neighbour in its batch has; configuring again makes the batches anew.
"""
import functools
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A function defined at the start of a line (the files' own functions stand there, in the anonymous
# namespace or static): a return type, the name, its parameters, then a body or a line break (a
# declaration ends in a semicolon without a body).
FUNCTION = (r"^(?:\[\[[^\]]*\]\]\s*|static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*"
            r"(?!return\b|else\b|case\b|using\b|namespace\b|typedef\b)"
            r"[\w:<>,\*& ]+?[\s\*&]+(?P<name>[A-Za-z_]\w*)\s*\(")
DEFINITION = re.compile(FUNCTION + r"(?:[^;]*$|.*\{)")
# A type, an alias or a variable of the file's own.
TYPE = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+"
                  r"(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z][A-Z0-9_]+\s+(?=[A-Za-z_]))?(?P<name>[A-Za-z_]\w*)\b(?!\s*(?:::|;))")
ALIAS = re.compile(r"^(?:template\s*<[^>]*>\s*)?using\s+(?P<name>[A-Za-z_]\w*)\s*=")
TYPEDEF = re.compile(r"^typedef\b.*?(?P<name>[A-Za-z_]\w*)\s*(?:\)\s*\(.*\))?\s*;")
VARIABLE = re.compile(r"^(?:\[\[[^\]]*\]\]\s*|static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*"
                      r"(?!return\b|else\b|case\b|using\b|namespace\b|typedef\b|template\b)"
                      r"[\w:<>,\*& ]+?[\s\*&]+(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=|\{|;)")
MACRO = re.compile(r"^\s*#\s*define\s+(?P<name>[A-Za-z_]\w*)")
UNDEF = re.compile(r"^\s*#\s*undef\s+(?P<name>[A-Za-z_]\w*)")
# More variables of one declaration ("constexpr CGFloat kWidth = 390, kHeight = 844;").
MORE_VARIABLES = re.compile(r",\s*(?P<name>[A-Za-z_]\w*)\s*(?:=|\{)")
# A function declared or defined (in a header).
DECLARED = re.compile(FUNCTION)
USING_DECLARATION = re.compile(r"^using\s+(?P<qualified>(?:::)?[\w:]+::(?P<name>[A-Za-z_]\w*))\s*;")
USING_NAMESPACE = re.compile(r"^using\s+namespace\s+(?:::)?(?P<name>[\w:]+)\s*;")


def scopes_after(line, scopes, stripped):
    """The open scopes after a line: a brace a line opens is an "anonymous" or a named namespace
    (the name) when the line starts one, "other" otherwise. A line that opens and closes ("{}")
    leaves them as they were."""
    opened = line.count("{")
    closed = line.count("}")
    kind = "other"
    m = re.match(r"^(?:inline\s+)?namespace\s*(?P<name>[\w:]*)\s*\{", stripped)
    if m:
        kind = m.group("name") or "anonymous"
    for _ in range(max(0, closed - opened)):
        if scopes:
            scopes.pop()
    for i in range(max(0, opened - closed)):
        scopes.append(kind if i == 0 else "other")


@functools.lru_cache(maxsize=None)
def header_namespaces(roots):
    """Every name the headers under the roots declare directly in a named namespace, by namespace."""
    found = {}
    for folder, subfolders, files in (walked for root in roots for walked in os.walk(root)):
        subfolders[:] = [d for d in subfolders if not d.startswith(("build", "."))]
        for file in files:
            if not file.endswith(".h"):
                continue
            scopes = []
            with open(os.path.join(folder, file), encoding="utf-8", errors="replace") as f:
                for line in f:
                    stripped = line.strip()
                    named = [scope for scope in scopes if scope not in ("other", "anonymous")]
                    if named and "other" not in scopes and not line.startswith((" ", "\t", "}", "#", "/")):
                        for pattern in (TYPE, ALIAS, TYPEDEF, DECLARED, VARIABLE):
                            m = pattern.match(line)
                            if m:
                                found.setdefault("::".join(named), set()).add(m.group("name"))
                                break
                    scopes_after(line, scopes, stripped)
    return found


def namespace_names(namespace, path):
    """The names a using-directive for a namespace brings in (the namespace named, or one whose
    qualified name ends in it), from the project's headers (and those beside a file outside it)."""
    folder = os.path.dirname(os.path.abspath(path))
    parts = os.path.relpath(folder, ROOT).split(os.sep)
    walked = parts == ["."] or not any(part.startswith(("build", ".")) for part in parts)
    roots = (ROOT,) if walked else (ROOT, folder)
    names = set()
    for qualified, declared in header_namespaces(roots).items():
        if qualified == namespace or qualified.endswith("::" + namespace):
            names |= declared
    return names


def local_names(path, functions_only=False):
    """The names a file defines for itself: functions, and unless functions_only, types, aliases,
    variables and macros. Types and aliases count at namespace level anywhere (a test's fixture
    class stands at the global scope); functions and variables in an anonymous namespace or static.
    A dictionary from each name to what it stands for: the alias's text for an alias (two files may
    name one type alike), the file for everything else."""
    names = {}
    scopes = []  # per open brace (scopes_after)
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            stripped = line.strip()
            if not functions_only:
                m = MACRO.match(line)
                if m:
                    names[m.group("name")] = path
                m = UNDEF.match(line)
                if m:
                    names.pop(m.group("name"), None)
            at_namespace_level = "other" not in scopes
            own = at_namespace_level and ("anonymous" in scopes or line.startswith("static "))
            if at_namespace_level and not line.startswith((" ", "\t", "}", "#", "/")):
                using = USING_NAMESPACE.match(line)
                m = None if using else DEFINITION.match(line)
                if using:
                    # The namespace's names join the scope of this file and every file after it.
                    namespace = using.group("name")
                    if not functions_only and not namespace.startswith("std"):
                        names.update({name: f"{namespace}::{name}" for name in namespace_names(namespace, path)})
                elif m:
                    if own:
                        names[m.group("name")] = path
                elif not functions_only:
                    for pattern in (USING_DECLARATION, TYPE, ALIAS, TYPEDEF, VARIABLE):
                        m = pattern.match(line)
                        if m:
                            if pattern is USING_DECLARATION:
                                names[m.group("name")] = m.group("qualified").lstrip(":")
                            elif pattern is ALIAS or pattern is TYPEDEF:
                                names[m.group("name")] = " ".join(stripped.split())
                            elif own or pattern is not VARIABLE:
                                names[m.group("name")] = path
                            if pattern is VARIABLE and own:
                                for more in MORE_VARIABLES.finditer(line[m.end("name"):]):
                                    names[more.group("name")] = path
                            break
            scopes_after(line, scopes, stripped)
    return names


def batches(size, files):
    units = []
    batch, batch_names = [], {}

    def flush():
        if batch:
            units.append("|".join(batch))
        batch.clear()
        batch_names.clear()

    for file in files:
        if file.startswith("!"):
            flush()
            units.append(file[1:])
            continue
        names = local_names(file)
        clash = any(batch_names.get(name, meaning) != meaning for name, meaning in names.items())
        if len(batch) >= size or clash:
            flush()
        batch.append(file)
        batch_names.update(names)
    flush()
    return units


def check(build):
    faults = 0
    for batch in sorted(glob.glob(f"{build}/**/Batches/batch_*.cpp", recursive=True)):
        files = re.findall(r'#include "(.*)"', open(batch).read())
        seen = {}
        for path in files:
            for name in local_names(path, functions_only=True):
                seen.setdefault(name, []).append(path)
        for name, paths in sorted(seen.items()):
            if len(paths) > 1:
                faults += 1
                print(f"{batch}: {name} is defined in " + ", ".join(paths))
    print(f"unity_names: {faults} name(s) repeat within a batch"
          + ("; configure the build again to make its batches anew" if faults else ""))
    return 1 if faults else 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--batches":
        size = int(sys.argv[2])
        answer = []
        target, files = None, []
        for line in open(sys.argv[3], encoding="utf-8").read().splitlines() + ["@"]:
            if line.startswith("@"):
                if target:
                    answer.append("@" + target)
                    answer.extend(batches(size, files))
                target, files = line[1:], []
            elif line:
                files.append(line)
        with open(sys.argv[4], "w", encoding="utf-8") as f:
            f.write("\n".join(answer) + "\n")
        return 0
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return check(sys.argv[1])


if __name__ == "__main__":
    sys.exit(main())
