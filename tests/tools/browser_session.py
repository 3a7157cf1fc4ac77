"""A page in headless chromium driven over the DevTools protocol through a pipe (no port, no
extra Python package): evaluate script, press keys, click, go to another page, and read what
the page reported to its console.

    with BrowserSession(url, window="1280,900") as page:
        page.press("ArrowRight")
        page.eval("document.title")
        page.navigate(other_url)
        page.console_errors()
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM = os.environ.get("ALBARIX_CHROMIUM", "chromium")
# Chromium reads commands from fd 3 and writes answers to fd 4 with --remote-debugging-pipe.
CMD_FD, ANSWER_FD = 3, 4
PLACE_FDS = """
import fcntl, os, sys
moved = [fcntl.fcntl(int(fd), fcntl.F_DUPFD, 10) for fd in sys.argv[1:3]]
for fd in sys.argv[1:3]:
    os.close(int(fd))
for target, fd in zip((%d, %d), moved):
    os.dup2(fd, target)
    os.close(fd)
os.execvp(sys.argv[3], sys.argv[3:])
""" % (CMD_FD, ANSWER_FD)
KEY_CODES = {"ArrowLeft": 37, "ArrowRight": 39, "ArrowUp": 38, "ArrowDown": 40, "Home": 36, "End": 35, "Escape": 27, "Tab": 9,
             "Enter": 13}


class BrowserError(RuntimeError):
    pass


class BrowserSession:
    def __init__(self, url, window="1280,900", timeout=60, latency_ms=0):
        self.url = url
        self.latency_ms = latency_ms
        self.window = window
        self.timeout = timeout
        self.next_id = 0
        self.buffer = b""
        self.session = None
        self.errors = []  # what the pages reported as errors, in order

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="albarix-chromium-")
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        # A small exec trampoline puts the two pipe ends on fds 3 and 4 in the child; a
        # preexec_fn would do it too, but is not safe while other threads run.
        self.proc = subprocess.Popen(
            [sys.executable, "-c", PLACE_FDS, str(to_chrome_r), str(from_chrome_w),
             CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-extensions", "--disable-background-networking", "--disable-component-update",
             "--hide-scrollbars", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
             "--window-size=" + self.window, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(to_chrome_r, from_chrome_w))
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        try:
            target = self.call("Target.createTarget", url="about:blank")["targetId"]
            self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
            self.call("Page.enable")
            self.call("Runtime.enable")
            self.call("Log.enable")
            if self.latency_ms:
                # A slow network, so that what arrives late arrives after the first paint.
                self.call("Network.enable")
                self.call("Network.emulateNetworkConditions", offline=False,
                          latency=self.latency_ms, downloadThroughput=-1, uploadThroughput=-1)
            self.call("Page.navigate", url=self.url)
            self.wait_for("document.readyState === 'complete'")
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            if self.proc.poll() is None:
                self.call("Browser.close", session=False)
        except (BrowserError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.to_chrome, self.from_chrome):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, session=True, **params):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + self.timeout
        while True:
            while b"\0" not in self.buffer:
                if time.monotonic() > deadline:
                    raise BrowserError("no answer to " + method)
                chunk = os.read(self.from_chrome, 65536)
                if not chunk:
                    raise BrowserError("chromium ended while waiting for " + method)
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(raw)
            self.note_event(answer)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})

    def note_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.errors.append("exception: %s" % details.get("exception", {}).get(
                "description", details.get("text")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            self.errors.append("console: %s" % " ".join(
                str(a.get("value", a.get("description"))) for a in params.get("args", [])))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            self.errors.append("%s: %s %s" % (entry.get("source"), entry.get("text"), entry.get("url", "")))

    def console_errors(self):
        """The errors the pages reported so far (a call first takes in what is still on its
        way)."""
        self.eval("0")
        return list(self.errors)

    def navigate(self, url):
        """Opens `url` in the same tab and waits until it has loaded."""
        self.eval("window.albarixOldPage = true")
        self.call("Page.navigate", url=url)
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            try:
                if self.eval("!window.albarixOldPage && document.readyState === 'complete'"):
                    return
            except BrowserError:
                pass  # the old page's context went while the new one comes
            time.sleep(0.05)
        raise BrowserError("%s did not load" % url)

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def wait_for(self, expression, seconds=20):
        """Waits until the expression is true; answers whether it became true."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.eval(expression):
                return True
            time.sleep(0.05)
        return False

    def press(self, key):
        code = KEY_CODES[key]
        # Enter also types its character, which is what activates a focused button.
        down = {"type": "keyDown", "text": "\r"} if key == "Enter" else {"type": "rawKeyDown"}
        for event in (down, {"type": "keyUp"}):
            self.call("Input.dispatchKeyEvent", key=key, code=key, windowsVirtualKeyCode=code,
                      nativeVirtualKeyCode=code, **event)
