"""The web version's start in headless Chromium: from navigation to the first window painted
(the page's first contentful paint), the game's page against two yardsticks, each loaded from
127.0.0.1 in turn, round by round:

- bare.html: one empty window of the same size and caption, no font, no script;
- twin.html: the game's first window written by hand (the caption and close box, the two
  labels, the empty skill bar, the button) with the game's stylesheet and font, no script.

Each page is loaded cold (the browser's cache off) and as a repeat visit (its files in the
HTTP cache from the visit before). The site is served as a plain host serves it, without its
offline worker (sw.js), which starts only after the first window. Also printed: the bytes the
game's page fetches before its first window, as they come and compressed as a web server
would send them (gzip -6, brotli); the .wasm's size; and where the game's cold start goes (the
page's marks and its resource timing), median of the rounds; and the same start once under
the DevTools' tracing: what the page's own thread spent on its context, the parse, style,
layout and paint, and V8 on the .wasm as it came and on its functions at their first call.
Usage: bench.py <site> [--runs N]"""

import argparse
import brotli
import gzip
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import serve  # noqa: E402
from browser import chromium  # noqa: E402


class Quiet(serve.Handler):
    def log_message(self, *args):
        pass


# What the page did, in milliseconds from navigation: its first contentful paint, the files it
# fetched before it, and the game's own marks with the ends of its main files' downloads.
PROBE = """
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  if (!paint) return null;
  const at = paint.startTime;
  const resources = performance.getEntriesByType('resource');
  const marks = {};
  for (const m of performance.getEntriesByType('mark')) marks[m.name] = m.startTime;
  const ends = {};
  for (const r of resources) ends[r.name.split('/').pop()] = [r.startTime, r.responseEnd];
  const nav = performance.getEntriesByType('navigation')[0];
  ends['index.html'] = [0, nav.responseEnd];
  // What the game fetches once its first window is up does not count.
  const until = marks['first-window'] || at;
  return [at, resources.filter(r => r.startTime < until).map(r => r.name), ends, marks];"""


def first_paint(d, url):
    """The page's first contentful paint, what it fetched before it, and its timings."""
    d.get("about:blank")
    d.get(url)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = d.execute_script(PROBE)
        if found:
            return found
        time.sleep(0.01)
    raise RuntimeError(f"no paint at {url}")


# The Performance panel's categories, and V8's compiles of the .wasm.
TRACED = "devtools.timeline,blink.user_timing,loading,v8,v8.wasm"


def traced_start(url):
    """One more cold start of the game's page, under the DevTools' tracing (which slows it
    down): what the page's own thread did until the first paint, and V8's work on the .wasm.
    Returns (what, ms) rows."""
    d = chromium(trace=TRACED)
    try:
        d.execute_cdp_cmd("Network.enable", {})
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        first_paint(d, url)
        d.get("about:blank")  # the trace's last events come with the next page
        events = []
        for entry in d.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Tracing.dataCollected":
                events.append(message["params"])
    finally:
        d.quit()
    start = next(e for e in events if e.get("name") == "navigationStart" and e["args"].get(
        "data", {}).get("documentLoaderURL", "").startswith(url))
    page = start["pid"]  # the page's own thread is its process's first
    t0 = start["ts"]
    marks = {e["name"]: e["ts"] for e in events
             if e.get("cat") == "blink.user_timing" and e["ts"] >= t0}
    paint = min(e["ts"] for e in events if e.get("name") == "firstContentfulPaint" and
                e["ts"] >= t0)
    own = [e for e in events if e.get("pid") == page and e.get("tid") == page and
           e.get("ph") == "X" and t0 <= e["ts"] < paint]

    def spent(name, url_end=None):
        return sum(e.get("dur", 0) for e in own if e["name"] == name and (
            url_end is None or e["args"].get("data", {}).get("url", "").endswith(url_end)))
    lazy = [e for e in events if e.get("name") == "wasm.CompileLazy" and t0 <= e["ts"] <
            marks.get("shown", paint)]
    streamed = sum(e.get("dur", 0) for e in events if e.get("name") in (
        "wasm.ValidateFunctionsStreaming", "v8.wasm.compileConsume") and t0 <= e["ts"] < paint)
    rows = [("the page's context for scripts made", spent("LocalWindowProxy::Initialize")),
            ("the page parsed (with its own script where that is in the page)",
             spent("ParseHTML")),
            ("the page's own script run", spent("EvaluateScript", "/")),
            ("the .wasm compiled as it came (V8's threads)", streamed),
            (f"the .wasm's functions compiled at their first call before the first window "
             f"({len(lazy)})", sum(e.get("dur", 0) for e in lazy)),
            ("main to the first window shown", marks["shown"] - marks["main"]
             if "shown" in marks and "main" in marks else None),
            ("style and layout on the page's thread", spent("UpdateLayoutTree") + spent("Layout")),
            ("paint on the page's thread", spent("PrePaint") + spent("Paint")),
            ("navigation to the first window painted, traced", paint - t0)]
    return [(what, us / 1000) for what, us in rows if us is not None]


