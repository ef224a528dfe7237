#!/usr/bin/python3
"""zoki-ftp-server: a local FTP server for the station's status report, on Debian's pyftpdlib.

Serves one folder to one login, read from the station's logins file ([Passwords] FTP\\UserName and
FTP\\Password), so the password never appears on a command line. The local run (scripts/run) and
the tests start it; a real station uploads to its web host instead.

  --host ADDR      address to listen on (default 127.0.0.1)
  --port N         port (default 0: a free one)
  --dir FOLDER     the login's home folder
  --logins FILE    the station's logins file
  --throttle N     bytes a second for each data transfer (default 0: no limit)
  --login-delay S  seconds before a failed login is answered (default 3)
  --tls-cert FILE  offer TLS (AUTH TLS, PROT P) with this certificate and its key (one PEM file)
  --journal FILE   appends one line per event: "connect", "login", "login failed", "stored PATH",
                   "incomplete PATH", and for the login and each stored file whether it came over
                   TLS: "credentials over TLS" or "credentials in the clear", "data over TLS PATH"
                   (never the login itself)

Prints "zoki-ftp-server: listening on ADDR:PORT" once it serves, then one line for each upload:
"zoki-ftp-server: stored PATH (N bytes)", or "incomplete PATH (N bytes)" for one that was cut off
(PATH inside the served folder); runs until SIGTERM or SIGINT.
"""
import argparse
import logging
import os
import re
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def say(text):
    """One line of the server's output, at once: the log shows an upload when it happens."""
    print("zoki-ftp-server: " + text, flush=True)


def printable(text):
    """A file name as one line can show it: characters that are not printable (a line end, a
    byte that is no text) are written as escapes."""
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def read_login(path):
    """The FTP login of the logins file (names match without regard to case, as the station reads
    them). Exits with a message naming the file, never a value, when there is none."""
    user = password = None
    group = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith((";", "#")):
                continue
            m = re.fullmatch(r"\[(.*)\]", line)
            if m:
                group = m.group(1).strip().lower()
                continue
            if group != "passwords" or "=" not in line:
                continue
            key, value = line.split("=", 1)
            key = re.sub(r"[\\/]+", "\\\\", key.strip()).lower()
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            if key == "ftp\\username":
                user = value
            elif key == "ftp\\password":
                password = value
    if not user or password is None:
        sys.exit("zoki-ftp-server: no FTP login in %s" % path)
    return user, password


def main():
    p = argparse.ArgumentParser(description="Local FTP server for the station's status report")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--dir", required=True)
    p.add_argument("--logins", required=True)
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--login-delay", type=float, default=3.0)
    p.add_argument("--journal")
    p.add_argument("--tls-cert")
    a = p.parse_args()

    user, password = read_login(a.logins)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, os.path.abspath(a.dir), perm="elradfmwMT")

    journal = open(a.journal, "a", buffering=1, encoding="utf-8") if a.journal else None

    def note(text):
        if journal:
            journal.write(text + "\n")

    root_dir = os.path.abspath(a.dir)

    base = FTPHandler
    if a.tls_cert:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
        base.certfile = a.tls_cert

    def secured(channel):
        return type(channel.socket).__name__ == "Connection"  # OpenSSL's, once TLS is up

    # Every journal line is written before the server answers the command it belongs to, so a
    # client that has its answer finds the line already there.
    class Handler(base):
        def on_connect(self):
            note("connect")

        def process_command(self, cmd, *args, **kwargs):
            if cmd in ("USER", "PASS"):
                note("credentials over TLS" if secured(self) else "credentials in the clear")
            super().process_command(cmd, *args, **kwargs)

        def handle_auth_success(self, home, password, msg_login):
            note("login")
            super().handle_auth_success(home, password, msg_login)

        def handle_auth_failed(self, msg, password):
            note("login failed")
            super().handle_auth_failed(msg, password)

    class Journalled:
        def close(self):
            if not self._closed and self.file_obj is not None and self.receive:
                path = os.path.relpath(self.file_obj.name, root_dir)
                if self.transfer_finished and secured(self):
                    note("data over TLS " + path)
                note(("stored " if self.transfer_finished else "incomplete ") + path)
                say("%s %s (%d bytes)" % ("stored" if self.transfer_finished else "incomplete",
                                          printable(path), self.tot_bytes_received))
            super().close()

    dtp_base = DTPHandler
    if a.tls_cert:
        from pyftpdlib.handlers import TLS_DTPHandler
        dtp_base = TLS_DTPHandler

    class DTP(Journalled, dtp_base):
        def readable(self):
            # A client may start the data channel's TLS handshake before it sends STOR (curl
            # does): pyftpdlib would take those bytes for a client that went away.
            if getattr(self, "_ssl_accepting", False):
                return True
            return super().readable()

    class ThrottledDTP(Journalled, ThrottledDTPHandler):
        read_limit = a.throttle
        write_limit = a.throttle

    Handler.authorizer = authorizer
    Handler.banner = "zoki-ftp-server ready"
    Handler.auth_failed_timeout = a.login_delay
    Handler.dtp_handler = ThrottledDTP if a.throttle > 0 else DTP

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer((a.host, a.port), Handler)
    host, port = server.socket.getsockname()[:2]
    say("listening on %s:%d" % (host, port))
    signal.signal(signal.SIGTERM, lambda *_: server.close_all() or sys.exit(0))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
