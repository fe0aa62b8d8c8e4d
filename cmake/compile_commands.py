#!/usr/bin/env python3
"""The build's compile_commands.json with one entry a source file, each the command that compiles
that file alone.

CMake writes compile_commands.json when it generates the build, with an entry a unit it compiles:
in a unity build a batch file (cmake/UnityBuild.cmake) stands for up to 16 sources, and every unit of
a target with precompiled headers (cmake/PrecompiledHeaders.cmake) starts from them. An editor's
language server, or a tool that checks one file, needs the file's own command. This script, which the
build runs after every configure (the target vantora_compile_commands), rewrites the file in place:

- a batch's entry becomes an entry for each of its files, in the batch's order: the batch's command
  with the file's own include directories in place of the batch's union of them (the configure
  records them, a line a file: CMakeFiles/unity_sources.txt), the file as the source and the object
  the file would have on its own;
- the precompiled headers' flags go from every entry (`-include .../cmake_pch.hxx`, -Winvalid-pch,
  -fpch-preprocess), and so do the flags only batches need (the record's lines "-<flag>"); the
  entries that make the precompiled headers go.

A file already rewritten is left as it is, so the build runs this once a configure.

    cmake/compile_commands.py BUILD_FOLDER           rewrites BUILD_FOLDER/compile_commands.json
    cmake/compile_commands.py --check BUILD_FOLDER   status 1, with what is wrong, when an entry is a
                                                     batch, makes or uses the precompiled headers,
                                                     or a batched file has no entry of its own
"""
import json
import os
import re
import shlex
import sys

DATABASE = "compile_commands.json"
RECORD = os.path.join("CMakeFiles", "unity_sources.txt")
PCH_FLAGS = ("-Winvalid-pch", "-fpch-preprocess")
BATCH_FILE = re.compile(r"/CMakeFiles/[^/]+\.dir/Batches/batch_\d+\.cpp$")


class RewriteError(Exception):
    pass


def is_batch(path):
    """A batch file of cmake/UnityBuild.cmake: CMakeFiles/<target>.dir/Batches/batch_<n>.cpp."""
    return BATCH_FILE.search(path) is not None


def is_pch_header(path):
    """The header CMake makes a target's precompiled headers from (cmake_pch.hxx, or .h for C)."""
    return os.path.basename(path).startswith("cmake_pch.")


def makes_pch(entry):
    """An entry that compiles the precompiled headers themselves (its source is cmake_pch.hxx.cxx)."""
    return is_pch_header(entry["file"])


class Record:
    """What the configure recorded of the batches: {batch file: [(file, object, [include
    directories])...]} and the flags only batches need; empty when the build makes no batches."""

    def __init__(self, batches=None, flags=()):
        self.batches = batches or {}
        self.flags = tuple(flags)


