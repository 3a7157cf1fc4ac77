#!/usr/bin/python3
"""Scores the published page of every album kind with Lighthouse: performance, accessibility
and best practices of the photo album, photo story, image wall, Media RSS and video pages,
beside a plain static page (a heading, a paragraph and one of the same pictures) as the control,
all served by one loopback http.server and opened in Debian's chromium.

    bench/albums/lighthouse_album.py [--harness PATH] [--pictures N] [--runs N] [--desktop]
                                     [--out DIR]

The albums are published by the program itself (`albarix-harness publish`, built with the
tests) from pictures made here with GraphicsMagick and a clip made with ffmpeg, with the
templates' own settings. Every page is scored --runs times (default 5), the pages taking turns
so that the machine's load falls on all of them alike, and the median of each category is
printed. Beside it stands the page's main-thread work after its first paint, taken from a
chromium trace: CPU time, which a busy machine sways far less than the elapsed time Lighthouse
weighs. The goal: every album page at least 95 in each category where the control page reaches
95 or more in the same run; the exit status is 1 when a page falls short. For a page that falls
short the audits that held it back and its main thread's time by kind are printed.

Lighthouse 12.2.3 comes from npm: the script installs it once into OUT/lighthouse (needs network
and Debian's nodejs and npm, which `scripts/install-deps --lighthouse` installs) unless
LIGHTHOUSE names a lighthouse command. The mobile form factor (Lighthouse's default, with its
simulated slow network and CPU) is scored, with --desktop the desktop one as well. Not part of
the test suite.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(top, "tests", "tools"))
import album_fixture  # noqa: E402
import browser_session  # noqa: E402
import project_fixture as pf  # noqa: E402
from check_album_browser import Server  # noqa: E402

LIGHTHOUSE_VERSION = "12.2.3"
CATEGORIES = ["performance", "accessibility", "best-practices"]
GOAL = 95
COLOURS = ["#2060c0", "#c04020", "#20a040", "#808020", "#6040a0", "#208080"]
SIZES = [(2400, 1800), (1800, 2400), (2400, 1350), (2000, 2000)]
TITLE = "Bench album"
COMMENTS = "Pictures made for the benchmark."
# Page name: the album folder whose index page is scored.
PAGES = [("photo album", "photo"), ("photo story", "story"), ("image wall", "wall"),
         ("Media RSS", "feed"), ("video", "clip"), ("control", "control")]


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


def publish_site(harness, out, count):
    """Every kind published by the program into OUT/site, with the templates' own looks."""
    work = os.path.join(out, "work")
    shutil.rmtree(work, ignore_errors=True)
    site = os.path.join(out, "site")
    shutil.rmtree(site, ignore_errors=True)
    pictures = []
    for i in range(count):
        path = pf.make_picture(os.path.join(work, "pictures", "Picture %02d.jpg" % (i + 1)),
                               SIZES[i % len(SIZES)], COLOURS[i % len(COLOURS)])
        pictures.append(pf.picture(path, Caption="Picture %d of the bench album" % (i + 1),
                                   Comments="What picture %d shows." % (i + 1)))
    clip = pf.make_clip(os.path.join(work, "clip.mp4"), seconds=10, size="640x480")
    texts = {"Title": TITLE, "Comments": COMMENTS, "FileName": "index.html", "FileExt": ".html"}
    # Each album has its template's look, as a new album gets it when its template is chosen.
    look = album_fixture.read_template(os.path.join(top, "data", "Template", "Default"))
    look = dict(texts, TemplatePath="Default", **look)
    albums = [pf.node(kind, dict(look, Name=folder, FolderName=folder), pictures)
              for kind, folder in (("Album", "photo"), ("Slide", "story"), ("ImageWall", "wall"),
                                   ("Piclens", "feed"))]
    albums.append(pf.node("VideoAlbum", dict(texts, Name="clip", FileName=clip, TemplatePath="Cinema")))
    project = pf.write_project(os.path.join(work, "bench.zarn"),
                               {"ServerType": -1, "Folder": site}, albums)
    pf.publish(os.path.abspath(harness), work, project)
    write_control(site)
    return site


def write_control(site):
    """A plain page with what an album page shows first: a heading, a paragraph and a picture."""
    folder = os.path.join(site, "control")
    os.makedirs(folder, exist_ok=True)
    images = os.path.join(site, "photo", "images")
    first = sorted(os.listdir(images))[0]
    shutil.copyfile(os.path.join(images, first), os.path.join(folder, "picture.jpg"))
    width, height = (int(v) for v in subprocess.run(
        ["gm", "identify", "-format", "%w %h", os.path.join(folder, "picture.jpg")],
        capture_output=True, text=True, check=True).stdout.split())
    page = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%s</title>
