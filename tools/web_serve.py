#!/usr/bin/env python3
"""Serves the page (build/web/page) over HTTP for a browser on this machine,
or, with --host, for a phone on the local network.

    tools/web_serve.py [--host 127.0.0.1] [--port 8000] [--dir build/web/page]

Prints one line, "serving http://HOST:PORT/", once it listens (--port 0
picks a free port), and serves until SIGINT or SIGTERM. Files go out
gzip-compressed to browsers that take it (as a real deployment would send
them), with the types browsers need (application/wasm for the program), and
are never cached: a rebuild shows at the next reload. Only files below the
folder are served; nothing else of the machine is.
"""

import argparse
import gzip
import http.server
import os
import signal
import socketserver
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}


class Cache:
    """Compressed bodies by path, kept until the file changes."""

    def __init__(self):
        self.lock = threading.Lock()
        self.entries = {}

    def get(self, path, stamp, body):
        with self.lock:
            hit = self.entries.get(path)
            if hit and hit[0] == stamp:
                return hit[1]
        packed = gzip.compress(body, 6)
        with self.lock:
            self.entries[path] = (stamp, packed)
        return packed


def make_handler(root, cache):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "tankbattle-web"

        def log_message(self, fmt, *args):
            pass

        def do_HEAD(self):
            self.serve(head=True)

        def do_GET(self):
            self.serve(head=False)

        # The feedback form's endpoint, for trying the form against this
        # machine (?feedback-url=http://HOST:PORT/feedback/feedback.php):
        # the form is printed, and answered with a word.
        def do_POST(self):
            if self.path.split("?", 1)[0] != "/feedback/feedback.php":
                return self.send_error(404)
            try:
                length = int(self.headers.get("Content-Length", "0"))
            except ValueError:
                return self.send_error(400)
            if length < 0 or length > 65536:
                return self.send_error(413)
            body = self.rfile.read(length).decode("utf-8", "replace")
            print(f"feedback: {body}", flush=True)
            answer = b"received"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def serve(self, head):
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            if path.endswith("/"):
                path += "index.html"
            parts = [p for p in path.split("/") if p]
            if any(p in (".", "..") or "\\" in p or "\0" in p for p in parts):
                return self.send_error(404)
            full = os.path.realpath(os.path.join(root, *parts))
            if not (full == root or full.startswith(root + os.sep)) or not os.path.isfile(full):
                return self.send_error(404)
            try:
                with open(full, "rb") as f:
                    body = f.read()
                stamp = os.stat(full).st_mtime_ns
            except OSError:
                return self.send_error(404)
            kind = TYPES.get(os.path.splitext(full)[1], "application/octet-stream")
            zipped = "gzip" in self.headers.get("Accept-Encoding", "")
            if zipped:
                body = cache.get(full, stamp, body)
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            if zipped:
                self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            if not head:
                self.wfile.write(body)

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8000, help="port; 0 picks a free one (default 8000)")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--dir", default=os.path.join(here, "..", "build", "web", "page"),
                        help="folder to serve (default build/web/page)")
    args = parser.parse_args()
    root = os.path.realpath(args.dir)
    if not os.path.isdir(root):
        print(f"web_serve: {root} is not a folder (./tankbattle web --build-only builds the page)", file=sys.stderr)
        return 2
    try:
        server = Server((args.host, args.port), make_handler(root, Cache()))
    except OSError as e:
        print(f"web_serve: cannot listen on {args.host}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    print(f"serving http://{shown}:{port}/", flush=True)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
