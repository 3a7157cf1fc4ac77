#!/usr/bin/env python3
"""The program on a virtual X screen, seen from outside.

Usage: check_xvfb_smoke.py ALBARIX HARNESS OUT
A project of one publish target with one album of five pictures and a damaged one (made here
with GraphicsMagick, written again by the harness as the program writes it) is opened by
`albarix PROJECT` with a temporary home. Once xwininfo sees the window, the harness grabs the
screen into OUT/screen.png (kept as the test's output); then SIGTERM ends the program as its Exit
command does. From outside: exit code 0, the log's session start, the window option's values
under "AlbarixData" in the settings store, and in the screenshot the two views of the project:
the thumbnails' colours in the grid (the window's left part), the invalid picture where the
damaged file is, and the tree's entries, dark text on the tree's white ground (the window's
right part).

The pointer then drags a selection rectangle over the grid's empty part; OUT/band.png, grabbed
while the button is held, shows it: a frame in the desktop's active-caption colour around a
translucent fill.

Then a user's walk with the keyboard and mouse (xdotool): the toolbar shows coloured icons; File >
Open opens the saved project again, a name typed into the Parameters panel reaches the file that
File > Save writes, and after another Open the album is still editable (a second edit saved);
Help > About shows the about box and Escape closes it; the Parameters dock closed with its own
button stays closed after a click in the tree (the window option stored at exit says so).

Before that walk, the Parameters panel with the pointer and the keyboard: the pointer comes from
the grid onto the album's template list and rests there, and the template's preview popup is
mapped beside the list (OUT/hover.png shows its black frame round the picture, the list's frame
along its right edge); on the name box the popup goes again. The target's Path box emptied with
Ctrl+A, BackSpace and Tab stays empty when the target is chosen again with the keyboard
(OUT/path.png); Publish then refuses the target without a folder (the refusal's box and the log
say so) and writes nothing into the folder the box showed; File > Save writes the empty path.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from check_harness_render import read_png  # noqa: E402

INNER = "--inside-x"
PICTURE_COLOURS = [(230, 20, 20), (20, 180, 40), (30, 40, 220), (250, 150, 0), (140, 30, 170)]
# The grid's picture for a file it cannot show: a red cross on a pale red ground.
INVALID_GROUND, INVALID_CROSS = (244, 225, 225), (198, 40, 40)
# The rubber band: the active caption colour, its fill half transparent.
BAND = (153, 180, 209)


def window_rect():
    """The main window's (x, y, width, height) on the screen, from xwininfo."""
    info = subprocess.run(["xwininfo", "-name", "Albarix"], capture_output=True, text=True)
    values = {}
    for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                       ("w", "Width"), ("h", "Height")):
        m = re.search(label + r":\s+(-?\d+)", info.stdout)
        if not m:
            return None
        values[key] = int(m.group(1))
    return values["x"], values["y"], values["w"], values["h"]


def grid_colours(rows, x0, x1, y0, y1):
    """How many of the pictures' colours cover at least 400 pixels of the area (every second
    pixel of every second row is looked at)."""
    counts = [0] * len(PICTURE_COLOURS)
    for row in rows[y0:y1:2]:
        for pixel in row[x0:x1:2]:
            for i, colour in enumerate(PICTURE_COLOURS):
                if max(abs(pixel[c] - colour[c]) for c in range(3)) <= 40:
                    counts[i] += 1
                    break
    return sum(1 for n in counts if n >= 100)


def near(pixel, colour, tolerance):
    return max(abs(pixel[c] - colour[c]) for c in range(3)) <= tolerance


def count_near(rows, colour, x0, x1, y0, y1, tolerance=12):
    return sum(1 for row in rows[y0:y1] for pixel in row[x0:x1] if near(pixel, colour, tolerance))


def cells_box(rows, x0, x1, y0, y1):
    """The bounding box (x0, y0, x1, y1) of the pictures' colours in the area, or None."""
    xs, ys = [], []
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            if any(near(rows[y][x], colour, 40) for colour in PICTURE_COLOURS):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def tree_text_rows(rows, x0, x1, y0, y1):
    """Pixel rows of the area that hold a white run of 60 pixels and dark text pixels."""
    found = 0
    for row in rows[y0:y1]:
        run = longest = dark = 0
        for pixel in row[x0:x1]:
            if min(pixel[:3]) >= 250:
                run += 1
                longest = max(longest, run)
            else:
                run = 0
                if max(pixel[:3]) < 110:
                    dark += 1
        if longest >= 60 and dark >= 2:
            found += 1
    return found


