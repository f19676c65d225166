#!/usr/bin/env python3
"""Writes the web version's page, index.html, into its site: the page beside this script with
the toolkit's script in it and the game's first window as the program draws it, for the page
to show before the program has come.

The window is the program's own: the page without it is opened in headless Chromium, and what
the program drew by the time it first waits for the player is written into the page, hidden
until the page's script has placed it, with the numbers the program gave its elements, its
names of the keys and the control it focused. Then the page is opened again with the program
held back, and the window the page shows is held to the one the program draws in the page
without it, in every element, attribute and box, and so is the window once the program has
taken it over; on a desktop's screen, on an odd one and on a phone's. Where they differ, this
says how and fails, and so does the build.
The page's own script and the page's side of the toolkit's script go into the page as
Emscripten's own minifier makes them, without their comments and spaces, as the program's
script is made; the rest comes with the program. So do the window font's measures, of which
the page holds those of the letters in its window, for the fit of its lines before the program
has come.
Usage: first_window.py <site> <toolkit.js> <font_measures.js> <node>
                       <Emscripten's acorn-optimizer.js>"""

import io
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "..")
sys.path.insert(0, os.path.join(root, "tools"))
sys.path.insert(0, os.path.join(root, "tests", "web"))
import serve  # noqa: E402

TEMPLATE = os.path.join(here, "index.html")
TOOLKIT, WINDOW, DRAW = "// @TOOLKIT@", "<!-- @FIRST-WINDOW@ -->", "// @DRAW@"
WAIT = 60  # seconds: generous, for a loaded machine

# Screens the page is held to the program on: a desktop's, an odd one, a phone's upright.
SCREENS = {"desktop": (1024, 768, 1, False), "odd": (801, 577, 1, False),
           "phone": (390, 844, 3, True)}

# Everything the page shows in its desk, as the comparison reads it: each element's tag, its
# attributes (its style as a sorted list of declarations), its box on the screen and its
# children, the text's too; the page's own state around it (the desk's fit, the line about
# turning the phone, what has the keyboard) and the toolkit's record of it.
DESCRIBE = """
  const t = Module.toolkit;
  const box = (e) => { const r = e.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 100) / 100); };
  const describe = (e) => {
    if (e.nodeType === Node.TEXT_NODE) return e.data;
    const attributes = {};
    for (const a of e.attributes) {
      attributes[a.name] = a.name !== 'style' ? a.value :
        [...e.style].sort().map((p) => p + ': ' + e.style.getPropertyValue(p)).join('; ');
    }
    if (e.tagName === 'TEXTAREA') attributes['(value)'] = e.value;
    return {element: e.tagName.toLowerCase() + (e.classList.length ? '.' +
              [...e.classList].join('.') : ''), attributes, box: box(e),
            children: [...e.childNodes].filter((c) => c.nodeType === Node.ELEMENT_NODE ||
              c.nodeType === Node.TEXT_NODE).map(describe)};
  };
  const focus = document.activeElement;
  return {desk: describe(document.getElementById('desktop')),
          page: document.documentElement.className,
          turn: document.getElementById('turn-the-phone').hidden,
          focus: focus && (focus.toolkitId || focus.tagName.toLowerCase()),
          toolkit: {scale: t.scale, top: t.top, elements: t.elements.length,
                    windows: t.elements.filter((e) => e && e.classList.contains('win'))
                      .map((w) => [w.toolkitId, w.focusId])}};"""

# The program's first window as it drew it, once it waits for the player with nothing queued
# (and the page has fitted it to the screen).
CAPTURE = """
  const t = Module.toolkit;
  const desk = document.getElementById('desktop');
  const wins = desk.querySelectorAll('.win');
  if (wins.length !== 1) return 'the program shows ' + wins.length + ' windows';
  const win = wins[0];
  const drawn = [...desk.querySelectorAll('.win, .control')];
  const made = t.elements.filter((e) => e);
  const elsewhere = made.filter((e) => !win.contains(e));
  if (elsewhere.length) return 'the program made more than its first window: ' +
    elsewhere.map((e) => e.tagName + '.' + e.className).join(', ');
  for (const e of drawn) {
    if (e.tagName === 'TEXTAREA' && e.value !== e.defaultValue) return 'a memo with text';
    if (e.tagName === 'CANVAS' && e.hasAttribute('width')) return 'a picture drawn';
  }
  const copy = win.cloneNode(true);
  copy.hidden = true;  // until the page's script has placed it
  return {html: copy.outerHTML, ids: drawn.map((e) => e.toolkitId), keys: t.keys,
          focus: win.focusId, text: win.textContent};"""

