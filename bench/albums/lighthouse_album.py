#!/usr/bin/python3
"""Scores a published photo album with Lighthouse: performance, accessibility and best
practices of its index page, served by a loopback http.server and opened in Debian's chromium.
The goal is at least 95 in each; the exit status is 1 when a score falls short.

    bench/albums/lighthouse_album.py [--album FOLDER] [--pictures N] [--out DIR]

Without --album, an album of N pictures (default 24, made with GraphicsMagick) is published
from data/ in the form the program writes. Lighthouse 12.2.3 comes from npm: the script installs
it once into OUT/lighthouse (needs network and Debian's nodejs and npm, which
`scripts/install-deps --lighthouse` installs) unless LIGHTHOUSE names a lighthouse command. The
mobile form factor (Lighthouse's default, with its simulated slow network and CPU) and the
desktop one are both scored. Not part of the test suite.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(top, "tests", "tools"))
import album_fixture  # noqa: E402
from check_album_browser import Server  # noqa: E402

LIGHTHOUSE_VERSION = "12.2.3"
CATEGORIES = ["performance", "accessibility", "best-practices"]
GOAL = 95
COLOURS = ["#2060c0", "#c04020", "#20a040", "#808020", "#6040a0", "#208080"]
SIZES = [(2400, 1800), (1800, 2400), (2400, 1350), (2000, 2000)]


def lighthouse_command(out):
    if os.environ.get("LIGHTHOUSE"):
        return [os.environ["LIGHTHOUSE"]]
    prefix = os.path.join(out, "lighthouse")
    cli = os.path.join(prefix, "node_modules", ".bin", "lighthouse")
    if not os.path.exists(cli):
        if shutil.which("npm") is None:
            sys.exit("npm is missing: scripts/install-deps --lighthouse installs nodejs and npm")
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", prefix,
                        "lighthouse@" + LIGHTHOUSE_VERSION], check=True)
    return [cli]


def bench_album(out, count):
    album = os.path.join(out, "album")
    shutil.rmtree(album, ignore_errors=True)
    pictures = [{
        "file": "Picture %02d.jpg" % (i + 1),
        "caption": "Picture %d of the bench album" % (i + 1),
        "size": SIZES[i % len(SIZES)],
        "colour": COLOURS[i % len(COLOURS)],
    } for i in range(count)]
    album_fixture.make_album(os.path.join(top, "data"), album, os.path.join(out, "work"),
                             "Bench album", pictures, comments="Pictures made for the benchmark.")
    return album


def score(cmd, url, preset, out):
    report = os.path.join(out, "lighthouse-%s.json" % preset)
    args = cmd + [url, "--quiet", "--output=json", "--output-path=" + report,
                  "--only-categories=" + ",".join(CATEGORIES),
                  "--chrome-flags=--headless --no-sandbox --disable-gpu"]
    if preset == "desktop":
        args.append("--preset=desktop")
    env = dict(os.environ)
    env.setdefault("CHROME_PATH", shutil.which("chromium") or "chromium")
    subprocess.run(args, check=True, env=env)
    with open(report) as f:
        result = json.load(f)
    scores = {c: round(100 * (result["categories"][c]["score"] or 0)) for c in CATEGORIES}
    # What held a category back, so that a low score can be acted upon.
    misses = []
    for c in CATEGORIES:
        for ref in result["categories"][c]["auditRefs"]:
            audit = result["audits"][ref["id"]]
            if ref["weight"] > 0 and audit.get("score") is not None and audit["score"] < 0.9:
                misses.append("%s: %s (%s)" % (c, audit["title"], audit.get("displayValue", "")))
    metrics = {m: result["audits"][m].get("displayValue", "")
               for m in ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                         "cumulative-layout-shift", "speed-index")}
    return scores, metrics, misses


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--album", help="a published album folder (default: one made here)")
    ap.add_argument("--pictures", type=int, default=24)
    ap.add_argument("--out", default=os.path.join(top, "build-bench", "albums"))
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    cmd = lighthouse_command(out)
    album = os.path.abspath(args.album) if args.album else bench_album(out, args.pictures)
    short = False
    with Server(album) as base:
        for preset in ("mobile", "desktop"):
            scores, metrics, misses = score(cmd, base + "index.html", preset, out)
            print("%-8s %s" % (preset, "  ".join("%s %d" % (c, s) for c, s in scores.items())))
            print("         %s" % "  ".join("%s %s" % (m, v) for m, v in metrics.items()))
            for m in misses:
                print("         below 90: " + m)
            short = short or any(s < GOAL for s in scores.values())
    print("goal: at least %d in each category: %s" % (GOAL, "missed" if short else "met"))
    return 1 if short else 0


if __name__ == "__main__":
    sys.exit(main())