def probe_views(screen):
    """What the screenshot lacks of the two views; empty when both show."""
    rect = window_rect()
    if rect is None:
        return ["xwininfo gives no geometry for the window"]
    x, y, w, h = rect
    rows = read_png(screen)
    height, width = len(rows), len(rows[0])
    left, top = max(x, 0), max(y, 0)
    right, bottom = min(x + w, width), min(y + h, height)
    split = left + (right - left) * 3 // 5
    problems = []
    colours = grid_colours(rows, left, split, top, bottom)
    if colours < 3:
        problems.append("the grid shows %d of the pictures' colours" % colours)
    text = tree_text_rows(rows, split, right, top, bottom)
    if text < 15:
        problems.append("the tree shows %d pixel rows of entries" % text)
    ground = count_near(rows, INVALID_GROUND, left, split, top, bottom, 6)
    cross = count_near(rows, INVALID_CROSS, left, split, top, bottom, 30)
    if ground < 300 or cross < 40:
        problems.append("the damaged picture shows no invalid picture (%d ground and %d cross "
                        "pixels)" % (ground, cross))
    return problems


def drag_band(user, harness, out, env, screen):
    """Drags a rectangle over the grid's empty part below the cells and grabs the screen into
    OUT/band.png while the button is held; what the grab lacks of the rectangle."""
    rect = window_rect()
    rows = read_png(screen)
    if rect is None:
        return ["xwininfo gives no geometry for the window"]
    x, y, w, h = rect
    box = cells_box(rows, max(x, 0), x + w * 3 // 5, max(y, 0), min(y + h, len(rows)))
    if box is None:
        return ["no cells to drag below"]
    x0, y0 = box[0] + 40, box[3] + 120
    x1, y1 = x0 + 260, y0 + 100
    background = rows[y0 + 50][x0 + 130][:3]
    fill = tuple(round(BAND[c] * 128 / 255 + background[c] * 127 / 255) for c in range(3))
    band = os.path.join(out, "band.png")

    def probe_band():
        shot = subprocess.run([harness, "screenshot", band], env=env, capture_output=True,
                              text=True, timeout=60)
        if shot.returncode != 0:
            return ["band screenshot failed: " + shot.stderr.strip()]
        rows = read_png(band)
        problems = []
        inside = count_near(rows, fill, x0 + 10, x1 - 10, y0 + 10, y1 - 10, 8)
        if inside < (x1 - x0 - 20) * (y1 - y0 - 20) * 8 // 10:
            problems.append("the rectangle's fill covers %d pixels, blended %r expected over %r"
                            % (inside, fill, background))
        edge = count_near(rows, BAND, x0 - 2, x1 + 3, y0 - 2, y1 + 3, 12)
        if edge < (x1 - x0 + y1 - y0):
            problems.append("the rectangle's frame shows %d pixels" % edge)
        outside = count_near(rows, fill, x1 + 20, x1 + 80, y0, y1, 8)
        if outside:
            problems.append("%d pixels of fill outside the rectangle" % outside)
        return problems

    user.run("mousemove", x0, y0, "mousedown", "1")
    try:
        for k in range(1, 6):
            user.run("mousemove", x0 + (x1 - x0) * k // 5, y0 + (y1 - y0) * k // 5)
        # The window draws what the pointer did in its own time.
        deadline = time.time() + 10
        while True:
            problems = probe_band()
            if not problems or time.time() > deadline:
                return problems
    finally:
        user.run("mouseup", "1")


# Places in the window (from its top-left corner) on this screen's fonts and icon sizes.
FILE_MENU = (24, 12)
TREE_FIRST_ROW = (686, 132)
ALBUM_NAME_BOX = (930, 468)
PARAMETERS_CLOSE = (992, 376)
TOOLBAR_STRIP = (0, 28, 420, 58)  # left, top, right, bottom


def toolbar_icon_pixels(screen, rect):
    """Pixels of strong colour in the toolbar strip: text-only buttons have none."""
    x, y, _, _ = rect
    rows = read_png(screen)
    left, top, right, bottom = TOOLBAR_STRIP
    count = 0
    for row in rows[y + top:y + bottom]:
        for pixel in row[x + left:x + right]:
            if max(pixel[:3]) - min(pixel[:3]) >= 60:
                count += 1
    return count


class User:
    """The keyboard and mouse on the program's window."""

    def __init__(self, env, rect):
        self.env = env
        self.x, self.y = rect[0], rect[1]

    def run(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                       timeout=30)

    def click(self, place):
        self.run("mousemove", self.x + place[0], self.y + place[1], "click", "1")
        time.sleep(0.4)

    def keys(self, *names):
        self.run("key", *names)
        time.sleep(0.4)

    def type(self, text):
        self.run("type", "--delay", "20", text)
        time.sleep(0.3)

    def file_menu(self, *names):
        self.click(FILE_MENU)
        self.keys(*names)
        time.sleep(0.8)

    def open_project(self, path):
        self.file_menu("Down", "Down", "Return")  # New, Open
        self.type(path)
        self.keys("Return")
        time.sleep(1.5)

    def edit_album_name(self, text):
        self.click(TREE_FIRST_ROW)
        self.keys("Down", "Down")  # target, group, album
        time.sleep(0.5)
        self.click(ALBUM_NAME_BOX)
        self.keys("End")
        self.type(text)

    def save(self):
        self.file_menu("Down", "Down", "Down", "Return")  # New, Open, Save
        time.sleep(0.5)


# Places in the Parameters panel, from the window's top-left corner: the album frame's template
# list, the target frame's Path box, and the Publish panel's button.
TEMPLATE_LIST = (820, 405)
LOCAL_PATH_BOX = (777, 440)
PUBLISH_BUTTON = (811, 707)
# The preview popup's height (its width follows the picture's aspect).
PREVIEW_HEIGHT = 127


def visible_windows(env, *search):
    """{window id: (x, y, width, height)} of the program's windows that xdotool finds mapped."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible"] + list(search), env=env,
                           capture_output=True, text=True, timeout=30).stdout.split()
    windows = {}
    for window in found:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                               capture_output=True, text=True, timeout=30).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        if all(key in values for key in ("X", "Y", "WIDTH", "HEIGHT")):
            windows[window] = tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
    return windows


def preview_popup(env):
    """The preview popup's place when it is mapped, else None."""
    for place in visible_windows(env, "--class", "albarix").values():
        if place[3] == PREVIEW_HEIGHT:
            return place
    return None


def wait_until(condition, seconds=10):
    deadline = time.time() + seconds
    while not condition():
        if time.time() > deadline:
            return False
        time.sleep(0.1)
    return True


def press_in(user, window, key, gone, tries=5):
    """Gives the window the keyboard, as a click on it would (no window manager runs here to
    hand it over when another window closes), and presses the key until `gone` holds."""
    for _ in range(tries):
        wid = window()
        if wid is None:
            return gone()
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=user.env, timeout=30)
        user.run("key", key)
        if wait_until(gone, 3):
            return True
    return False


def probe_preview(shot, popup):
    """What the screenshot lacks of the popup: a black frame round the template's picture (dark
    ground and colours), the template list's frame along its right edge."""
    x, y, w, h = popup
    rows = read_png(shot)
    border = ([rows[y][i] for i in range(x, x + w)] + [rows[y + h - 1][i] for i in range(x, x + w)]
              + [rows[j][x] for j in range(y, y + h)] + [rows[j][x + w - 1] for j in range(y, y + h)])
    inner = [rows[j][i] for j in range(y + 1, y + h - 1) for i in range(x + 1, x + w - 1)]
    problems = []
    if sum(1 for p in border if max(p[:3]) < 30) < len(border) * 9 // 10:
        problems.append("the popup has no black frame")
    dark = sum(1 for p in inner if max(p[:3]) < 80)
    colour = sum(1 for p in inner if max(p[:3]) - min(p[:3]) >= 40)
    if dark < len(inner) * 3 // 10 or colour < len(inner) // 10:
        problems.append("the popup shows no template picture (%d dark and %d coloured of %d "
                        "pixels)" % (dark, colour, len(inner)))
    edge = sum(1 for j in range(y, y + 24) if max(rows[j][x + w][:3]) < 215)
    if edge < 12:
        problems.append("the template list's frame does not run along the popup's right edge")
    return problems


def hover_preview(user, harness, out, env):
    """The pointer comes from the grid onto the album's template list and rests there; what is
    wrong with the popup that should then show beside the list (OUT/hover.png)."""
    user.click(TREE_FIRST_ROW)
    user.keys("Down", "Down")  # target, group, album
    x, y = user.x + TEMPLATE_LIST[0], user.y + TEMPLATE_LIST[1]
    for k in (3, 2, 1, 0):
        user.run("mousemove", x - 120 * k, y + 40 * k)
    if not wait_until(lambda: preview_popup(env) is not None):
        return ["no preview popup is mapped with the pointer resting on the template list"]
    popup = preview_popup(env)
    px, py, pw, ph = popup
    problems = []
    # Beside the list: its right edge left of the pointer, by less than the list's width, and
    # its top at the list's top, just above the pointer.
    if not (0 <= x - (px + pw) <= 260 and py <= y <= py + 40):
        problems.append("the popup at %r is not beside the template list under the pointer at "
                        "%r" % (popup, (x, y)))
    shot = os.path.join(out, "hover.png")
    deadline = time.time() + 10
    while True:
        grab = subprocess.run([harness, "screenshot", shot], env=env, capture_output=True,
                              text=True, timeout=60)
        seen = (["hover screenshot failed: " + grab.stderr.strip()] if grab.returncode != 0
                else probe_preview(shot, popup))
        if not seen or time.time() > deadline:
            break
        time.sleep(0.2)
    problems.extend(seen)
    user.run("mousemove", user.x + ALBUM_NAME_BOX[0], user.y + ALBUM_NAME_BOX[1])
    if not wait_until(lambda: preview_popup(env) is None):
        problems.append("the preview popup stays with the pointer on the name box")
    return problems


def text_field(shot, place, half_width=80, half_height=6):
    """Whether a text field is at the place (a white ground) and how many dark pixels of text
    it holds."""
    rows = read_png(shot)
    x, y = place
    pixels = [pixel for row in rows[y - half_height:y + half_height]
              for pixel in row[x - half_width:x + half_width]]
    white = sum(1 for pixel in pixels if min(pixel[:3]) >= 245)
    return white >= len(pixels) * 6 // 10, sum(1 for pixel in pixels if max(pixel[:3]) < 110)


def empty_local_path(user, harness, out, env, project):
    """The target's Path box emptied with the keyboard; what shows that the target still has a
    folder (the box after choosing the target again, a publication, the saved project), and
    whether Publish was pressed."""
    problems = []
    documents = os.path.join(env["HOME"], "Albarix")
    box = (user.x + LOCAL_PATH_BOX[0], user.y + LOCAL_PATH_BOX[1])
    shot = os.path.join(out, "path.png")

    def path_box():
        subprocess.run([harness, "screenshot", shot], env=env, capture_output=True, timeout=60)
        return text_field(shot, box)

    def showing_text():
        shown, text = path_box()
        return shown and text > 0

    def shown_empty():
        shown, text = path_box()
        return shown and text == 0

    user.click(TREE_FIRST_ROW)  # the target: its Local Folder page
    if not wait_until(showing_text):
        return ["the target's Path box at %r shows no folder" % (box,)], False
    user.click(LOCAL_PATH_BOX)
    user.keys("ctrl+a", "BackSpace", "Tab")
    # The target again, with the keyboard: down to the album and back.
    user.click(TREE_FIRST_ROW)
    user.keys("Down", "Down")
    user.keys("Up", "Up")
    if not wait_until(shown_empty, 5):
        problems.append("the Path box shows a folder again after the target is chosen again")

    user.click(PUBLISH_BUTTON)

    # The refusal's box bears the program's name, as the main window does; it is the smaller.
    def refusal():
        named = visible_windows(env, "--name", "^Albarix$")
        if len(named) < 2:
            return None
        return min(named, key=lambda wid: named[wid][2] * named[wid][3])

    def publish_window():
        return next(iter(visible_windows(env, "--name", "^Publish")), None)

    if not wait_until(lambda: refusal() is not None, 30):
        problems.append("Publish shows no refusal for the target without a folder")
    elif not press_in(user, refusal, "Return", lambda: refusal() is None):
        problems.append("Return does not close the refusal's box")
    if not press_in(user, publish_window, "Escape", lambda: publish_window() is None):
        problems.append("Escape does not close the publish window")
    written = [os.path.join(folder, name) for folder, _, names in os.walk(documents)
               for name in names]
    if written:
        problems.append("the publication wrote %s into the folder the box showed before"
                        % ", ".join(written[:3]))
    user.save()
    if not wait_until(lambda: '<Folder Value=""/>' in open(project, encoding="utf-8-sig").read()):
        problems.append("the saved project keeps a folder for the target")
    return problems, True


def window_titled(prefix):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True)
    return re.search(r'"' + re.escape(prefix), tree.stdout) is not None


