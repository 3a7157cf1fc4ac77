#!/usr/bin/env python3
"""render-album from outside: draws the first album of the projects in DATA and probes pixels.

Usage: check_harness_album.py HARNESS DATA OUT [--panel]
five.zarn: an album of five pictures whose files are not there, on a panel 300 x 400. The grid
has cells of 64 x 96 with 32 between them: three columns, the first cell's centre 48 from the
left and 64 from the top, one pitch (96 across, 128 down) to the next. A picture that cannot be
loaded shows the invalid picture in the square of the cell's smaller side, so each frame (1
pixel, the light button-face grey) is 66 x 66 around the centre. A cell template lifts what it
draws by 10 pixels from its second drawing on: only the first cell stands at its centre, the
others 10 pixels higher; the printed rectangles are the cells' own, without the lift.
Everything else stays the cleared black.
empty.zarn holds no album and must fail with one line naming it and no picture.

With --panel the album goes through the thumbnail grid's scroll panel in a window on an X
server without a screen (xvfb-run), over a dark blue background picture with the album's name
("Holiday") as black message text in the bottom-left corner. The panel's own picture and a
screenshot of the display (panel-screen.png, kept) are probed alike: frames where the cells
are, the background between and inside them, the text's dark pixels at the bottom-left and
none elsewhere. Panels paint more than once, so every cell may stand lifted: the probes keep to
the frames' sides at a height both positions share.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_harness_render import read_png  # noqa: E402

FRAME = (240, 240, 240)  # the button face of the desktop colours
BLACK = (0, 0, 0)


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


BACKGROUND = (0, 0, 0x60)


def probe_panel(rows, ox, oy, what):
    """Failures of the grid drawn by the panel with its corner at (ox, oy) of rows."""
    failures = []

    def at(x, y):
        return rows[oy + y][ox + x]

    for k in range(5):
        cx, cy = 48 + 96 * (k % 3), 64 + 128 * (k // 3)
        y = cy - 5
        probes = [((cx - 33, y), FRAME), ((cx + 32, y), FRAME), ((cx - 36, y), BACKGROUND),
                  ((cx + 35, y), BACKGROUND), ((cx, y), BACKGROUND), ((cx - 29, y), BACKGROUND)]
        for (x, y2), colour in probes:
            if not near(at(x, y2), colour):
                failures.append("%s: cell %d: pixel (%d, %d) is %r, not %r"
                                % (what, k, x, y2, at(x, y2), colour))
    for x, y in [(240 - 33, 187), (48 - 33, 315), (150, 300), (290, 10)]:
        if not near(at(x, y), BACKGROUND):
            failures.append("%s: pixel (%d, %d) is %r where no picture is" % (what, x, y, at(x, y)))
    dark = lambda x0, y0, w, h: sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                                    if max(at(x, y)[:3]) < 40)
    if dark(0, 360, 120, 40) < 20:
        failures.append("%s: no message text at the bottom-left corner" % what)
    if dark(0, 0, 300, 340) or dark(0, 399, 300, 1) or dark(0, 0, 1, 400):
        failures.append("%s: dark pixels away from the message text" % what)
    return failures


def check_panel(harness, data, out):
    png = os.path.join(out, "panel.png")
    shot = os.path.join(out, "panel-screen.png")
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(out, "cache"), QT_QPA_PLATFORM="xcb")
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 640x480x24", harness, "render-album",
                          os.path.join(data, "five.zarn"), png, "300", "400", "--panel",
                          "--screenshot", shot], capture_output=True, text=True, timeout=120,
                         env=env)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    lines = run.stdout.split("\n")
    failures = []
    for k in range(5):
        cx, cy = 48 + 96 * (k % 3), 64 + 128 * (k // 3)
        want = "%d %s.jpg %d %d %d %d" % (k, "abcde"[k], cx - 33, cy - 33, cx + 33, cy + 33)
        if want not in lines:
            failures.append("cell %d: printed rectangle is not %r" % (k, want))
    corner = [l.split() for l in lines if l.startswith("panel at ")]
    if len(corner) != 1:
        print("no panel corner printed:", run.stdout)
        return 1
    ox, oy = int(corner[0][2]), int(corner[0][3])
    rows = read_png(png)
    if len(rows) != 400 or len(rows[0]) != 300:
        failures.append("panel picture is %d x %d" % (len(rows[0]), len(rows)))
    else:
        failures += probe_panel(rows, 0, 0, "panel")
    screen = read_png(shot)
    if len(screen) != 480 or len(screen[0]) != 640:
        failures.append("screenshot is %d x %d" % (len(screen[0]), len(screen)))
    else:
        failures += probe_panel(screen, ox, oy, "screenshot")
    for f in failures:
        print(f)
    return 1 if failures else 0


def main():
    harness, data, out = sys.argv[1], sys.argv[2], sys.argv[3]
    if sys.argv[4:] == ["--panel"]:
        os.makedirs(out, exist_ok=True)
        return check_panel(harness, data, out)
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(out, "cache"))
    failures = []
    png = os.path.join(out, "five.png")
    run = subprocess.run([harness, "render-album", os.path.join(data, "five.zarn"), png,
                          "300", "400"], capture_output=True, text=True, timeout=120, env=env)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    rows = read_png(png)
    assert len(rows) == 400 and len(rows[0]) == 300, (len(rows), len(rows[0]))
    lines = run.stdout.split("\n")
    names = "abcde"
    for k in range(5):
        cx, cy = 48 + 96 * (k % 3), 64 + 128 * (k // 3)
        want = "%d %s.jpg %d %d %d %d" % (k, names[k], cx - 33, cy - 33, cx + 33, cy + 33)
        if want not in lines:
            failures.append("cell %d: printed rectangle is not %r" % (k, want))
        top = cy - (0 if k == 0 else 10)
        # The frame on all four sides, black just outside it and inside it.
        probes = [((cx - 33, top), FRAME), ((cx + 32, top), FRAME), ((cx, top - 33), FRAME),
                  ((cx, top + 32), FRAME), ((cx - 36, top), BLACK), ((cx + 35, top), BLACK),
                  ((cx, top - 36), BLACK), ((cx, top + 35), BLACK), ((cx - 29, top), BLACK)]
        for (x, y), colour in probes:
            if not near(rows[y][x], colour):
                failures.append("cell %d: pixel (%d, %d) is %r, not %r"
                                % (k, x, y, rows[y][x], colour))
    # No cell where a sixth picture would stand, nor on a third row.
    for x, y in [(240 - 33, 182), (240 - 33, 192), (48 - 33, 310), (48 - 33, 320)]:
        if not near(rows[y][x], BLACK):
            failures.append("pixel (%d, %d) is %r where no picture is" % (x, y, rows[y][x]))

    missing = os.path.join(out, "empty.png")
    if os.path.exists(missing):
        os.remove(missing)
    run = subprocess.run([harness, "render-album", os.path.join(data, "empty.zarn"), missing,
                          "300", "400"], capture_output=True, text=True, timeout=120, env=env)
    ours = [l for l in run.stderr.split("\n") if l.startswith("albarix-harness render-album:")]
    if run.returncode != 1 or len(ours) != 1 or "empty.zarn" not in ours[0] \
            or os.path.exists(missing):
        failures.append("a project without an album: exit %d, stderr %r"
                        % (run.returncode, run.stderr))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
