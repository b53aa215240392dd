#!/usr/bin/env python3
"""A document library server for the remote library driver's tests.

libserver.py PORTFILE LOG: serves on a free loopback port, written to
PORTFILE once listening; every request line goes to LOG. A query's "fn"
names the document:
  MISSING*  an error page of the library ("... not found in library")
  BIG*      100 KB of text
  SLOW*     a first part, then silence for 8 s
  anything else: one line naming the document and its "db".
"""
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write("GET " + self.path + "\n")
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        name = query.get("fn", [""])[0]
        if name.upper().startswith("MISSING"):
            body = ("<html><body>Document %s not found in library</body></html>" % name).encode()
        elif name.upper().startswith("BIG"):
            body = b"".join(b"line %05d of a long document\r\n" % i for i in range(3500))
        elif name.upper().startswith("SLOW"):
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"the first part\r\n")
            self.wfile.flush()
            time.sleep(8)
            return
        else:
            body = ("Document %s of %s\r\n" % (name, query.get("db", [""])[0])).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
