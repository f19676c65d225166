"""The web version's start in a browser: from navigation to the first window painted (the
page's first contentful paint) for the game's page against two yardsticks, round by round:

- bare.html: one empty window of the same size and caption, no font, centred by a line of
  script;
- twin.html: the game's first window written by hand (the caption and close box, the two
  labels, the empty skill bar, the button) with the game's stylesheet and its font, which it
  preloads as a careful page would, and no script.

The site is served from 127.0.0.1 as a host serves it: the page, its style, the scripts and
the .wasm compressed (gzip, or brotli where the browser asks for it), the .wasm as
application/wasm, without its offline worker (sw.js), which starts only after the first window.
Each round serves the pages from a server of its own, on a port never used before, so that its
first visit to each is cold (nothing of it in any cache) and a second one right after is a
repeat visit (the files in the HTTP cache). The same rounds load the game and its twin as a
phone (Chromium only: its emulation of a phone's screen and touch, its processor four times
slower, and a network of 20 ms and 4 MB/s, as wifi, or of 150 ms and 200 KB/s, a slow mobile
one), cold. For the game, also the moment the program has taken the first window over: its
first wait for the player with the window up, when a press would be answered.

In Chromium each first paint is also read from the DevTools' trace (its firstContentfulPaint
event, to the microsecond, where the page's own timeline gives it in steps of 4 ms).

Printed: per engine, the medians and the median of each round's ratio; the bytes the game's
page fetched before its first window, as they came; the .wasm's size; where the game's cold
start went (the page's marks and its resource timing); and, in Chromium, the same start once
under the DevTools' tracing: what the page's own thread spent on its context, the parse,
style, layout and paint, and V8 on the .wasm as it came and on its functions at their first
call.
Usage: bench.py <site> [--runs N] [--engines chromium,firefox,webkit]"""

import argparse
import gzip
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

import brotli

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import serve  # noqa: E402
import engines  # noqa: E402
from engines import chromium  # noqa: E402


class Quiet(serve.Handler):
    def log_message(self, *args):
        pass


class Host:
    """The pages served compressed from a port of their own, never used before: nothing of
    them is in any cache. Gives the address of the pages' folder."""

    def __init__(self, pages):
        self.httpd = serve.server(pages, 0, Quiet, compress=True)
        self.httpd.handle_error = lambda *args: None  # a page left while its files came

    def __enter__(self):
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.httpd.server_port}/"

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


# A phone as Chromium emulates it: its screen in CSS pixels and its density; its networks.
PHONE = (390, 844, 3)
NETWORKS = {"wifi": (20, 4_000_000), "slow": (150, 200_000)}  # round trip ms, bytes a second

# What the page did, in milliseconds from navigation: its first contentful paint, the files it
# fetched before it with their bytes as they came, the game's own marks and its main files'
# downloads. Null until the paint, and in the game's page until the program has taken over.
PROBE = """
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  if (!paint) return null;
  const marks = {};
  for (const m of performance.getEntriesByType('mark')) marks[m.name] = m.startTime;
  if (arguments[0] && !('ready' in marks)) return null;
  const at = paint.startTime;
  const nav = performance.getEntriesByType('navigation')[0];
  const resources = performance.getEntriesByType('resource');
  const ends = {'index.html': [0, nav.responseEnd]};
  for (const r of resources) ends[r.name.split('/').pop()] = [r.startTime, r.responseEnd];
  const before = [[nav.name, nav.encodedBodySize]].concat(resources.filter(
    r => r.startTime < at).map(r => [r.name, r.encodedBodySize]));
  return [at, before, ends, marks];"""


# The trace events that tell of a page's navigation and its first contentful paint, to the
# microsecond: the page's own timeline gives that paint in steps of some milliseconds.
PAINTED = "loading,blink.user_timing"


