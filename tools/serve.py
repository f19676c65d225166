#!/usr/bin/env python3
"""Serves the web version's site on 127.0.0.1 as a static host does, with the .wasm's type said
(the page then compiles it while it downloads); with compress, the page, its style, the scripts
and the .wasm compressed as most hosts send them (brotli where the browser takes it, else gzip).
Usage: serve.py <site> [port]"""

import email.utils
import functools
import gzip
import http.server
import io
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".css": "text/css", ".html": "text/html; charset=utf-8",
                      ".woff2": "font/woff2", ".webmanifest": "application/manifest+json"}
    compress = False
    # What hosts compress: text and the .wasm; the font, the pictures and the icons are
    # compressed already.
    COMPRESSED = (".html", ".css", ".js", ".wasm", ".json", ".webmanifest", ".txt")
    packed = {}  # (path, mtime, encoding): bytes, shared by the server's threads

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        accepted = [e.split(";")[0].strip() for e in
                    self.headers.get("Accept-Encoding", "").split(",")]
        encoding = "br" if "br" in accepted else "gzip" if "gzip" in accepted else None
        if (not self.compress or not encoding or not path.endswith(self.COMPRESSED) or
                not os.path.isfile(path)):
            return super().send_head()  # as it is, or the redirect of a folder to its page
        mtime = os.path.getmtime(path)
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.end_headers()
                    return None
            except (TypeError, ValueError):
                pass
        key = (path, mtime, encoding)
        if key not in self.packed:
            with open(path, "rb") as f:
                content = f.read()
            if encoding == "br":
                import brotli  # python3-brotli, only where a browser asks for it
                self.packed[key] = brotli.compress(content)
            else:
                self.packed[key] = gzip.compress(content, 6)
        body = self.packed[key]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(mtime)))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)


def server(site, port=0, handler=Handler, compress=False):
    """A threading server of the site on 127.0.0.1 (port 0: any free one)."""
    if compress:
        handler = type("Compressing", (handler,), {"compress": True})
    return http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                           functools.partial(handler, directory=site))


def main():
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8024
    with server(site, port) as httpd:
        print(f"The game is at http://127.0.0.1:{httpd.server_port}/ (Ctrl+C stops the server)",
              flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
