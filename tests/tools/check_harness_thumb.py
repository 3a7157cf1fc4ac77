"""Builds a picture's cached thumbnail with `albarix-harness thumb`, then asks again: the first run
builds the cache file under $XDG_CACHE_HOME, the second reads it. The cache file is a JPEG that
djpeg (not our decoder) reads at the printed size. A picture named through ".." gets no cache
file, and a damaged cache file is rebuilt.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HARNESS, DATA = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


work = tempfile.mkdtemp()
env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"),
           XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
           ALBARIX_REGISTRY_USER=os.path.join(work, "registry-user.reg"))


def thumb(path):
    r = subprocess.run([HARNESS, "thumb", path], capture_output=True, text=True, timeout=60,
                       env=env)
    return r.returncode, dict(l.split(": ", 1) for l in r.stdout.splitlines() if ": " in l)


def djpeg_size(path):
    r = subprocess.run(["djpeg", "-pnm", path], capture_output=True, timeout=60)
    if r.returncode != 0:
        return None
    w, h = r.stdout.split(b"\n")[1].split()
    return f"{int(w)} x {int(h)}"


try:
    picture = os.path.join(work, "album", "camera.jpg")
    os.makedirs(os.path.dirname(picture))
    shutil.copy(os.path.join(DATA, "camera-intel.jpg"), picture)

    code, first = thumb(picture)
    cache_file = first.get("cache file", "")
    check(code == 0 and first.get("result") == "LOAD_SUCCESS", f"first run: {first}")
    check(first.get("from") == "picture", f"first run did not build: {first}")
    check(first.get("size") == "512 x 512", f"thumbnail size: {first}")
    check(cache_file == os.path.join(work, "cache", "Tesk", "ThumbsCache")
          + picture + ".JPG", f"cache file name: {cache_file}")
    check(os.path.isfile(cache_file) and djpeg_size(cache_file) == "512 x 512",
          f"cache file is not a 512 x 512 JPEG: {cache_file}")

    code, second = thumb(picture)
    check(code == 0 and second.get("from") == "cache", f"second run did not read: {second}")
    check(second.get("size") == first.get("size"), f"second run size: {second}")

    with open(cache_file, "wb") as f:
        f.write(b"\xff\xd8\xff damaged")
    code, third = thumb(picture)
    check(code == 0 and third.get("size") == "512 x 512", f"damaged cache file: {third}")
    check(djpeg_size(cache_file) == "512 x 512", "damaged cache file was not rebuilt")

    dotted = os.path.join(work, "album", "..", "album", "camera.jpg")
    code, fourth = thumb(dotted)
    check(code == 0 and fourth.get("cache file") == "(none)", f"dotted path: {fourth}")
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
