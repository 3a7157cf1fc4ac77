#!/usr/bin/python3
"""Checks the data files the build puts beside the executables against the repository's data/:

- every script with a "// @join PATH" line stands beside the harness with that line replaced by
  the file PATH, indented as the line, and nothing else changed; the shared parts' folder is not
  there, and every other file is the repository's to the byte;
- making the data files again, twice, gives the same bytes;
- a part that is missing or that names another part stops the making with the script's name;
- with Ninja, the copy beside the harness is made again when a viewer or the shared part changes.

    check_data_files.py CMAKE SOURCE_DIR HARNESS_DATA_DIR BUILD_DIR GENERATOR MAKE_PROGRAM OUT_DIR
"""

import filecmp
import os
import re
import shlex
import shutil
import subprocess
import sys

CMAKE, SOURCE, BESIDE, BUILD, GENERATOR, MAKE_PROGRAM, OUT = sys.argv[1:8]
DATA = os.path.join(SOURCE, "data")
STAGE_SCRIPT = os.path.join(SOURCE, "cmake", "StageData.cmake")
SHARED = os.path.join("viewers", "common")
MARKER = re.compile(rb"^( *)// @join (.+)$")
# Every album kind's viewer, which each join the reading part.
VIEWERS = {os.path.join("viewers", name + " viewer.js")
           for name in ("photo", "photostory", "imagewall", "slideshow", "video")}
VIEWERS.add(os.path.join("PicLens", "viewer.js"))

failures = []


def tree(top):
    """Every file below `top`, by its path relative to `top`."""
    found = set()
    for folder, _, files in os.walk(top):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def joined(name):
    """The script `name` of data/ as the build should make it, or None when it joins nothing."""
    lines = read(os.path.join(DATA, name)).split(b"\n")
    out = []
    joins = 0
    for line in lines:
        m = MARKER.match(line)
        if not m:
            out.append(line)
            continue
        joins += 1
        part = read(os.path.join(DATA, os.path.dirname(name), m.group(2).decode()))
        for piece in part.rstrip(b"\n").split(b"\n"):
            out.append(m.group(1) + piece if piece else piece)
    return b"\n".join(out) if joins else None


def stage(source, destination):
    return subprocess.run([CMAKE, "-DSOURCE=" + source, "-DDESTINATION=" + destination, "-P",
                           STAGE_SCRIPT], capture_output=True, text=True)


def check_beside():
    source_files = {f for f in tree(DATA) if not f.startswith(SHARED + os.sep)}
    beside_files = tree(BESIDE)
    if os.path.exists(os.path.join(BESIDE, SHARED)):
        failures.append("the shared parts' folder %s stands beside the harness" % SHARED)
    missing = source_files - beside_files
    if missing:
        failures.append("files of data/ missing beside the harness: %s" % sorted(missing))
    joined_names = set()
    for name in sorted(source_files & beside_files):
        want = joined(name) if name.endswith(".js") else None
        got = read(os.path.join(BESIDE, name))
        if want is None:
            if got != read(os.path.join(DATA, name)):
                failures.append("%s beside the harness differs from data/" % name)
            continue
        joined_names.add(name)
        if got != want:
            failures.append("%s beside the harness is not the viewer joined with its part" % name)
        if any(MARKER.match(line) for line in got.split(b"\n")):
            failures.append("%s beside the harness still names a part to join" % name)
    if joined_names != VIEWERS:
        failures.append("the joined scripts beside the harness are %s, not the viewers %s"
                        % (sorted(joined_names), sorted(VIEWERS)))


def check_stable():
    first, second = os.path.join(OUT, "first"), os.path.join(OUT, "second")
    for folder in (first, second):
        made = stage(DATA, folder)
        if made.returncode != 0:
            failures.append("making the data files failed: %s" % made.stderr.strip())
            return
    # The second making goes into a folder that already holds the first's files.
    again = stage(DATA, first)
    if again.returncode != 0:
        failures.append("making the data files over an earlier copy failed: %s" % again.stderr)
    for name in sorted(tree(first) | tree(second)):
        a, b = os.path.join(first, name), os.path.join(second, name)
        if not (os.path.isfile(a) and os.path.isfile(b) and filecmp.cmp(a, b, shallow=False)):
            failures.append("%s differs between two makings of the data files" % name)
        if not (os.path.isfile(os.path.join(BESIDE, name))
                and filecmp.cmp(a, os.path.join(BESIDE, name), shallow=False)):
            failures.append("%s made again differs from the copy beside the harness" % name)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def check_faults():
    cases = [
        # (label, files of the data folder, words the error must hold)
        ("missing part", {"viewers/a viewer.js": "(function () {\n    // @join common/gone.js\n})();\n"},
         ["a viewer.js", "common/gone.js"]),
        ("part naming a part", {
            "viewers/a viewer.js": "(function () {\n    // @join common/one.js\n})();\n",
            "viewers/common/one.js": "var one = 1;\n// @join two.js\n",
            "viewers/common/two.js": "var two = 2;\n"},
         ["one.js"]),
    ]
    for label, files, words in cases:
        folder = os.path.join(OUT, "faults", label.replace(" ", "-"))
        shutil.rmtree(folder, ignore_errors=True)
        for name, text in files.items():
            write(os.path.join(folder, "data", name), text)
        made = stage(os.path.join(folder, "data"), os.path.join(folder, "made"))
        if made.returncode == 0:
            failures.append("%s: the data files were made without an error" % label)
        # CMake wraps its messages.
        elif not all(w in " ".join(made.stderr.split()) for w in words):
            failures.append("%s: the error does not name %s: %s" % (label, words, made.stderr))

    # A part without a closing newline, indented at two depths, with an empty line kept empty.
    folder = os.path.join(OUT, "faults", "indent")
    shutil.rmtree(folder, ignore_errors=True)
    write(os.path.join(folder, "data", "v.js"),
          "(function () {\n  // @join p.js\n    // @join p.js\n})();\n")
    write(os.path.join(folder, "data", "p.js"), "function f() {\n\n    return 1;\n}")
    made = stage(os.path.join(folder, "data"), os.path.join(folder, "made"))
    want = ("(function () {\n  function f() {\n\n      return 1;\n  }\n"
            "    function f() {\n\n        return 1;\n    }\n})();\n")
    got = read(os.path.join(folder, "made", "v.js")).decode() if made.returncode == 0 else made.stderr
    if got != want:
        failures.append("a part joined at two depths reads %r, not %r" % (got, want))


def check_rebuilt():
    if GENERATOR != "Ninja":
        return
    stamp = os.path.relpath(os.path.join(os.path.dirname(BESIDE), "albarix-harness-data.stamp"),
                            BUILD)
    listed = subprocess.run([MAKE_PROGRAM, "-C", BUILD, "-t", "inputs", stamp],
                            capture_output=True, text=True)
    inputs = {os.path.normpath(p) for line in listed.stdout.splitlines() for p in shlex.split(line)}
    for name in sorted(tree(DATA)):
        if name.endswith(".js") and os.path.normpath(os.path.join(DATA, name)) not in inputs:
            failures.append("the copy beside the harness is not made again when %s changes" % name)


os.makedirs(OUT, exist_ok=True)
check_beside()
check_stable()
check_faults()
check_rebuilt()
for f in failures:
    print("FAIL:", f)
if failures:
    sys.exit(1)
print("data files: viewers joined, the rest as in data/")
