#!/usr/bin/env python3
"""render-album from outside: draws the first album of the projects in DATA and probes pixels.

Usage: check_harness_album.py HARNESS DATA OUT
five.zarn: an album of five pictures whose files are not there, on a panel 300 x 400. The grid
has cells of 64 x 96 with 32 between them: three columns, the first cell's centre 48 from the
left and 64 from the top, one pitch (96 across, 128 down) to the next. A picture that cannot be
loaded shows the invalid picture in the square of the cell's smaller side, so each frame (1
pixel, the light button-face grey) is 66 x 66 around the centre. A cell template lifts what it
draws by 10 pixels from its second drawing on: only the first cell stands at its centre, the
others 10 pixels higher; the printed rectangles are the cells' own, without the lift.
Everything else stays the cleared black.
empty.zarn holds no album and must fail with one line naming it and no picture.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_harness_render import read_png  # noqa: E402

FRAME = (246, 245, 244)
BLACK = (0, 0, 0)


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


def main():
    harness, data, out = sys.argv[1], sys.argv[2], sys.argv[3]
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
