"""The program's "co" switch, run as a release script runs it: on a copy of the program in a
folder of its own, it writes the update control file beside the program and ends without
waiting for anyone; run again with the same version it leaves the file alone and says why on
standard error.

usage: check_co_switch.py PROGRAM VERSION
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def run(program, args, env, cwd=None):
    return subprocess.run([program] + args, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=60, cwd=cwd)


def main():
    source, version = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="albarix-co-") as folder:
        program = os.path.join(folder, "albarix")
        shutil.copy2(source, program)
        control = os.path.join(folder, "albarix.htm")
        env = dict(os.environ, LC_ALL="C", HOME=folder,
                   XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_DATA_HOME=os.path.join(folder, "data"),
                   ALBARIX_REGISTRY_USER=os.path.join(folder, "registry-user.reg"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        first_line = re.compile(re.escape(version) +
                                r"\t\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\r\n")
        failures = []

        # Run from another folder: the file goes beside the program, not into the current one.
        # That folder is a fresh one too: "-co" also writes the original-strings file there.
        work = tempfile.mkdtemp(prefix="albarix-co-work-")
        done = run(program, ["co"], env, work)
        if done.returncode != 0:
            failures.append("co: exit %d, %s" % (done.returncode, done.stderr))
        written = open(control, "rb").read().decode() if os.path.exists(control) else ""
        if not first_line.fullmatch(written):
            failures.append("co: wrote %r" % written)

        # Same version again, written as a Windows switch: the file is left as it is.
        again = run(program, ["/CO"], env)
        if again.returncode != 0 or "Update file not modified" not in again.stderr:
            failures.append("/CO again: exit %d, %r" % (again.returncode, again.stderr))
        if open(control, "rb").read().decode() != written:
            failures.append("/CO again changed the file")

        # An older release on file: the new line goes on top, the old lines stay.
        with open(control, "wb") as f:
            f.write(b"0.9.0.0\t2010/01/01 00:00:00\r\n")
        newer = run(program, ["-co"], env, work)
        lines = open(control, "rb").read().decode()
        if newer.returncode != 0 or not re.fullmatch(
                first_line.pattern + r"0\.9\.0\.0\t2010/01/01 00:00:00\r\n", lines):
            failures.append("-co over an older file: exit %d, %r" % (newer.returncode, lines))

        # Without the switch the program opens its window (offscreen here, with a home of its
        # own) and does not touch the file; SIGTERM closes it as Exit does.
        os.remove(control)
        home = tempfile.mkdtemp(prefix="albarix-co-home-")
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        window_env = dict(env, HOME=home, QT_QPA_PLATFORM="offscreen",
                          XDG_CONFIG_HOME=os.path.join(home, "config"),
                          XDG_DATA_HOME=os.path.join(home, "data"),
                          XDG_CACHE_HOME=os.path.join(home, "cache"),
                          XDG_RUNTIME_DIR=runtime,
                          ALBARIX_REGISTRY_USER=os.path.join(home, "registry-user.reg"))
        plain = subprocess.Popen([program], env=window_env, cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # The main window stands once it listens for hand-overs; however busy the machine, the
        # signal then closes it as Exit does.
        deadline = time.monotonic() + 60
        while (plain.poll() is None and time.monotonic() < deadline
               and not os.path.exists(os.path.join(runtime, "albarix-handover"))):
            time.sleep(0.05)
        if plain.poll() is None:
            plain.send_signal(signal.SIGTERM)
        try:
            _, plain_err = plain.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            plain.kill()
            _, plain_err = plain.communicate()
        if plain.returncode != 0 or os.path.exists(control):
            failures.append("no switch: exit %d, file written: %s, %r"
                            % (plain.returncode, os.path.exists(control), plain_err[-500:]))
        shutil.rmtree(home, ignore_errors=True)

        leftovers = sorted(set(os.listdir(folder)) - {"albarix", "albarix.htm", "config", "data",
                                                      "registry-user.reg",
                                                      "registry-user.reg.lock"})
        if leftovers:
            failures.append("left behind: %s" % leftovers)

        shutil.rmtree(work, ignore_errors=True)

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
