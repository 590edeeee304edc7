#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the client tests.

Prints its port on the first line of standard output and serves until standard input
closes. Routes:
  /missing            404 with the body "no such page"
  /redirect           302 to /target, which answers 200 "arrived" with "X-Stage: target"
  /loop               302 to itself
  /to-file            302 to a file: URL
  /empty              200 with an empty body
  /slow               answers after two seconds
  /echo?body=TEXT     200 with TEXT as the body
  /cookie             200 "baked" with a cookie
  /held/NAME          the first request of NAME waits until /release/NAME (at most ten
                      seconds) and answers "first"; later ones answer "second" at once
  /release/NAME       lets the held request of NAME answer
  /count/NAME         how many answers /held/NAME has given (counted as each starts)
  /started/NAME       how many requests /held/NAME has received
"""
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
held = {}    # name -> threading.Event
counts = {}  # name -> answers sent
starts = {}  # name -> requests received


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path == "/missing":
            self.answer(404, b"no such page")
        elif path == "/redirect":
            self.answer(302, headers=[("Location", "/target")])
        elif path == "/target":
            self.answer(200, b"arrived", [("X-Stage", "target")])
        elif path == "/loop":
            self.answer(302, headers=[("Location", "/loop")])
        elif path == "/to-file":
            self.answer(302, headers=[("Location", "file:///etc/hostname")])
        elif path == "/empty":
            self.answer(200)
        elif path == "/slow":
            time.sleep(2)
            self.answer(200, b"late")
        elif path == "/echo":
            body = urllib.parse.parse_qs(url.query).get("body", [""])[0]
            self.answer(200, body.encode())
        elif path == "/cookie":
            self.answer(200, b"baked", [("Set-Cookie", "flavour=oat; Path=/")])
        elif path.startswith("/held/"):
            name = path[len("/held/"):]
            with lock:
                first = starts.get(name, 0) == 0
                starts[name] = starts.get(name, 0) + 1
                event = held.setdefault(name, threading.Event())
            if first:
                event.wait(10)
            # Counted before the answer goes out: a client may have read the whole answer
            # before this thread runs again.
            with lock:
                counts[name] = counts.get(name, 0) + 1
            self.answer(200, b"first" if first else b"second")
        elif path.startswith("/release/"):
            name = path[len("/release/"):]
            with lock:
                held.setdefault(name, threading.Event()).set()
            self.answer(200, b"released")
        elif path.startswith("/started/"):
            name = path[len("/started/"):]
            with lock:
                count = starts.get(name, 0)
            self.answer(200, str(count).encode())
        elif path.startswith("/count/"):
            name = path[len("/count/"):]
            with lock:
                count = counts.get(name, 0)
            self.answer(200, str(count).encode())
        else:
            self.answer(404, b"unknown route")


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that gave up early is no error here


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