def row(name, game, other, ratios):
    g, o = statistics.median(game), statistics.median(other)
    return (f"| {name:44} | {g:8.1f} | {o:8.1f} | {g / o:6.2f} | "
            f"{statistics.median(ratios):6.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    pages = tempfile.mkdtemp()
    game_dir = os.path.join(pages, "game")
    shutil.copytree(args.site, game_dir)
    if os.path.exists(os.path.join(game_dir, "sw.js")):
        os.remove(os.path.join(game_dir, "sw.js"))
    twin_dir = os.path.join(pages, "twin")
    os.makedirs(os.path.join(twin_dir, "fonts"))
    for f in ("toolkit.css", "fonts/zulmara-sans.woff2", "fonts/zulmara-sans-bold.woff2"):
        shutil.copy(os.path.join(args.site, f), os.path.join(twin_dir, f))
    shutil.copy(os.path.join(here, "twin.html"), os.path.join(twin_dir, "index.html"))
    shutil.copy(os.path.join(here, "bare.html"), os.path.join(pages, "bare.html"))
    httpd = serve.server(pages, 0, Quiet)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{httpd.server_port}/"
    urls = {"game": base + "game/", "bare": base + "bare.html", "twin": base + "twin/"}
    times = {(page, visit): [] for page in urls for visit in ("cold", "repeat")}
    traces = []
    fetched = []
    d = chromium()
    try:
        d.execute_cdp_cmd("Network.enable", {})
        for _ in range(args.runs):
            d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            for page, url in urls.items():
                at, before, ends, marks = first_paint(d, url)
                times[page, "cold"].append(at)
                if page == "game":
                    fetched = before
                    traces.append((at, ends, marks))
            d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
            for page, url in urls.items():
                first_paint(d, url)  # the visit before
                times[page, "repeat"].append(first_paint(d, url)[0])
    finally:
        d.quit()
    try:
        traced = traced_start(urls["game"])
    finally:
        httpd.shutdown()

    files = ["game/index.html"] + [urllib.parse.urlparse(u).path.lstrip("/") for u in fetched]
    raw = packed = squeezed = 0
    for f in files:
        with open(os.path.join(pages, f), "rb") as data:
            content = data.read()
        raw += len(content)
        packed += len(gzip.compress(content, 6))
        squeezed += len(brotli.compress(content))
    # The program the browser took: built for JSPI where it has it, else with Asyncify.
    program = "zulmara-jspi" if any("zulmara-jspi" in f for f in files) else "zulmara"
    wasm = os.path.join(args.site, program + ".wasm")
    with open(wasm, "rb") as data:
        wasm_packed = len(gzip.compress(data.read(), 6))
    site = sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(args.site) for f in fs)
    shutil.rmtree(pages)

    def ratios(visit, other):
        return [g / o for g, o in zip(times["game", visit], times[other, visit])]

    print(f"\nThe web version in headless Chromium, from 127.0.0.1 (median of {args.runs}; "
          "the ratio of medians, and the median of each round's ratio)")
    print(f"| {'navigation to the first window painted, ms':44} | {'game':>8} | {'other':>8} "
          f"| {'ratio':>6} | {'rounds':>6} |")
    print(f"|{'-' * 46}|{'-' * 10}|{'-' * 10}|{'-' * 8}|{'-' * 8}|")
    for visit in ("cold", "repeat"):
        for other, what in (("bare", "bare page"), ("twin", "hand-written twin")):
            print(row(f"{visit}: the game against the {what}", times["game", visit],
                      times[other, visit], ratios(visit, other)))
    print(f"| {'fetched before the first window, KiB':44} | {raw / 1024:8.1f} |")
    print(f"| {'  the same, gzip -6, KiB':44} | {packed / 1024:8.1f} |")
    print(f"| {'  the same, brotli, KiB':44} | {squeezed / 1024:8.1f} |")
    print(f"| {program + '.wasm, KiB':44} | {os.path.getsize(wasm) / 1024:8.1f} |")
    print(f"| {'  the same, gzip -6, KiB':44} | {wasm_packed / 1024:8.1f} |")
    print(f"| {'the whole site, KiB':44} | {site / 1024:8.1f} |")
    print("Fetched before the first window: " + ", ".join(files))

    # Where the game's cold start goes: each file's download, then the page's own marks.
    print("\nThe game's cold start, ms from navigation (median of the rounds)")
    steps = [("index.html", "the page downloaded")]
    for f, what in (("toolkit.css", "the stylesheet"), ("zulmara-sans.woff2", "the font"),
                    ("zulmara-sans-bold.woff2", "its bold face"),
                    (program + ".js", "the script"), (program + ".wasm", "the .wasm")):
        steps.append((f, f"{what} downloaded"))
    for name, what in steps:
        spans = [ends[name] for _, ends, _ in traces if name in ends]
        if spans:
            print(f"| {what:44} | {statistics.median(s[0] for s in spans):8.1f} "
                  f"| {statistics.median(s[1] for s in spans):8.1f} |")
    for mark, what in (("inline", "the page's own script runs"),
                       ("script-start", "the program's script starts"), ("script", "the program's script has run"), ("compiled", "the .wasm compiled and ready"),
                       ("runtime", "the runtime up, the font in"), ("main", "main starts"),
                       ("shown", "the first window shown"),
                       ("first-window", "the first window shown, a frame on"),):
        seen = [marks[mark] for _, _, marks in traces if mark in marks]
        if seen:
            print(f"| {what:44} | {'':8} | {statistics.median(seen):8.1f} |")
    print(f"| {'the first window painted':44} | {'':8} "
          f"| {statistics.median(t[0] for t in traces):8.1f} |")

    print("\nThe same under the DevTools' tracing, once (ms)")
    for what, ms in traced:
        print(f"| {what:80} | {ms:8.1f} |")


if __name__ == "__main__":
    main()