<link rel="icon" href="data:,">
<style>
body { margin: 0; padding: 1rem; color: #f0f0f0; background: #161616; font: 1rem/1.5 system-ui, sans-serif; }
img { display: block; width: 100%%; max-width: %dpx; height: auto; }
</style>
</head>
<body>
<h1>%s</h1>
<p>%s</p>
<main><img src="picture.jpg" width="%d" height="%d" alt="The first picture of the album"></main>
</body>
</html>
""" % (TITLE, width, TITLE, COMMENTS, width, height)
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)


def score(cmd, url, preset, report):
    args = cmd + [url, "--quiet", "--output=json", "--output-path=" + report,
                  "--only-categories=" + ",".join(CATEGORIES),
                  "--chrome-flags=--headless --no-sandbox --disable-gpu"]
    if preset == "desktop":
        args.append("--preset=desktop")
    env = dict(os.environ)
    env.setdefault("CHROME_PATH", shutil.which("chromium") or "chromium")
    subprocess.run(args, check=True, env=env)
    with open(report) as f:
        return json.load(f)


def scores_of(result):
    return {c: round(100 * (result["categories"][c]["score"] or 0)) for c in CATEGORIES}


def explain(result):
    """What held a page back: the weighted audits below 0.9 and the main thread's time."""
    lines = []
    for c in CATEGORIES:
        for ref in result["categories"][c]["auditRefs"]:
            audit = result["audits"][ref["id"]]
            if ref["weight"] > 0 and audit.get("score") is not None and audit["score"] < 0.9:
                lines.append("below 90: %s: %s (%s)" % (c, audit["title"], audit.get("displayValue", "")))
    metrics = ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
               "cumulative-layout-shift", "speed-index")
    lines.append("  ".join("%s %s" % (m, result["audits"][m].get("displayValue", "")) for m in metrics))
    breakdown = result["audits"].get("mainthread-work-breakdown", {}).get("details", {}).get("items", [])
    lines.append("main thread: " + ", ".join("%s %.0f ms" % (i["groupLabel"], i["duration"])
                                             for i in breakdown))
    boot = result["audits"].get("bootup-time", {}).get("details", {}).get("items", [])
    lines.append("scripts: " + ", ".join("%s %.0f ms" % (os.path.basename(i["url"]) or i["url"], i["total"])
                                         for i in boot))
    return lines


class TracedSession(browser_session.BrowserSession):
    """A browser session that keeps the trace events chromium sends."""

    def note_event(self, message):
        super().note_event(message)
        if message.get("method") == "Tracing.dataCollected":
            self.trace.extend(message["params"]["value"])
        elif message.get("method") == "Tracing.tracingComplete":
            self.traced = True


def main_thread_work(url):
    """The renderer's main-thread time (CPU time, which a busy machine changes far less than
    the elapsed time Lighthouse weighs) in the first three seconds after the first paint of a
    phone-sized window: milliseconds in all and in its longest task, and the number of tasks."""
    with TracedSession("about:blank", window="412,823") as page:
        page.trace, page.traced = [], False
        page.call("Tracing.start", transferMode="ReportEvents",
                  categories="devtools.timeline,disabled-by-default-devtools.timeline,loading")
        page.navigate(url)
        time.sleep(3)
        page.call("Tracing.end")
        # The trace arrives in events after the answer; each call reads those that came.
        while not page.traced:
            page.eval("0")
    paints = [e["ts"] for e in page.trace if e.get("name") == "firstContentfulPaint"]
    # The main thread is the one that lays the page out.
    threads = {}
    for e in page.trace:
        if e.get("name") in ("ParseHTML", "Layout", "UpdateLayoutTree"):
            threads[e["tid"]] = threads.get(e["tid"], 0) + 1
    main = max(threads, key=threads.get)
    tasks = [e["tdur"] / 1000 for e in page.trace
             if e.get("tid") == main and e.get("name") == "RunTask" and "tdur" in e
             and paints and e["ts"] >= paints[0]]
    return sum(tasks), max(tasks or [0]), len(tasks)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--harness", default=os.path.join(top, "build", "tests", "tools", "albarix-harness"))
    ap.add_argument("--pictures", type=int, default=24)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--desktop", action="store_true", help="score the desktop form factor too")
    ap.add_argument("--out", default=os.path.join(top, "build-bench", "albums"))
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    cmd = lighthouse_command(out)
    site = publish_site(args.harness, out, args.pictures)
    short = False
    with Server(site) as base:
        for preset in ["mobile"] + (["desktop"] if args.desktop else []):
            results = {folder: [] for _, folder in PAGES}
            work = {folder: [] for _, folder in PAGES}
            for run in range(args.runs):
                # The pages take turns, each round starting one further on.
                order = PAGES[run % len(PAGES):] + PAGES[:run % len(PAGES)]
                for _, folder in order:
                    report = os.path.join(out, "lighthouse-%s-%s-%d.json" % (preset, folder, run))
                    results[folder].append(score(cmd, base + folder + "/index.html", preset, report))
                    if preset == "mobile":
                        work[folder].append(main_thread_work(base + folder + "/index.html"))
            medians = {folder: {c: statistics.median(scores_of(r)[c] for r in rs) for c in CATEGORIES}
                       for folder, rs in results.items()}
            control = medians["control"]
            print("%s, median of %d runs (load average %.1f on %d processors):"
                  % (preset, args.runs, os.getloadavg()[1], os.cpu_count()))
            for name, folder in PAGES:
                m = medians[folder]
                below = [c for c in CATEGORIES if m[c] < GOAL and control[c] >= GOAL]
                # Lighthouse's own measure of the machine's speed during the runs: lower on a
                # busy machine, whose slow tasks weigh on every page's performance.
                index = statistics.median(r["environment"]["benchmarkIndex"] for r in results[folder])
                print("  %-12s %s  (machine benchmark index %d)%s"
                      % (name, "  ".join("%s %g" % (c, m[c]) for c in CATEGORIES), index,
                         "   BELOW " + ", ".join(below) if below and folder != "control" else ""))
                if work[folder]:
                    print("               main thread after the first paint: %.0f ms CPU, longest task"
                          " %.1f ms, %d tasks" % tuple(statistics.median(w[i] for w in work[folder])
                                                       for i in range(3)))
                if below and folder != "control":
                    short = True
                    # The run nearest the median performance shows where the time went.
                    runs = sorted(results[folder], key=lambda r: scores_of(r)["performance"])
                    for line in explain(runs[len(runs) // 2]):
                        print("               " + line)
    print("goal: every album page at least %d in each category where the control page reaches %d: %s"
          % (GOAL, GOAL, "missed" if short else "met"))
    return 1 if short else 0


if __name__ == "__main__":
    sys.exit(main())