def walk(user, project, harness, out, env):
    """The user's walk; what it finds wrong."""
    failures = []
    user.open_project(project)
    user.edit_album_name("Zq")
    user.save()
    if 'Value="HolidayZq"' not in open(project, encoding="utf-8-sig").read():
        failures.append("the name typed in the Parameters panel is not in the saved project")
    user.open_project(project)
    user.edit_album_name("2")
    user.save()
    if 'Value="HolidayZq2"' not in open(project, encoding="utf-8-sig").read():
        failures.append("after another Open the Parameters panel edits nothing")
    user.file_menu("Left", "Up", "Return")  # Help, its last item: About
    deadline = time.time() + 10
    while not window_titled("About") and time.time() < deadline:
        time.sleep(0.2)
    if not window_titled("About"):
        failures.append("Help > About shows no about box")
    user.keys("Escape")
    user.click(PARAMETERS_CLOSE)
    user.click(TREE_FIRST_ROW)
    time.sleep(0.5)
    subprocess.run([harness, "screenshot", os.path.join(out, "walk.png")], env=env,
                   capture_output=True, timeout=60)
    return failures



def make_project(harness, out, env):
    pictures = os.path.join(out, "pictures")
    os.makedirs(pictures)
    items = []
    for name, colour in zip("abcde", PICTURE_COLOURS):
        path = os.path.join(pictures, name + ".jpg")
        subprocess.run(["gm", "convert", "-size", "320x240", "xc:#%02x%02x%02x" % colour, path],
                       check=True)
        items.append('<PhotoAlbum><Name Value="%s.jpg"/><FileName Value="%s"/></PhotoAlbum>'
                     % (name, escape(path, {'"': "&quot;"})))
    # A picture cut short: its start is a good JPEG's.
    damaged = os.path.join(pictures, "f.jpg")
    with open(os.path.join(pictures, "a.jpg"), "rb") as good, open(damaged, "wb") as f:
        f.write(good.read(200))
    items.append('<PhotoAlbum><Name Value="f.jpg"/><FileName Value="%s"/></PhotoAlbum>'
                 % escape(damaged, {'"': "&quot;"}))
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<TKivo_Project><Name Value="Trip"/><Root>'
            '<Name Value="Root"/><Children><Server><Name Value="Target"/><Children><Album>'
            '<Name Value="Holiday"/><FolderName Value="holiday"/><Children>%s</Children></Album>'
            '</Children></Server></Children></Root></TKivo_Project>\n' % "".join(items))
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