SETTLED = """
  const t = Module.toolkit;
  return !!t && !!t.ready && t.queue.length === 0 && t.wake !== null && !t.fitFrame &&
         window.zulmaraExitCode === undefined"""


class Site:
    """The site on 127.0.0.1, its page given here; the program's scripts held back until `go`
    is set; no pictures (they would be drawn into the window at a moment of their own)."""

    def __init__(self, site):
        self.page = b""
        self.go = threading.Event()
        outer = self

        class Handler(serve.Handler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")  # every visit anew
                super().end_headers()

            def send_head(self):
                path = urllib.parse.urlparse(self.path).path
                if path in ("/", "/index.html"):
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(outer.page)))
                    self.end_headers()
                    return io.BytesIO(outer.page)
                if re.match(r"^/zulmara[^/]*\.js$", path):
                    outer.go.wait()
                if path.startswith("/pictures/"):
                    self.send_error(404)
                    return None
                return super().send_head()

        self.httpd = serve.server(site, 0, Handler)
        self.httpd.handle_error = lambda *args: None  # a page left while its files came
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"

    def stop(self):
        self.go.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def wait(d, url, what, script):
    """Until the script says true in the page opened at url."""
    from selenium.common.exceptions import WebDriverException
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        try:
            if d.execute_script("if (location.href !== arguments[0]) return false;" + script,
                                url):
                return
        except WebDriverException:  # asked as the page came: its script is cut off
            pass
        time.sleep(0.01)
    raise SystemExit(f"first_window.py: no {what} in {WAIT} s: " + "\n".join(
        str(e) for e in d.get_log("browser")))


loads = 0


def load(d, url):
    """Opens the page at an address of its own, which it gives."""
    global loads
    loads += 1
    url = f"{url}?{loads}"
    d.get(url)
    return url


def screen(d, name):
    width, height, density, phone = SCREENS[name]
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": density, "mobile": phone})
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": phone})


def window_faces(faces, text):
    """The faces' measures of the letters in the text only: what the page's measure of its
    lines needs (toolkit.js, width)."""
    letters = set(text)
    kept = {}
    for name, face in faces.items():
        only = lambda s: "".join(c for c in s if c in letters)  # noqa: E731
        advances = dict(zip(face["letters"], face["advances"]))
        kerning = {}
        for amount, pairs in face["kerning"].items():
            within = "".join(pairs[i:i + 2] for i in range(0, len(pairs), 2)
                             if set(pairs[i:i + 2]) <= letters)
            if within:
                kerning[amount] = within
        kept[name] = {**face, "letters": only(face["letters"]),
                      "advances": [advances[c] for c in only(face["letters"])],
                      "scripts": {s: only(v) for s, v in face["scripts"].items() if only(v)},
                      "kerning": kerning, "first": only(face["first"])}
    return kept


def page(template, toolkit, drawn=None, faces=None):
    """The page, with the toolkit's script, and with the window the program drew."""
    text = template.replace(TOOLKIT, toolkit.rstrip("\n"))
    if drawn is None:
        return text.replace(WINDOW, "").replace(DRAW, "")
    call = ("Toolkit.faces = %s;\n"
            "document.addEventListener(\"DOMContentLoaded\", function () {\n"
            "  Toolkit.draw(%s, %s, %s);\n});") % (
        json.dumps(window_faces(faces, drawn["text"]), ensure_ascii=False,
                   separators=(",", ":")).replace("</", "<\\/"),
        json.dumps(drawn["ids"]), json.dumps(drawn["keys"], sort_keys=True).replace("</", "<\\/"),
        json.dumps(drawn["focus"]))
    return text.replace(WINDOW, drawn["html"]).replace(DRAW, call)