def read_record(build):
    batches, flags = {}, []
    try:
        with open(os.path.join(build, RECORD), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return Record()
    for number, line in enumerate(lines, 1):
        if not line:
            continue
        if line.startswith("-"):
            flags.append(line)
            continue
        fields = line.split("|")
        if len(fields) != 4:
            raise RewriteError(f"{RECORD}:{number}: not <batch>|<file>|<object>|<directories>: {line}")
        batch, path, obj, dirs = fields
        batches.setdefault(batch, []).append((path, obj, [d for d in dirs.split(";") if d]))
    return Record(batches, flags)


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def with_arguments(entry, args, **changes):
    new = dict(entry)
    new.update(changes)
    if "arguments" in entry:
        new["arguments"] = args
    else:
        new["command"] = shlex.join(args)
    return new


def without_pch(args, batch_flags=()):
    """The arguments without the precompiled headers' flags and the flags only batches need."""
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a in PCH_FLAGS or a in batch_flags:
            i += 1
            continue
        if a == "-include" and i + 1 < len(args) and is_pch_header(args[i + 1]):
            i += 2
            continue
        if a.startswith("-include") and len(a) > len("-include") and is_pch_header(a[len("-include"):]):
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def include_spans(args):
    """[(index, count, directory)] of the -I options, written "-Idir" or "-I dir"."""
    spans = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-I" and i + 1 < len(args):
            spans.append((i, 2, args[i + 1]))
            i += 2
            continue
        if a.startswith("-I") and len(a) > 2:
            spans.append((i, 1, a[2:]))
        i += 1
    return spans


def with_own_directories(args, batch_dirs, own_dirs, where):
    """The batch's arguments with its files' include directories (batch_dirs, each once) taken out
    and the file's own (own_dirs) put where the first of them stood."""
    if not batch_dirs:
        return list(args)
    spans = {d: (i, n) for i, n, d in reversed(include_spans(args))}  # the first -I of each directory
    missing = [d for d in batch_dirs if d not in spans]
    if missing:
        raise RewriteError(f"{where}: the batch's command has no -I for {', '.join(missing)}")
    drop = set()
    for d in batch_dirs:
        i, n = spans[d]
        drop.update(range(i, i + n))
    first = min(spans[d][0] for d in batch_dirs)
    out = []
    for i, a in enumerate(args):
        if i == first:
            out.extend("-I" + d for d in own_dirs)
        if i not in drop:
            out.append(a)
    return out


def with_source(args, batch, source, obj, where):
    """The arguments with the batch file replaced by the source and the object by the source's own."""
    out = list(args)
    replaced = 0
    for i, a in enumerate(out):
        if a == batch:
            out[i] = source
            replaced += 1
        elif a == "-o" and i + 1 < len(out):
            out[i + 1] = obj
    if not replaced:
        raise RewriteError(f"{where}: the batch's command does not name the batch file")
    return out


def union(lists):
    seen = []
    for dirs in lists:
        for d in dirs:
            if d not in seen:
                seen.append(d)
    return seen


def per_file(entries, record):
    """The entries with a batch's entry replaced by its files' and no precompiled headers."""
    out = []
    for entry in entries:
        if makes_pch(entry):
            continue
        args = without_pch(arguments_of(entry), record.flags)
        batch = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        files = record.batches.get(batch)
        if files is None and is_batch(batch):
            raise RewriteError(f"{batch} is not in {RECORD}: configure the build again")
        if files is None:
            out.append(with_arguments(entry, args))
            continue
        batch_dirs = union(dirs for _, _, dirs in files)
        for source, obj, own_dirs in files:
            file_args = with_own_directories(args, batch_dirs, own_dirs, batch)
            file_args = with_source(file_args, entry["file"], source, obj, batch)
            changes = {"file": source}
            if "output" in entry:
                changes["output"] = obj
            out.append(with_arguments(entry, file_args, **changes))
    return out


def pch_flags(entry, batch_flags=()):
    """The precompiled headers' flags, and the flags only batches need, that an entry's command has."""
    text = entry["command"] if "command" in entry else " ".join(entry["arguments"])
    if not any(hint in text for hint in PCH_FLAGS + tuple(batch_flags) + ("cmake_pch.",)):
        return []
    args = arguments_of(entry)
    flags = [a for a in args if a in PCH_FLAGS or a in batch_flags]
    flags += [a for a in args if a.startswith("-include") and is_pch_header(a[len("-include"):])]
    flags += [args[i + 1] for i, a in enumerate(args[:-1]) if a == "-include" and is_pch_header(args[i + 1])]
    return flags


def problems(entries, record):
    """What keeps entries from being an entry a source file and target, each compiling it alone."""
    batches = record.batches
    found = []
    listed = set()
    objects = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        listed.add(path)
        if path in batches or is_batch(path):
            found.append(f"a batch's entry: {path}")
        if makes_pch(entry):
            found.append(f"an entry that makes precompiled headers: {path}")
        flags = pch_flags(entry, record.flags)
        if flags:
            found.append(f"precompiled headers' or batches' flags ({' '.join(flags)}): {path}")
        args = arguments_of(entry) if "-o" in entry.get("command", "-o") else []
        obj = next((args[i + 1] for i, a in enumerate(args[:-1]) if a == "-o"), None)
        if obj is not None:
            obj = os.path.normpath(os.path.join(entry["directory"], obj))
            if obj in objects and objects[obj] != path:
                found.append(f"{path} and {objects[obj]} both write {obj}")
            objects.setdefault(obj, path)
    for batch, files in batches.items():
        for source, _, _ in files:
            if source not in listed:
                found.append(f"no entry of its own for {source} (in {batch})")
    return found


def needs_rewrite(entries, record):
    """CMake's own file: an entry is a batch, makes the precompiled headers or uses them, or has a
    flag only batches need."""
    return any(is_batch(e["file"]) or makes_pch(e) or pch_flags(e, record.flags) for e in entries)


def rewrite(build):
    """Rewrites the build's compile_commands.json when CMake wrote it (it holds batches or precompiled
    headers); returns its entries."""
    path = os.path.join(build, DATABASE)
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    record = read_record(build)
    if not needs_rewrite(entries, record):
        return entries
    entries = per_file(entries, record)
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(entries, f, indent=2)
        f.write("\n")
    os.replace(temporary, path)
    return entries


def main(argv):
    check = argv[1:2] == ["--check"]
    rest = argv[2:] if check else argv[1:]
    if len(rest) != 1:
        print("usage: cmake/compile_commands.py [--check] BUILD_FOLDER", file=sys.stderr)
        return 2
    build = os.path.abspath(rest[0])
    try:
        if check:
            with open(os.path.join(build, DATABASE), encoding="utf-8") as f:
                entries = json.load(f)
            found = problems(entries, read_record(build))
            for line in found:
                print(line)
            print(f"{len(entries)} entries, {len(found)} problems")
            return 1 if found else 0
        entries = rewrite(build)
    except (OSError, ValueError, RewriteError) as e:
        print(f"compile_commands.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
