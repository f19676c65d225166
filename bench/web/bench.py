"""The web version's start in headless Chromium: from navigation to the first window painted,
the game's page against bench/web/bare.html (one empty window of the same size and caption),
each loaded cold from 127.0.0.1 in turn; the bytes the game's page fetches before its first
window, as they come and compressed as a web server would send them (gzip -6); the .wasm's
size. Usage: bench.py <site> [--runs N]"""

import argparse
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import serve  # noqa: E402
from browser import chromium  # noqa: E402
import threading  # noqa: E402


class Quiet(serve.Handler):
    def log_message(self, *args):
        pass


def first_window(d, url):
    """Milliseconds from navigation to the first window painted, and what was fetched before."""
    d.get("about:blank")
    d.get(url)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        mark = d.execute_script(
            "const m = performance.getEntriesByName('first-window'); return m.length ? "
            "[m[0].startTime, performance.getEntriesByType('resource')"
            ".filter(r => r.startTime < m[0].startTime).map(r => r.name)] : null")
        if mark:
            return mark
        time.sleep(0.01)
    raise RuntimeError(f"no window at {url}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    pages = tempfile.mkdtemp()
    shutil.copytree(args.site, os.path.join(pages, "game"))
    shutil.copy(os.path.join(here, "bare.html"), os.path.join(pages, "bare.html"))
    httpd = serve.server(pages, 0, Quiet)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{httpd.server_port}/"
    d = chromium()
    try:
        d.execute_cdp_cmd("Network.enable", {})
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        game, bare, ratios, fetched = [], [], [], []
        for _ in range(args.runs):
            g, fetched = first_window(d, base + "game/")
            b, _ = first_window(d, base + "bare.html")
            game.append(g)
            bare.append(b)
            ratios.append(g / b)
    finally:
        d.quit()
        httpd.shutdown()
    files = ["game/index.html"] + [urllib.parse.urlparse(u).path.lstrip("/") for u in fetched]
    raw = packed = 0
    for f in files:
        with open(os.path.join(pages, f), "rb") as data:
            content = data.read()
        raw += len(content)
        packed += len(gzip.compress(content, 6))
    wasm = os.path.join(args.site, "zulmara.wasm")
    with open(wasm, "rb") as data:
        wasm_packed = len(gzip.compress(data.read(), 6))
    site = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(args.site) for f in fs)
    shutil.rmtree(pages)
    print(f"\nThe web version in headless Chromium, loaded cold from 127.0.0.1 "
          f"(median of {args.runs})")
    print(f"| {'':44} | {'game':>10} | {'bare page':>10} | {'ratio':>6} |")
    print(f"|{'-' * 46}|{'-' * 12}|{'-' * 12}|{'-' * 8}|")
    print(f"| {'navigation to the first window painted, ms':44} | {statistics.median(game):10.1f} "
          f"| {statistics.median(bare):10.1f} | {statistics.median(ratios):6.1f} |")
    print(f"| {'fetched before the first window, KiB':44} | {raw / 1024:10.1f} | {'':10} | {'':6} |")
    print(f"| {'  the same, gzip -6, KiB':44} | {packed / 1024:10.1f} | {'':10} | {'':6} |")
    print(f"| {'zulmara.wasm, KiB':44} | {os.path.getsize(wasm) / 1024:10.1f} "
          f"| {'':10} | {'':6} |")
    print(f"| {'  the same, gzip -6, KiB':44} | {wasm_packed / 1024:10.1f} | {'':10} | {'':6} |")
    print(f"| {'the whole site, KiB':44} | {site / 1024:10.1f} | {'':10} | {'':6} |")
    print("Fetched before the first window: " + ", ".join(files))


if __name__ == "__main__":
    main()