def inside(albarix, harness, out):
    home = os.path.join(out, "home")
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "ALBARIX_REGISTRY_USER", "WAYLAND_DISPLAY")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), QT_QPA_PLATFORM="xcb")
    os.makedirs(home)
    project = make_project(harness, out, env)
    failures = []
    published = False
    program = subprocess.Popen([albarix, project], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    try:
        if not wait_for_window(time.time() + 60):
            failures.append("no window named Albarix within 60 s")
        # The first activation, the first paint and the thumbnails made in the background.
        screen = os.path.join(out, "screen.png")
        deadline = time.time() + 30
        while True:
            time.sleep(1)
            shot = subprocess.run([harness, "screenshot", screen], env=env, capture_output=True,
                                  text=True, timeout=60)
            if shot.returncode != 0:
                problems = ["screenshot failed: " + shot.stderr.strip()]
            else:
                problems = probe_views(screen)
            if not problems or time.time() > deadline:
                break
        failures.extend(problems)
        rect = window_rect()
        if rect is not None and not problems:
            icons = toolbar_icon_pixels(screen, rect)
            if icons < 40:
                failures.append("the toolbar shows %d coloured pixels of icons" % icons)
            failures.extend(drag_band(User(env, rect), harness, out, env, screen))
            failures.extend(hover_preview(User(env, rect), harness, out, env))
            path_problems, published = empty_local_path(User(env, rect), harness, out, env,
                                                        project)
            failures.extend(path_problems)
            failures.extend(walk(User(env, rect), project, harness, out, env))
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
    elif published and "has no local folder" not in open(log, encoding="utf-8",
                                                            errors="replace").read():
        failures.append("the log records no refusal of the target without a folder")
    hive = os.path.join(home, ".config", "Corvantis", "registry-user.reg")
    text = open(hive, encoding="utf-8").read() if os.path.exists(hive) else ""
    for wanted in ("[Software\\Corvantis\\Albarix\\AlbarixData]",
                   '"Type"="WindowsEditorOption"', '"InfologWindowX"=', '"ProjectWindow"=',
                   '"ParametersWindow"=dword:00000000'):
        if wanted not in text:
            failures.append("the settings store lacks %s" % wanted)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


def main():
    if sys.argv[1] == INNER:
        return inside(*sys.argv[2:5])
    albarix, harness, out = sys.argv[1:4]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "/usr/bin/python3",
                          os.path.abspath(__file__), INNER, albarix, harness, out],
                         timeout=600)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
