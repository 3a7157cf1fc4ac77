#!/usr/bin/python3
"""Runs `albarix-harness log` in a temporary application-data folder, normally and with
--abort, and checks the main and crash-log files from outside."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

KINDS = ["----", "Verbose", "Info", "Important", "Hint", "Warning", "Error", "Critical"]
KIND_TEXTS = [k.ljust(12) for k in KINDS]
RECORD = re.compile(r"^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\t(.{12})\t(.*)$")
START = re.compile(r"^\*{20} Log session start \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} PID (\d+)\*{20}$")
STOP = re.compile(r"^\*{20} Log session stop  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} PID (\d+)\*{20}$")

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)
    return cond


def run(harness, env, *args):
    p = subprocess.run([harness, "log", *args], env=env, capture_output=True, text=True, timeout=60)
    info = {}
    for line in p.stdout.splitlines():
        key, _, value = line.partition(": ")
        info[key] = value
    return p.returncode, info


def read_lines(path):
    data = open(path, "rb").read()
    check(data.startswith(b"\xef\xbb\xbf"), f"{path} starts with a UTF-8 byte-order mark")
    body = data[3:]
    check(body.endswith(b"\r\n"), f"{path} ends with CR LF")
    lines = body.split(b"\r\n")[:-1]
    check(all(b"\r" not in l and b"\n" not in l for l in lines), f"{path}: every line ends in CR LF")
    return [l.decode("utf-8") for l in lines]


def check_block(lines, pid, finished):
    """One run's block, newest first: records and continuation lines."""
    records = []
    for line in lines:
        m = RECORD.match(line)
        if m:
            check(m.group(7) in KIND_TEXTS, f"known kind text in {line!r}")
            records.append((m.group(0)[:19], m.group(7), m.group(8)))
        else:
            check(line == "second line", f"only the multi-line record continues: {line!r}")
    times = [r[0] for r in records]
    check(times == sorted(times, reverse=True), "records newest first")
    texts = [r[2] for r in records]
    if finished:
        m = STOP.match(texts[0])
        check(m and m.group(1) == pid, "the block opens with this run's stop record")
    else:
        check(not any(STOP.match(t) for t in texts), "no stop record after an abort")
    m = START.match(texts[-1])
    check(m and m.group(1) == pid, "the block ends with this run's start record")
    check(records[-1][1] == KIND_TEXTS[0] and records[0][1] == KIND_TEXTS[0] or not finished,
          "session records are decorations")
    kinds = {r[1] for r in records}
    check(kinds == set(KIND_TEXTS), f"every stored kind present, no debug level: {sorted(kinds)}")
    for t in range(4):
        for k in range(8):
            want = (f"thread {t}: record of kind {k}" if k % 2 == 0
                    else f"thread {t}: plain record of kind {k}")
            check(want in texts, f"record {want!r} written")
    i = lines.index("second line") if "second line" in lines else -1
    check(i > 0 and lines[i - 1].endswith("\tthread 0: first line"), "multi-line record kept whole")
    check('Exception "std::runtime_error" : "harness exception"' in texts, "exception record")
    check(any(t.startswith("Windows Error 0x0000000D - ") for t in texts), "errno record")
    params = [t for t in texts if t.startswith("Paramstr #")]
    check(any('"visible-argument"' in t for t in params), "command line logged")
    check(not any("KeY" in t for t in params), "parameters holding key left out")
    check(any(t.startswith("OS : ") for t in texts) and any(t.startswith("Total Physical Memory : ") for t in texts),
          "basic information and memory records")
    return records


def main():
    harness = sys.argv[1]
    home = tempfile.mkdtemp(prefix="albarix-harness-log-")
    env = dict(os.environ, XDG_DATA_HOME=home)
    try:
        # A normal run: the crash-log file exists while it runs and is gone after its end.
        rc, info = run(harness, env, "visible-argument", "--api-KeY=secret")
        check(rc == 0, f"normal run exits 0 (got {rc})")
        main_log = os.path.join(home, "Tesk", "Albarix.log")
        check(info.get("main log") == main_log, "main log in Tesk under the data folder")
        check(info.get("crash log") == os.path.join(home, "Tesk", f"Albarix_crash_PID{info.get('pid')}.log"),
              "crash log beside it with the process id")
        check(info.get("crash log while running") == "present", "crash log exists while running")
        check(info.get("crash log after the end") == "absent", "crash log gone after a normal end")
        check(int(info.get("notices", 0)) == int(info.get("records", -1)), "one notice per record")
        first = read_lines(main_log)
        check(first[-2:] == [" ", " "], "two one-blank lines under the block")
        check_block(first[:-2], info["pid"], True)

        # A second run goes on top; the first run's block stays as it was.
        rc, info2 = run(harness, env, "visible-argument")
        second = read_lines(main_log)
        n = len(second) - len(first)
        check(second[n:] == first, "the earlier run is kept below")
        check(second[n - 2:n] == [" ", " "], "separator between the runs")

        # An aborted run: the crash-log file stays, newest record first; the main log is unchanged.
        rc, info3 = run(harness, env, "--abort", "visible-argument")
        check(rc == -signal.SIGABRT, f"aborted run ends by SIGABRT (got {rc})")
        crash = info3.get("crash log", "")
        check(os.path.basename(crash) == f"Albarix_crash_PID{info3.get('pid')}.log", "crash log name")
        if check(os.path.exists(crash), "crash log stays after the process is killed"):
            check_block(read_lines(crash), info3["pid"], False)
        check(read_lines(main_log) == second, "aborted run adds nothing to the main log")

        # The next run reports the leftover crash-log file.
        rc, info4 = run(harness, env, "visible-argument")
        check(info4.get("leftover crash log") == crash, "leftover crash log reported at the next start")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
