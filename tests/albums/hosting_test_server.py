#!/usr/bin/python3
"""A stand-in for the album hosting service's web site, on 127.0.0.1 only.

Usage: hosting_test_server.py LOGFILE
Prints "port N" once it listens (the system picks the port). Every request's path is appended
to LOGFILE, one line each, as soon as it arrives (before it is answered). The first part of the
path says how the site behaves, so one server plays every kind of site:
  /ok/...        200; the start-up pages answer a host name and a folder, others "done"
  /redirect/...  302 to the same path below /ok
  /missing/...   404
  /broken/...    500
  /silent/...    answers nothing for a minute
  /twolines/...  200 with an answer of two lines
"""
import http.server
import sys
import threading
import time

ANSWERS = {
    "/en/software/getFtpServer.php": b"ftp.hosting.test",
    "/en/software/getRootHtaccess.php": b"/srv/albums/",
}
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with LOCK, open(sys.argv[1], "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        kind, _, rest = self.path[1:].partition("/")
        rest = "/" + rest
        page = rest.split("?")[0]
        if kind == "ok":
            self.answer(200, ANSWERS.get(page, b"done"))
        elif kind == "redirect":
            self.answer(302, headers=[("Location", "/ok" + rest)])
        elif kind == "missing":
            self.answer(404, b"no such page")
        elif kind == "broken":
            self.answer(500, b"failure")
        elif kind == "silent":
            time.sleep(60)
        elif kind == "twolines":
            self.answer(200, ANSWERS.get(page, b"done") + b"\nExtra line")
        else:
            self.answer(400)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("port", server.server_address[1], flush=True)
server.serve_forever()
