"""An FTP server for the upload tests: pyftpdlib over a folder on 127.0.0.1, with faults.

Prints the port it listens on as its first line, then serves until it is killed. Every
connection, login, transfer set-up and upload is appended to the event log (one line each) for
the tests to read.

  ftp_server.py ROOT LOG --user NAME --password WORD [fault options]
"""
import argparse
import fnmatch
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("log")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    # STOR answered with this code instead of storing, --refuse-times times (-1: always).
    parser.add_argument("--refuse-code", type=int, default=0)
    parser.add_argument("--refuse-times", type=int, default=-1)
    # Only uploads whose path below the root matches this pattern are refused.
    parser.add_argument("--refuse-match", default="*")
    # The first upload's data connection is cut after this many bytes.
    parser.add_argument("--drop-after", type=int, default=0)
    # Every reply waits this long (seconds); uploads are read this slowly.
    parser.add_argument("--slow", type=float, default=0)
    # Uploads only are read this slowly (seconds per read); replies come at once.
    parser.add_argument("--slow-data", type=float, default=0)
    # A second 220 greeting follows the first one.
    parser.add_argument("--double-greeting", action="store_true")
    args = parser.parse_args()

    lock = threading.Lock()
    state = {"refused": 0, "dropped": False}

    def event(text):
        with lock, open(args.log, "a", encoding="utf-8") as log:
            log.write(text + "\n")

    class Handler(FTPHandler):
        def on_connect(self):
            event("connect")
            if args.double_greeting:
                self.respond("220 Welcome again.")

        def on_login(self, username):
            event("login " + username)

        def on_login_failed(self, username, password):
            event("login failed " + username)

        def on_file_received(self, path):
            event("stored " + os.path.relpath(path, args.root))

        # How each transfer is set up: "passive" (PASV, EPSV) or "active" (PORT, EPRT).
        def ftp_PASV(self, line):
            event("passive")
            return super().ftp_PASV(line)

        def ftp_EPSV(self, line):
            event("passive")
            return super().ftp_EPSV(line)

        def ftp_PORT(self, line):
            event("active")
            return super().ftp_PORT(line)

        def ftp_EPRT(self, line):
            event("active")
            return super().ftp_EPRT(line)

        def respond(self, resp, logfun=None):
            if args.slow:
                time.sleep(args.slow)
            super().respond(resp)

        def ftp_STOR(self, file, mode="w"):
            refuse = False
            with lock:
                if (args.refuse_code
                        and fnmatch.fnmatch(os.path.relpath(file, args.root), args.refuse_match)
                        and (args.refuse_times < 0 or state["refused"] < args.refuse_times)):
                    state["refused"] += 1
                    refuse = True
            if refuse:
                event("refused " + os.path.relpath(file, args.root))
                self.respond("%d Refused for the test." % args.refuse_code)
                return
            return super().ftp_STOR(file, mode)

    class DataChannel(Handler.dtp_handler):
        def handle_read(self):
            if args.slow or args.slow_data:
                time.sleep(args.slow or args.slow_data)
            super().handle_read()

        handle_read_event = handle_read  # the base class binds its own under this name too

    # Cuts the first upload part-way, both its data and its control connection.
    class CuttingChannel(DataChannel):
        def handle_read(self):
            super().handle_read()
            with lock:
                cut = (args.drop_after and not state["dropped"]
                       and self.tot_bytes_received >= args.drop_after)
                if cut:
                    state["dropped"] = True
            if cut:
                event("dropped")
                self.cmd_channel.close()
                self.close()

        handle_read_event = handle_read

    Handler.dtp_handler = CuttingChannel
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    Handler.banner = "Test server ready."
    Handler.auth_failed_timeout = 0.05
    server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
