"""Publishes projects through `albarix-harness publish` to real peers on 127.0.0.1: a pyftpdlib
server (tests/albums/ftp_server.py) and a logging http.server standing in for the album hosting
service (tests/albums/hosting_test_server.py). Checks, from outside: the run's log lines in
order; the published address of each kind of target, where a local album's page is found;
nothing sent again by a second run when nothing changed; a failing first target that is sent
again on the next run while the second target reports its address; the main menu sent only on
the first publication of a hosting or AutoMenu target, never into a local folder; hosting always
passive; the hosting notices only after a successful hosting target, the publication notice
only with SendEmail; a dead hosting site replaced by the fallback host within the time limit;
a preview writing below the preview folder with neither success nor error.

  check_harness_publish_project.py HARNESS SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HARNESS, SOURCE = sys.argv[1], sys.argv[2]
PY = "/usr/bin/python3"
FTP_SERVER = os.path.join(SOURCE, "tests", "albums", "ftp_server.py")
HOSTING_SERVER = os.path.join(SOURCE, "tests", "albums", "hosting_test_server.py")
MENU_FILES = sorted(
    os.path.relpath(os.path.join(d, f), os.path.join(SOURCE, "data", "MainMenu"))
    for d, _, files in os.walk(os.path.join(SOURCE, "data", "MainMenu")) for f in files)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


def esc(text):
    return (text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            .replace(">", "&gt;"))


def field(name, value):
    if isinstance(value, bool):
        value = "TRUE" if value else "FALSE"
    return '<%s Value="%s"/>' % (name, esc(str(value)))


def album_xml(name, folder, pictures=()):
    children = "".join("<PhotoAlbum>%s%s</PhotoAlbum>" % (field("Name", "PhotoAlbum"),
                                                         field("FileName", p)) for p in pictures)
    return "<Album>%s%s%s%s</Album>" % (
        field("Name", name), field("FolderName", folder), field("FileName", "index.html"),
        "<Children>%s</Children>" % children if children else "")


def target_xml(t):
    """A publish target; a key left out of `t` is left out of the file (the new target's
    default then holds, the hosting FTP host for "Host")."""
    parts = [field("Name", t.get("name", "Server"))]
    for key in ("Host", "Port", "User", "Passwd", "Folder", "ServerType", "ServerName", "WebUrl",
                "AutoMenu", "PassiveMode"):
        if key in t:
            parts.append(field(key, t[key]))
    children = "".join(album_xml(*a) for a in t.get("albums", []))
    if children:
        parts.append("<Children><Group>%s<Children>%s</Children></Group></Children>"
                     % (field("Name", "Group"), children))
    return "<Server>%s</Server>" % "".join(parts)


def write_project(path, targets):
    body = "".join(target_xml(t) for t in targets)
    text = ('\ufeff<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<TKivo_Project>'
            + field("Name", "Check") + "<Root>" + field("Name", "Root") + "<Children>" + body
            + "</Children></Root></TKivo_Project>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class Peer:
    """A server script started on a free port; its event log is read by the checks."""

    def __init__(self, args, log):
        self.log = log
        open(log, "w").close()
        self.proc = subprocess.Popen([PY] + args, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.port = int(self.proc.stdout.readline().split()[-1])

    def events(self):
        with open(self.log, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def clear(self):
        open(self.log, "w").close()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class Run:
    def __init__(self, result, seconds):
        self.code = result.returncode
        self.seconds = seconds
        self.lines = result.stdout.splitlines()
        self.stderr = result.stderr

    def values(self, key):
        return [l[len(key) + 2:] for l in self.lines if l.startswith(key + ": ")]

    def run_lines(self, n):
        """The lines of run n (1-based), between "run n" and "run n: ..."."""
        start = self.lines.index("run %d" % n)
        end = next(i for i in range(start, len(self.lines)) if self.lines[i].startswith("run %d:" % n))
        return self.lines[start + 1:end]


work = tempfile.mkdtemp(prefix="albarix_publish_")
ftp_root = os.path.join(work, "ftp")
os.makedirs(ftp_root)
hosting = Peer([HOSTING_SERVER, os.path.join(work, "hosting.log")], os.path.join(work, "hosting.log"))
ftp = Peer([FTP_SERVER, ftp_root, os.path.join(work, "ftp.log"), "--user", "Ann", "--password", "pw"],
           os.path.join(work, "ftp.log"))
HOSTING_URL = "http://127.0.0.1:%d/ok" % hosting.port
ALBUM_SITE = "http://albums.test/"

base_env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                ALBARIX_REGISTRY_USER=os.path.join(work, "registry-user.reg"),
                ALBARIX_HOSTING_WEB_URL=HOSTING_URL, ALBARIX_HOSTING_ALBUM_URL=ALBUM_SITE,
                ALBARIX_HOSTING_FALLBACK_FTP_HOST="127.0.0.1")


def publish(project, *options, env=None):
    started = time.monotonic()
    r = subprocess.run([HARNESS, "publish", project, *options], capture_output=True, text=True,
                       env=env or base_env, timeout=240)
    return Run(r, time.monotonic() - started)


def reset_peers():
    hosting.clear()
    ftp.clear()
    shutil.rmtree(ftp_root, ignore_errors=True)
    os.makedirs(ftp_root)


def stored(events):
    return sorted(e[len("stored "):] for e in events if e.startswith("stored "))


def ftp_target(**kw):
    t = {"Host": "127.0.0.1", "Port": ftp.port, "User": "Ann", "Passwd": "pw", "Folder": "site",
         "ServerType": 0, "WebUrl": "http://www.example.test/site", "AutoMenu": True}
    t.update(kw)
    return t


def local_target(folder, **kw):
    t = {"ServerType": -1, "Folder": folder, "albums": [("Summer node", "Summer")]}
    t.update(kw)
    return t


try:
    # ---- the address of each kind of target, the log lines and the notices ----------------
    cases = [
        ("hosting", ftp_target(ServerType=1, Folder="", PassiveMode=False), ALBUM_SITE + "ann/", True),
        ("FTP", ftp_target(), "http://www.example.test/site", False),
        ("local", local_target(os.path.join(work, "local")),
         os.path.join(work, "local", "Summer", "index.html"), False),
    ]
    for what, target, address, notices in cases:
        reset_peers()
        r = publish(write_project(os.path.join(work, what + ".zarn"), [target]))
        check(r.code == 0, "%s: exit %d: %s %s" % (what, r.code, r.lines[-5:], r.stderr))
        check(r.values("address") == [address], "%s: address %s" % (what, r.values("address")))
        check(not r.values("error"), "%s: errors %s" % (what, r.values("error")))
        logs = r.values("log")
        order = ["don't forget to unlock your firewall for this program",
                 "----- Publication start -----", "photo album successfully uploaded.",
                 "----- Publication end -----"]
        positions = [logs.index(l) if l in logs else -1 for l in order]
        check(-1 not in positions and positions == sorted(positions),
              "%s: log lines out of order: %s" % (what, logs))
        check(r.values("progress")[-1:] == ["100%"], "%s: progress %s" % (what, r.values("progress")))
        requests = [p for p in hosting.events() if "updatemod" in p or "pubnotice" in p]
        expected = ["/ok/en/software/updatemod.php?login=ann",
                    "/ok/en/pubnotice.php?user=ann"] if notices else []
        check(requests == expected, "%s: notices %s" % (what, requests))
        events = ftp.events()
        if what == "hosting":
            transfers = [e for e in events if e in ("passive", "active")]
            check(transfers and set(transfers) == {"passive"},
                  "hosting: transfers not all passive: %s" % transfers)
        if what == "local":
            check(not events, "local: the FTP server was reached: %s" % events)
            menu_in_local = [f for f in MENU_FILES
                             if os.path.exists(os.path.join(work, "local", f))]
            check(not menu_in_local, "local: main menu written into a local folder")

    # ---- a local album: the page at the reported address; nothing sent again unchanged -----
    picture = os.path.join(work, "beach.jpg")
    shutil.copy(os.path.join(SOURCE, "tests", "Imagery", "data", "camera-intel.jpg"), picture)
    site = os.path.join(work, "album-site")
    r = publish(write_project(os.path.join(work, "album.zarn"),
                              [local_target(site, albums=[("Beach node", "Beach", [picture])])]),
                "--runs", "2")
    page = os.path.join(site, "Beach", "index.html")
    check(r.code == 0 and r.values("address") == [page, page],
          "local album: exit %d, addresses %s" % (r.code, r.values("address")))
    check(os.path.isfile(page), "local album: no page at the reported address")
    check(os.path.isfile(os.path.join(site, "Beach", "images", "beach.jpg")),
          "local album: the picture was not published")
    exported = [l for l in r.run_lines(1) if l.startswith("log: File exported")]
    check(exported, "local album: the first run exported nothing")
    again = [l for l in r.run_lines(2) if l.startswith("log: File exported")]
    check(not again, "local album: the second run sent %s" % again)

    # ---- the main menu: only the first publication of a hosting or AutoMenu target ----------
    for what, target, menu in (("hosting", ftp_target(ServerType=1, Folder=""), True),
                               ("FTP with AutoMenu", ftp_target(), True),
                               ("FTP without AutoMenu", ftp_target(AutoMenu=False), False)):
        reset_peers()
        r = publish(write_project(os.path.join(work, "menu.zarn"), [target]), "--runs", "2")
        check(r.code == 0, "%s menu: exit %d %s" % (what, r.code, r.values("error")))
        prefix = "" if target["Folder"] == "" else target["Folder"] + "/"
        expected = [prefix + f for f in MENU_FILES] if menu else []
        check(stored(ftp.events()) == sorted(expected),
              "%s: stored %s, expected %s" % (what, stored(ftp.events()), expected))
        second = r.run_lines(2)
        check(not [l for l in second if l.startswith("log: File exported")],
              "%s: the second run sent %s" % (what, second))

    # ---- two targets, the first failing ------------------------------------------------------
    reset_peers()
    ftp.stop()
    ftp = Peer([FTP_SERVER, ftp_root, os.path.join(work, "ftp.log"), "--user", "Ann", "--password",
                "pw", "--refuse-code", "451", "--refuse-times", "11"], os.path.join(work, "ftp.log"))
    local = os.path.join(work, "second")
    r = publish(write_project(os.path.join(work, "two.zarn"),
                              [ftp_target(), local_target(local)]), "--runs", "2")
    check(r.code == 0, "two targets: exit %d" % r.code)
    first, second = r.run_lines(1), r.run_lines(2)
    address = os.path.join(local, "Summer", "index.html")
    check("address: " + address in first, "two targets: run 1 reported %s" % first)
    check(any(l.startswith("error: ") and "(code 451)" in l for l in first),
          "two targets: run 1 reported no error with its code")
    check("address: " + address in second, "two targets: run 2 address")
    check(stored(ftp.events()) == ["site/" + f for f in MENU_FILES],
          "two targets: the failed target was not sent again: %s" % ftp.events())
    check(not [l for l in second if l.startswith("error: ")], "two targets: run 2 errors")

    # ---- the publication notice follows the stored publish option ----------------------------
    reset_peers()
    hive = base_env["ALBARIX_REGISTRY_USER"]
    r = subprocess.run([HARNESS, "options", "save-defaults"], env=base_env, capture_output=True)
    check(r.returncode == 0, "options save-defaults failed")
    text = open(hive, encoding="utf-8").read()
    check('"SendEmail"=dword:00000001' in text, "no SendEmail value in the stored options")
    with open(hive, "w", encoding="utf-8") as f:
        f.write(text.replace('"SendEmail"=dword:00000001', '"SendEmail"=dword:00000000'))
    r = publish(write_project(os.path.join(work, "quiet.zarn"),
                              [ftp_target(ServerType=1, Folder="")]))
    requests = [p for p in hosting.events() if "updatemod" in p or "pubnotice" in p]
    check(r.code == 0 and requests == ["/ok/en/software/updatemod.php?login=ann"],
          "without SendEmail: %s" % requests)
    # A hosting target followed by another: the last target is not on the service, no notice.
    reset_peers()
    r = publish(write_project(os.path.join(work, "notlast.zarn"),
                              [ftp_target(ServerType=1, Folder=""),
                               local_target(os.path.join(work, "after"))]))
    requests = [p for p in hosting.events() if "updatemod" in p or "pubnotice" in p]
    check(r.code == 0 and not requests, "hosting target not last: notices %s" % requests)
    # A failed hosting target sends no notice at all.
    reset_peers()
    r = publish(write_project(os.path.join(work, "failed.zarn"),
                              [ftp_target(ServerType=1, Passwd="wrong", Folder="")]))
    requests = [p for p in hosting.events() if "updatemod" in p or "pubnotice" in p]
    check(r.code == 1 and not requests and not r.values("address"),
          "failed hosting target: exit %d, notices %s" % (r.code, requests))
    check(any(l.startswith("error: ") and l.endswith("(code -1)") for l in r.lines),
          "failed hosting target: no connection error with code -1")
    os.remove(hive)

    # ---- runs that fail half-way, an edit, a clean run: it sends exactly what was left ------
    # One worker, so that the uploads go in queue order; the server refuses the third picture
    # through the first two runs (11 attempts each) and takes it in the third.
    reset_peers()
    ftp.stop()
    ftp = Peer([FTP_SERVER, ftp_root, os.path.join(work, "ftp.log"), "--user", "Ann", "--password",
                "pw", "--refuse-code", "550", "--refuse-times", "22",
                "--refuse-match", "site/Beach/images/p3.jpg"], os.path.join(work, "ftp.log"))
    r = subprocess.run([HARNESS, "options", "save-defaults"], env=base_env, capture_output=True)
    hive = base_env["ALBARIX_REGISTRY_USER"]
    text = open(hive, encoding="utf-8").read()
    check('"Connections"=dword:00000004' in text, "no Connections value in the stored options")
    with open(hive, "w", encoding="utf-8") as f:
        f.write(text.replace('"Connections"=dword:00000004', '"Connections"=dword:00000001'))
    pictures = []
    for n in range(1, 5):
        pictures.append(os.path.join(work, "p%d.jpg" % n))
        shutil.copy(os.path.join(SOURCE, "tests", "Imagery", "data", "camera-intel.jpg"),
                    pictures[-1])
    r = publish(write_project(os.path.join(work, "resume.zarn"),
                              [ftp_target(albums=[("Beach node", "Beach", pictures)])]),
                "--runs", "3", "--set", "3", "Beach node", "Title", "Edited beach")
    os.remove(hive)

    def exported(n):
        return {l[len("log: File exported: "):] for l in r.run_lines(n)
                if l.startswith("log: File exported: ")}

    def outputs(*names):
        return {"site/Beach/%s/%s.jpg" % (f, p) for p in names
                for f in ("images", "thumbs", "piclens_thumbs")}

    album_files = {f for f in exported(1) if f.startswith("site/Beach/")} - outputs(
        "p1", "p2", "p3", "p4")
    ends = [l for l in r.lines if l.startswith("run ") and ":" in l]
    check(ends == ["run 1: failed", "run 2: failed", "run 3: succeeded"], "resume: %s" % ends)
    check(r.code == 0 and "site/Beach/gallery.xml" in album_files,
          "resume: exit %d, first run sent %s" % (r.code, sorted(exported(1))))
    check(any(l.startswith("error: ") and "(code 550)" in l for l in r.run_lines(1)),
          "resume: run 1 reported no refusal")
    # The second run tries only what the first left unsent.
    check(exported(2) <= outputs("p3", "p4"), "resume: run 2 sent %s" % sorted(exported(2)))
    # The third sends the edited album's files and the pictures still missing, nothing more.
    expected = album_files | outputs("p3", "p4")
    check(exported(3) == expected, "resume: run 3 sent %s, expected %s"
          % (sorted(exported(3) - expected), sorted(expected - exported(3))))
    with open(os.path.join(ftp_root, "site", "Beach", "gallery.xml"), encoding="utf-8-sig") as f:
        check('title="Edited beach"' in f.read(), "resume: the edit is not on the server")
    for name in outputs("p1", "p2", "p3", "p4"):
        check(os.path.isfile(os.path.join(ftp_root, name)), "resume: %s missing" % name)

    # ---- a local target on a read-only file system: the folder and the cause ------------------
    # A read-only mount of its own for the harness, where the system allows one (else skipped).
    readonly = os.path.join(work, "readonly")
    os.makedirs(readonly)
    project = write_project(os.path.join(work, "readonly.zarn"), [local_target(
        os.path.join(readonly, "site"), albums=[("Beach node", "Beach", [picture])])])
    r = Run(subprocess.run(
        ["unshare", "-m", "sh", "-c", 'mount -t tmpfs -o ro none "$1" && exec "$2" publish "$3"',
         "sh", readonly, HARNESS, project],
        capture_output=True, text=True, env=base_env, timeout=120), 0)
    if not r.lines:
        print("read-only file system not checked: no mount namespace here (%s)" % r.stderr.strip())
    else:
        cause = "Can't create folder : %s: the folder cannot be created (Read-only file system)" \
            % os.path.join(readonly, "site")
        check(r.values("error") == [cause + " (code 0)"], "read-only: errors %s" % r.values("error"))
        check(r.code == 1 and not r.values("address"), "read-only: exit %d" % r.code)
        check("100%" not in r.values("progress"), "read-only: progress %s" % r.values("progress"))

    # ---- a dead hosting site: the fallback host, within the time limit -----------------------
    reset_peers()
    ftp.stop()
    ftp = Peer([FTP_SERVER, ftp_root, os.path.join(work, "ftp.log"), "--user", "Ann", "--password",
                "pw"], os.path.join(work, "ftp.log"))
    silent = dict(base_env, ALBARIX_HOSTING_WEB_URL="http://127.0.0.1:%d/silent" % hosting.port)
    target = ftp_target(ServerType=1, Folder="")
    del target["Host"]  # a new target's host: the hosting FTP host
    r = publish(write_project(os.path.join(work, "dead.zarn"), [target]), env=silent)
    check(r.values("hosting ftp host") == ["127.0.0.1"],
          "dead site: hosting host %s" % r.values("hosting ftp host"))
    check(r.code == 0 and stored(ftp.events()), "dead site: nothing published through the fallback")
    # Two start-up requests of at most five seconds each, two notices likewise, and the upload.
    check(r.seconds < 30, "dead site: took %.1f s" % r.seconds)

    # ---- a preview writes below the preview folder, with neither success nor error -----------
    reset_peers()
    preview_root = os.path.join(base_env["XDG_DATA_HOME"], "AlbarixTmp")
    r = publish(write_project(os.path.join(work, "preview.zarn"),
                              [ftp_target(ServerType=1, Folder="",
                                          albums=[("Beach node", "Beach", [picture])])]),
                "--preview")
    check(r.code == 0, "preview: exit %d %s" % (r.code, r.lines[-5:]))
    check(r.values("address") == [preview_root], "preview: address %s" % r.values("address"))
    check(not r.values("error"), "preview: errors")
    check("log: photo album successfully uploaded." not in r.lines, "preview: success logged")
    check(not ftp.events(), "preview: the FTP server was reached")
    check(os.path.isfile(os.path.join(preview_root, "test", "index.html")),
          "preview: the album's page is not below the preview folder")
    check(not os.path.exists(os.path.join(preview_root, "test", "preview.jpg")),
          "preview: a preview picture was written")
    check(not [p for p in hosting.events() if "updatemod" in p or "pubnotice" in p],
          "preview: notices sent")
finally:
    hosting.stop()
    ftp.stop()
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
