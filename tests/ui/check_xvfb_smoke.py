#!/usr/bin/env python3
"""The program on a virtual X screen, seen from outside.

Usage: check_xvfb_smoke.py ALBARIX HARNESS ALBUM_PROJECT OUT
A project of five pictures (made here with GraphicsMagick, written by the harness) is opened by
`albarix PROJECT` with a temporary home. Once xwininfo sees the window, the harness grabs the
screen into OUT/screen.png (kept as the test's output); then SIGTERM ends the program as its Exit
command does. From outside: exit code 0, a screenshot that is not one colour, the log's session
start, and the window option's values under "AlbarixData" in the settings store.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from check_harness_render import read_png  # noqa: E402

INNER = "--inside-x"


def make_project(harness, album, out, env):
    pictures = os.path.join(out, "pictures")
    os.makedirs(pictures)
    with open(album, encoding="utf-8") as f:
        text = f.read()
    colours = ["red", "green", "blue", "orange", "purple"]
    for name, colour in zip("abcde", colours):
        path = os.path.join(pictures, name + ".jpg")
        subprocess.run(["gm", "convert", "-size", "320x240", "xc:" + colour, path], check=True)
        text = text.replace('Value="%s.jpg"' % name, 'Value="%s"' % path)
    source = os.path.join(out, "source.zarn")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    project = os.path.join(out, "trip.zarn")
    subprocess.run([harness, "project", "roundtrip", source, project], check=True, env=env,
                   timeout=60)
    return project


def wait_for_window(deadline):
    while time.time() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True)
        if re.search(r'"Albarix"', tree.stdout):
            return True
        time.sleep(0.2)
    return False


def inside(albarix, harness, album, out):
    home = os.path.join(out, "home")
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "ALBARIX_REGISTRY_USER", "WAYLAND_DISPLAY")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), QT_QPA_PLATFORM="xcb")
    os.makedirs(home)
    project = make_project(harness, album, out, env)
    failures = []
    program = subprocess.Popen([albarix, project], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    try:
        if not wait_for_window(time.time() + 60):
            failures.append("no window named Albarix within 60 s")
        time.sleep(2)  # the first activation and the first paint
        screen = os.path.join(out, "screen.png")
        shot = subprocess.run([harness, "screenshot", screen], env=env, capture_output=True,
                              text=True, timeout=60)
        if shot.returncode != 0:
            failures.append("screenshot failed: " + shot.stderr.strip())
        else:
            colours = set()
            for row in read_png(screen)[::8]:
                colours.update(row[::8])
            if len(colours) < 8:
                failures.append("the screenshot shows %d colours" % len(colours))
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            output, _ = program.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            program.kill()
            output, _ = program.communicate()
            failures.append("SIGTERM did not end the program")
    if program.returncode != 0:
        failures.append("exit code %r; output:\n%s" % (program.returncode, output))
    log = os.path.join(home, ".local", "share", "Tesk", "Albarix.log")
    if not os.path.exists(log) or "Log session start" not in open(log, encoding="utf-8",
                                                                   errors="replace").read():
        failures.append("no session start in " + log)
    hive = os.path.join(home, ".config", "Corvantis", "registry-user.reg")
    text = open(hive, encoding="utf-8").read() if os.path.exists(hive) else ""
    for wanted in ("[Software\\Corvantis\\Albarix\\AlbarixData]",
                   '"Type"="WindowsEditorOption"', '"InfologWindowX"=', '"ProjectWindow"='):
        if wanted not in text:
            failures.append("the settings store lacks %s" % wanted)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


def main():
    if sys.argv[1] == INNER:
        return inside(*sys.argv[2:6])
    albarix, harness, album, out = sys.argv[1:5]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "/usr/bin/python3",
                          os.path.abspath(__file__), INNER, albarix, harness, album, out],
                         timeout=600)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
