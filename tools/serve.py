#!/usr/bin/env python3
"""Serves the web version's site on 127.0.0.1 as a static host does, with the .wasm's type said
(the page then compiles it while it downloads). Usage: serve.py <site> [port]"""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".css": "text/css", ".html": "text/html; charset=utf-8",
                      ".woff2": "font/woff2", ".webmanifest": "application/manifest+json"}


def server(site, port=0, handler=Handler):
    """A threading server of the site on 127.0.0.1 (port 0: any free one)."""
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
