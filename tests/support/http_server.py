#!/usr/bin/env python3
"""A local HTTP/1.1 server for the client tests: well-behaved and hostile answers by path.

Prints its port on the first line of standard output once it listens on 127.0.0.1.
Options: --tls CERT KEY (serve HTTPS), --files DIR (serve DIR under /files/ and /download/).
"""
import gzip
import http.server
import io
import os
import socket
import ssl
import struct
import sys
import threading
import time
import zlib

connections = 0
connections_lock = threading.Lock()
files_dir = None


def gzip_bomb(megabytes):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    block = bytes(1 << 20)
    parts = [packer.compress(block) for _ in range(megabytes)]
    parts.append(packer.flush())
    return b"".join(parts)


BOMB = gzip_bomb(200)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Whole responses in one write, sent at once: no waiting on delayed acknowledgements.
    wbufsize = 1 << 16
    disable_nagle_algorithm = True

    def setup(self):
        global connections
        with connections_lock:
            connections += 1
        super().setup()

    def log_message(self, *args):
        pass

    def client_left(self):
        # What is still buffered for a client that went away is dropped without a complaint.
        self.wfile = io.BytesIO()
        self.close_connection = True

    def send_body(self, body, status=200, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.send_body(b"posted:" + body)

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/stats":
            self.send_body(("connections=%d" % connections).encode())
        elif path == "/plain":
            self.send_body(b"hello world")
        elif path == "/headers":
            self.send_body(str(self.headers).encode())
        elif path == "/Mixed-Case/Target":
            self.send_body(b"case kept")
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"first ", b"second ", b"third"):
                line = b"%x\r\n" % len(piece)
                self.wfile.write(line[:1])  # a size line split across reads
                self.wfile.flush()
                time.sleep(0.05)
                self.wfile.write(line[1:] + piece[:2])
                self.wfile.flush()
                time.sleep(0.05)
                self.wfile.write(piece[2:] + b"\r\n")
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/gzip":
            self.send_body(gzip.compress(b"unpacked text " * 100), headers=[("Content-Encoding", "gzip")])
        elif path == "/badgzip":
            self.send_body(b"this is not gzip at all", headers=[("Content-Encoding", "gzip")])
        elif path.startswith("/redirect/"):
            code = int(path.split("/")[2])
            target = query[len("to="):] if query.startswith("to=") else "/plain"
            self.send_body(b"moved", status=code, headers=[("Location", target)])
        elif path == "/loop":
            self.send_body(b"again", status=302, headers=[("Location", "/loop")])
        elif path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"only ten..")
            self.close_connection = True
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(60)
        elif path == "/silent":
            time.sleep(60)
        elif path == "/file-redirect":
            self.send_body(b"moved", status=302, headers=[("Location", "file:///etc/passwd")])
        elif path == "/reset":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 5000)
            self.wfile.flush()
            time.sleep(0.2)
            # Closing with a zero linger time sends a reset instead of an orderly close.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            os.close(self.connection.detach())
            self.close_connection = True
        elif path == "/drip":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            try:
                for _ in range(100):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(2)
            except OSError:
                self.client_left()
        elif path == "/huge10g":
            self.send_response(200)
            self.send_header("Content-Length", str(10 << 30))
            self.end_headers()
            try:
                self.wfile.write(bytes(1000))
                self.wfile.flush()
            except OSError:
                self.client_left()
        elif path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            block = bytes(1 << 16)
            try:
                for _ in range((1 << 30) // len(block)):
                    self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
        elif path == "/endless-headers":
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            try:
                for i in range(10_000_000):
                    self.wfile.write(b"X-Filler-%d: %s\r\n" % (i, b"x" * 100))
            except OSError:
                pass
            self.close_connection = True
        elif path == "/gzipbomb":
            self.send_body(BOMB, headers=[("Content-Encoding", "gzip")])
        elif path == "/noframing":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"body until close")
            self.close_connection = True
        elif path == "/notfound":
            self.send_body(b"<html><body>404 Not Found</body></html>", status=404)
        elif path == "/servererror":
            self.send_body(b"", status=500)
        elif path == "/garbage":
            self.wfile.write(b"\x00\x01\x02 not http at all\r\n\r\n" * 10)
            self.close_connection = True
        elif (path.startswith("/files/") or path.startswith("/download/")) and files_dir:
            name = os.path.basename(path)
            try:
                with open(os.path.join(files_dir, name), "rb") as f:
                    self.send_body(f.read())
            except OSError:
                self.send_body(b"<html>404 Not Found</html>", status=404)
        else:
            self.send_body(b"404 Not Found", status=404)


def main():
    global files_dir
    args = sys.argv[1:]
    tls = None
    while args:
        if args[0] == "--tls":
            tls = (args[1], args[2])
            args = args[3:]
        elif args[0] == "--files":
            files_dir = args[1]
            args = args[2:]
        else:
            sys.exit("unknown option " + args[0])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