def differences(a, b, where="desk"):
    """Where two descriptions differ, as lines."""
    if type(a) is not type(b):
        return [f"{where}: {a!r} / {b!r}"]
    if isinstance(a, dict):
        found = []
        for key in sorted(set(a) | set(b)):
            found += differences(a.get(key), b.get(key),
                                 where if key == "children" else f"{where}.{key}")
        return found
    if isinstance(a, list):
        if len(a) != len(b):
            return [f"{where}: {len(a)} / {len(b)} items: {a!r} / {b!r}"]
        found = []
        for i, (x, y) in enumerate(zip(a, b)):
            name = x.get("element", i) if isinstance(x, dict) else i
            found += differences(x, y, f"{where}/{name}")
        return found
    return [] if a == b else [f"{where}: {a!r} / {b!r}"]


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    site, toolkit_path, measures_path, node, minifier = sys.argv[1:]
    from engines import chromium
    with open(TEMPLATE, encoding="utf-8") as f:
        template = f.read()
    def minified(path):
        return subprocess.run(
            [node, minifier, path, "minifyWhitespace"], check=True, capture_output=True,
            text=True, env={**os.environ, "NODE_PATH": "/usr/share/nodejs"}).stdout

    toolkit = minified(toolkit_path)
    # The page's own script too (its first), as the toolkit's.
    own = re.search(r"<script>\n(.*?)\n</script>", template, re.S)
    with tempfile.NamedTemporaryFile("w", suffix=".js", encoding="utf-8") as f:
        f.write(own[1])
        f.flush()
        template = (template[:own.start(1)] + minified(f.name).rstrip("\n") +
                    template[own.end(1):])
    with open(measures_path, encoding="utf-8") as f:
        faces = json.loads(re.search(r"Module\.toolkit\.faces = (.*);\s*$", f.read(), re.S)[1])
    for marker in (TOOLKIT, WINDOW, DRAW):
        if template.count(marker) != 1:
            raise SystemExit(f"first_window.py: {TEMPLATE} should hold {marker} once")
    if "</script" in toolkit.lower():
        raise SystemExit(f"first_window.py: {toolkit_path} would end the page's script")
    bare = page(template, toolkit).encode()
    server = Site(site)
    d = chromium()
    d.set_script_timeout(5)
    failures = []
    try:
        # The page is the player's, with the keyboard.
        d.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
        own = {}
        final = None
        for name in SCREENS:
            screen(d, name)
            server.page, server.go = bare, threading.Event()
            server.go.set()
            url = load(d, server.url)
            wait(d, url, "first window from the program", SETTLED)
            if final is None:
                drawn = d.execute_script(CAPTURE)
                if isinstance(drawn, str):
                    raise SystemExit("first_window.py: " + drawn)
                final = page(template, toolkit, drawn, faces)
            own[name] = d.execute_script(DESCRIBE)
        for name in SCREENS:
            screen(d, name)
            server.page, server.go = final.encode(), threading.Event()
            url = load(d, server.url)
            wait(d, url, "first window from the page",
                 "return !!performance.getEntriesByName('drawn').length")
            time.sleep(0.05)  # a frame or two: nothing the page does after it may change it
            before = d.execute_script(DESCRIBE)
            server.go.set()
            wait(d, url, "take-over", SETTLED)
            after = d.execute_script(DESCRIBE)
            taken = d.execute_script("const t = Module.toolkit; return [t.claimed, t.drawn]")
            if taken[0] != len(drawn["ids"]) or taken[1] != taken[0]:
                failures.append(f"On the {name}'s screen, the program took over only "
                                f"{taken[0]} of the page's {len(drawn['ids'])} elements "
                                "and drew the rest itself")
            for when, seen in (("before the program", before), ("taken over", after)):
                found = differences(seen, own[name])
                if found:
                    failures.append(f"On the {name}'s screen, the page's first window "
                                    f"{when} (left) is not the program's own (right):")
                    failures += ["  " + line for line in found[:40]]
    finally:
        d.quit()
        server.stop()
    if failures:
        raise SystemExit("first_window.py:\n" + "\n".join(failures))
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(final)


if __name__ == "__main__":
    main()