class Browser:
    """An engine's browser as the tests drive it (tests/web/engines.py): on a desktop's
    screen, or as a phone (Chromium: its screen and touch, its processor four times slower,
    and a network of NETWORKS). Chromium's traces its first paints as well."""

    def __init__(self, engine, phone=False):
        self.traced = engine == "chromium"
        if self.traced:
            self.b = engines.Chromium(PHONE[2] if phone else 1, "ru",
                                      PHONE[:2] if phone else engines.SIZE, phone,
                                      trace=PAINTED)
        else:
            self.b = engines.launch(engine)
        if phone:
            self.b.d.execute_cdp_cmd("Network.enable", {})
            self.b.d.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})

    def network(self, name):
        latency, rate = NETWORKS[name]
        self.b.d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency, "downloadThroughput": rate,
            "uploadThroughput": rate})

    def load(self, url, game):
        """Loads the page; its first paint, and for the game its take-over, as PROBE gives,
        and the first paint as traced (None where it is not)."""
        self.b.get("about:blank")
        if self.traced:
            self.b.d.get_log("performance")  # what came before
        self.b.get(url)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = self.b.js(PROBE, game)
            if found:
                return found + [self.traced_paint(url) if self.traced else None]
            time.sleep(0.01)
        raise RuntimeError(f"no paint at {url}")

    def traced_paint(self, url):
        """The first contentful paint of the page last loaded from url, in ms from its
        navigation, as the trace has it: its events come once the browser has left it."""
        self.b.get("about:blank")
        events = []
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            for entry in self.b.d.get_log("performance"):
                message = json.loads(entry["message"])["message"]
                if message["method"] == "Tracing.dataCollected":
                    events.append(message["params"])
            starts = [e["ts"] for e in events if e.get("name") == "navigationStart" and
                      e["args"].get("data", {}).get("documentLoaderURL", "") == url]
            if starts:
                paints = [e["ts"] for e in events if e.get("name") == "firstContentfulPaint"
                          and e["ts"] >= starts[-1]]
                if paints:
                    return (min(paints) - starts[-1]) / 1000
            time.sleep(0.05)
        return None

    def quit(self):
        self.b.quit()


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
        d.get(url)
        deadline = time.monotonic() + 60
        while not d.execute_script(PROBE, True) and time.monotonic() < deadline:
            time.sleep(0.01)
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
    ready = marks.get("ready", paint)
    own = [e for e in events if e.get("pid") == page and e.get("tid") == page and
           e.get("ph") == "X" and t0 <= e["ts"] < paint]

    def spent(name, url_end=None, until=paint):
        return sum(e.get("dur", 0) for e in events if e.get("pid") == page and
                   e.get("tid") == page and e.get("ph") == "X" and t0 <= e["ts"] < until and
                   e["name"] == name and (url_end is None or e["args"].get("data", {}).get(
                       "url", "").endswith(url_end)))
    lazy = [e for e in events if e.get("name") == "wasm.CompileLazy" and t0 <= e["ts"] < ready]
    streamed = sum(e.get("dur", 0) for e in events if e.get("name") in (
        "wasm.ValidateFunctionsStreaming", "v8.wasm.compileConsume") and t0 <= e["ts"] < ready)
    rows = [("the page's context for scripts made", spent("LocalWindowProxy::Initialize")),
            ("the page parsed (with its own script where that is in the page)",
             spent("ParseHTML")),
            ("the page's own script run", spent("EvaluateScript", "/")),
            ("style and layout on the page's thread", spent("UpdateLayoutTree") + spent("Layout")),
            ("paint on the page's thread", spent("PrePaint") + spent("Paint")),
            ("navigation to the first window painted, traced", paint - t0),
            ("the .wasm compiled as it came (V8's threads), until the take-over", streamed),
            (f"the .wasm's functions compiled at their first call before the take-over "
             f"({len(lazy)})", sum(e.get("dur", 0) for e in lazy)),
            ("main to the program's first window shown", marks["shown"] - marks["main"]
             if "shown" in marks and "main" in marks else None),
            ("the page's thread busy between the first paint and the take-over",
             sum(e.get("dur", 0) for e in events if e.get("pid") == page and
                 e.get("tid") == page and e.get("ph") == "X" and paint <= e["ts"] < ready and
                 e["name"] == "RunTask")),
            ("navigation to the program's take-over, traced", ready - t0)]
    del own
    return [(what, us / 1000) for what, us in rows if us is not None]


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio_row(name, game, other):
    ratios = [g / o for g, o in zip(game, other)]
    g, o = median(game), median(other)
    return (f"| {name:46} | {g:8.1f} | {o:8.1f} | {g / o:6.2f} | {median(ratios):6.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--engines", default="chromium")
    parser.add_argument("--no-phone", action="store_true", help="leave out the phones")
    parser.add_argument("--raw", help="every load appended to this file as a line of JSON")
    args = parser.parse_args()
    wanted = args.engines.split(",")
    pages = tempfile.mkdtemp()
    game_dir = os.path.join(pages, "game")
    shutil.copytree(args.site, game_dir)
    if os.path.exists(os.path.join(game_dir, "sw.js")):
        os.remove(os.path.join(game_dir, "sw.js"))
    twin_dir = os.path.join(pages, "twin")
    os.makedirs(os.path.join(twin_dir, "fonts"))
    fonts = [os.path.join("fonts", f) for f in os.listdir(os.path.join(args.site, "fonts"))
             if f.endswith(".woff2")]  # each face, in one file or two
    for f in ["toolkit.css"] + fonts:
        shutil.copy(os.path.join(args.site, f), os.path.join(twin_dir, f))
    shutil.copy(os.path.join(here, "twin.html"), os.path.join(twin_dir, "index.html"))
    shutil.copy(os.path.join(here, "bare.html"), os.path.join(pages, "bare.html"))
    raw = open(args.raw, "a") if args.raw else None

    # (engine, where, visit, page) -> [ms]; the game's take-over from navigation alike.
    times, ready = {}, {}
    finer = {}  # the same as traced, where they are (Chromium)
    traces = {}  # engine -> the game's cold starts on the loopback
    fetched = None
    browsers = {}
    try:
        for engine in wanted:
            browsers[engine, "desktop"] = Browser(engine)
        if "chromium" in wanted and not args.no_phone:
            browsers["chromium", "phone"] = Browser("chromium", phone=True)
        for round_ in range(args.runs):
            for (engine, screen), browser in browsers.items():
                for where in ["loopback"] if screen == "desktop" else list(NETWORKS):
                    if screen == "phone":
                        browser.network(where)
                    order = ["game", "twin", "bare"] if screen == "desktop" else ["game", "twin"]
                    if round_ % 2:
                        order.reverse()  # neither always first
                    visits = ("cold", "repeat") if where == "loopback" else ("cold",)
                    with Host(pages) as base:
                        for page in order:
                            url = base + ("bare.html" if page == "bare" else page + "/")
                            for visit in visits:
                                at, before, ends, marks, traced = browser.load(url,
                                                                               page == "game")
                                times.setdefault((engine, where, visit, page), []).append(at)
                                if traced is not None:
                                    finer.setdefault((engine, where, visit, page), []).append(
                                        traced)
                                if page == "game":
                                    ready.setdefault((engine, where, visit), []).append(
                                        marks["ready"])
                                    if (where, visit) == ("loopback", "cold"):
                                        if engine == "chromium":
                                            fetched = before
                                        traces.setdefault(engine, []).append((at, ends, marks))
                                if raw:
                                    raw.write(json.dumps({
                                        "engine": engine, "where": where, "visit": visit,
                                        "page": page, "round": round_, "paint": at,
                                        "traced": traced,
                                        "ready": marks.get("ready")}) + "\n")
                                    raw.flush()
    finally:
        for browser in browsers.values():
            browser.quit()
        if raw:
            raw.close()
    traced = None
    if "chromium" in wanted:
        with Host(pages) as base:
            traced = traced_start(base + "game/")

    print(f"\nThe web version's start, from 127.0.0.1, served compressed (median of {args.runs} "
          "rounds; the ratio of the medians, and the median of each round's ratio)")
    print(f"| {'navigation to the first window painted, ms':46} | {'game':>8} | {'other':>8} "
          f"| {'ratio':>6} | {'rounds':>6} |")
    print(f"|{'-' * 48}|{'-' * 10}|{'-' * 10}|{'-' * 8}|{'-' * 8}|")
    for engine in wanted:
        for where in ("loopback", "wifi", "slow"):
            for visit in ("cold", "repeat"):
                game = times.get((engine, where, visit, "game"))
                if not game:
                    continue
                screen = "desktop" if where == "loopback" else f"phone on {where}"
                for other in ("twin", "bare"):
                    if (engine, where, visit, other) in times:
                        print(ratio_row(f"{engine}, {screen}, {visit}: against the {other}",
                                        game, times[engine, where, visit, other]))
                    finest = [finer.get((engine, where, visit, p)) for p in ("game", other)]
                    if all(finest) and len(finest[0]) == len(finest[1]):
                        print(ratio_row("  the same, as traced", *finest))
                takeover = ready[engine, where, visit]
                after = [r - g for r, g in zip(takeover, game)]
                print(f"| {'  the program taken over, from navigation':46} | "
                      f"{median(takeover):8.1f} |")
                print(f"| {'  the same, after the first window':46} | {median(after):8.1f} |")

    if fetched:
        site_bytes = sum(os.path.getsize(os.path.join(r, f))
                         for r, _, fs in os.walk(args.site) for f in fs)
        names = [u.split("/game/", 1)[-1] or "index.html" if "/game/" in u else u
                 for u, _ in fetched]
        raw_bytes = sum(os.path.getsize(os.path.join(game_dir, n)) for n in names
                        if os.path.exists(os.path.join(game_dir, n)))
        came = sum(size for _, size in fetched)
        print(f"| {'fetched before the first window, KiB':46} | {raw_bytes / 1024:8.1f} |")
        print(f"| {'  as it came, compressed, KiB':46} | {came / 1024:8.1f} |")
        for program in ("zulmara-jspi", "zulmara"):
            with open(os.path.join(args.site, program + ".wasm"), "rb") as data:
                wasm = data.read()
            print(f"| {program + '.wasm, KiB':46} | {len(wasm) / 1024:8.1f} |")
            print(f"| {'  the same, gzip -6 / brotli, KiB':46} | "
                  f"{len(gzip.compress(wasm, 6)) / 1024:8.1f} | {len(brotli.compress(wasm)) / 1024:8.1f} |")
        print(f"| {'the whole site, KiB':46} | {site_bytes / 1024:8.1f} |")
        print("Fetched before the first window: " + ", ".join(names))
    shutil.rmtree(pages)

    for engine, starts in traces.items():
        # Where the game's cold start goes: each file's download, then the page's own marks.
        program = "zulmara" if engine == "webkit" else "zulmara-jspi"
        print(f"\nThe game's cold start in {engine}, ms from navigation (median of the rounds)")
        steps = [("index.html", "the page downloaded")]
        for f, what in (("toolkit.css", "the stylesheet"), ("zulmara-sans.woff2", "the font"),
                        ("zulmara-sans-bold.woff2", "its bold face"),
                        (program + ".js", "the program's script"),
                        (program + ".wasm", "the .wasm")):
            steps.append((f, f"{what} downloaded"))
        for name, what in steps:
            spans = [ends[name] for _, ends, _ in starts if name in ends]
            if spans:
                print(f"| {what:46} | {median([s[0] for s in spans]):8.1f} "
                      f"| {median([s[1] for s in spans]):8.1f} |")
        for mark, what in (("inline", "the page's own script runs"),
                           ("script-start", "the toolkit's script starts"),
                           ("drawn", "the page's first window placed"),
                           ("load", "the program asked for"),
                           ("script", "the program's script has run"),
                           ("compiled", "the .wasm compiled and ready"),
                           ("main", "main starts"), ("shown", "the program's window shown"),
                           ("ready", "the program waits for the player")):
            seen = [marks[mark] for _, _, marks in starts if mark in marks]
            if seen:
                print(f"| {what:46} | {'':8} | {median(seen):8.1f} |")
        print(f"| {'the first window painted':46} | {'':8} "
              f"| {median([t[0] for t in starts]):8.1f} |")
    if traced:
        print("\nThe same under the DevTools' tracing, once (ms)")
        for what, ms in traced:
            print(f"| {what:80} | {ms:8.1f} |")


if __name__ == "__main__":
    main()
