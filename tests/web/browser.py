"""The web version in a real browser: the site served on 127.0.0.1 as a static host serves it,
one of the engines of engines.py (headless Chromium unless told), and the player in front of
it. The player clicks with the browser's own pointer events at client coordinates of the
windows' designs, presses real keys, reads the windows as the page shows them and keeps a
screenshot of every step."""

import json
import os
import shutil
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import engines  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from engines import SIZE, WAIT, Server, chromium  # noqa: E402,F401
from xsession import Timeout, wait_for  # noqa: E402

# The page's own frame around a window's client area.
FRAME = (3, 22, 3, 3)  # left, top, right, bottom
# The program each engine's browser runs: Debian's Chromium and Firefox ESR suspend
# WebAssembly themselves (JSPI), WebKitGTK does not (Asyncify).
PROGRAMS = {"chromium": "zulmara-jspi.js", "firefox": "zulmara-jspi.js", "webkit": "zulmara.js"}


class Page:
    """The game's page in the browser, with the player in front of it."""

    def __init__(self, test, site, artefacts, scale=1, language="ru", scripts=True, jspi=True,
                 engine="chromium", phone=None, held=None):
        self.engine = engine
        self.jspi = jspi and PROGRAMS[engine] == "zulmara-jspi.js"  # the program it runs
        self.test = test
        self.artefacts = artefacts
        shutil.rmtree(artefacts, ignore_errors=True)
        os.makedirs(artefacts)
        self.shots = 0
        self.looks = None  # a look.Recorder that keeps the scene of every screenshot
        self.started = time.monotonic()
        self.trace_file = open(os.path.join(artefacts, "trace.txt"), "w")
        self.server = Server(site, held)
        test.addCleanup(self.server.stop)
        if phone:  # a phone's screen in CSS pixels and its density
            self.b = engines.launch(engine, phone[2], language, phone[:2], phone=True)
        elif engine == "chromium":
            self.b = engines.Chromium(scale, language, SIZE, False, scripts=scripts)
        else:
            self.b = engines.launch(engine, scale, language)
        self.d = self.b.d  # Chromium's WebDriver, for what only the DevTools protocol does
        test.addCleanup(self.stop)
        test.game = self
        self.prepare()
        self.get(self.server.url)

    def prepare(self):
        """Before the page loads: it has the keyboard, as the player's page does (a headless
        browser may give it none); without jspi, as a browser that cannot suspend WebAssembly
        by itself."""
        if self.engine == "chromium":
            self.focus(True)
        if not self.jspi and PROGRAMS[self.engine] == "zulmara-jspi.js":
            self.b.before_every_page("delete WebAssembly.Suspending; delete WebAssembly.promising;")

    def get(self, url):
        self.b.get(url)

    def refresh(self):
        self.b.refresh()

    def program(self):
        """The program the page loaded, once it asks for it (after its own first window):
        built for JSPI, or with Asyncify."""
        return wait_for("the program's script", lambda: self.js(
            "return [...document.scripts].map(s => s.src.split('/').pop())"
            ".find(s => s.startsWith('zulmara'))"), WAIT)

    def focus(self, on):
        self.d.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": on})

    def stop(self):
        try:
            with open(os.path.join(self.artefacts, "console.txt"), "w") as f:
                for entry in self.console():
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        finally:
            self.trace_file.close()
            self.b.quit()

    def console(self):
        """What the page wrote to the console since last asked."""
        return self.b.console()

    def describe(self):
        try:
            state = self.js("return document.body.innerText")
        except Exception as e:
            state = repr(e)
        return f"---- the page's text:\n{state}\n---- the console:\n" + "\n".join(
            str(e) for e in self.console())

    def trace(self, message):
        self.trace_file.write(f"{time.monotonic() - self.started:8.3f} {message}\n")
        self.trace_file.flush()

    def js(self, script, *args):
        return self.b.js(script, *args)

    def js_async(self, script, *args):
        return self.b.js_async(script, *args)

    def screenshot(self, name):
        self.shots += 1
        self.trace(f"screenshot {name}")
        path = os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png")
        self.b.screenshot(path)
        if self.looks:
            self.looks.step(name, path)
        return path

    # ---- Windows ------------------------------------------------------------------------

    FIND = """
      const title = arguments[0];
      const all = [...document.querySelectorAll('.win, dialog.box')];
      const found = all.filter(w => (w.tagName === 'DIALOG' ? w.open : !w.hidden) &&
                                    w.querySelector('.caption').textContent === title);
      all.length = 0;
      all.push(...found);"""

    def windows(self, title):
        return self.js(self.FIND + "return all.length;", title)

    def window(self, title, timeout=WAIT):
        """Waits for the page's one window or box with this caption."""
        self.trace(f'wait for "{title}"')
        found = wait_for(f'window "{title}"', lambda: self.ended() or self.windows(title),
                         timeout)
        if found is True:
            self.test.fail(f'the game ended instead of showing "{title}"')
        self.test.assertEqual(found, 1, f'one window "{title}"')
        return title

    def visible(self, title):
        return bool(self.windows(title))

    def gone(self, title, timeout=WAIT):
        wait_for(f'"{title}" to go', lambda: not self.windows(title), timeout)

    def geometry(self, title):
        """The window's outer rectangle in the page: x, y, width, height."""
        r = self.js(self.FIND + "const b = all[0].getBoundingClientRect();"
                    "return [b.left, b.top, b.width, b.height];", title)
        return tuple(round(v) for v in r)

    def client(self, title):
        """The client area's top-left corner in the page."""
        r = self.js(self.FIND + "const c = all[0].querySelector('.client') || all[0];"
                    "const b = c.getBoundingClientRect(); return [b.left, b.top];", title)
        return r

    def settled(self):
        """The program waits for the page's next event, and none is queued."""
        return self.js("const t = Module.toolkit; return window.zulmaraExitCode !== undefined"
                       " || (!!t && t.queue.length === 0 && t.wake !== null)")

    def ended(self):
        return self.js("return window.zulmaraExitCode !== undefined")

    def exit_code(self, timeout=WAIT):
        wait_for("the end of the game", self.ended, timeout)
        self.test.assertIn("Игра окончена", self.js("return document.body.innerText"))
        return self.js("return window.zulmaraExitCode")

    # ---- The player ---------------------------------------------------------------------

    def mouse(self, kind, x, y):
        """The mouse moved, pressed or released at a point of the page, by the DevTools'
        names of those events ("mouseMoved", "mousePressed", "mouseReleased")."""
        self.b.pointer({"mouseMoved": "move", "mousePressed": "down",
                        "mouseReleased": "up"}[kind], x, y)

    def click_page(self, x, y):
        self.b.click(x, y)

    def click(self, title, point):
        left, top = self.client(title)
        self.trace(f'click "{title}" at {point}')
        self.click_page(left + point[0] + 0.5, top + point[1] + 0.5)

    def drag(self, title, dx, dy):
        """Drags the window by its title bar."""
        x, y, _, _ = self.geometry(title)
        self.b.pointer("move", x + 40, y + 12)
        self.b.pointer("down", x + 40, y + 12)
        for step in range(1, 6):
            self.b.pointer("move", x + 40 + dx * step / 5, y + 12 + dy * step / 5)
        self.b.pointer("up", x + 40 + dx, y + 12 + dy)
        wait_for("the window moved", lambda: self.geometry(title)[0] == x + dx, WAIT)

    def place_beside(self, title, other):
        """Moves the window off the other one, as a player drags a window aside."""
        g, o = self.geometry(title), self.geometry(other)
        self.drag(title, o[0] + o[2] + 8 - g[0], 0)

    def press_button(self, title, label):
        """Clicks the button of the window or box that says `label`."""
        r = self.js(self.FIND + "const b = [...all[0].querySelectorAll('button')]"
                    ".find(b => b.textContent === arguments[1]).getBoundingClientRect();"
                    "return [b.left + b.width / 2, b.top + b.height / 2];", title, label)
        self.click_page(*r)

    def click_caption(self, title):
        """Clicks the caption in the title bar of the window or box."""
        r = self.js(self.FIND + "const c = all[0].querySelector('.caption').getBoundingClientRect();"
                    "return [c.left + 8, c.top + c.height / 2];", title)
        self.trace(f'click the caption of "{title}"')
        self.click_page(*r)

    def close(self, title):
        """The close box in the window's title bar."""
        x, y, w, _ = self.geometry(title)
        self.click_page(x + w - 12, y + 3 + 9)

    def look(self, title):
        """What the window shows: its texts, the bar's value, its size and whether it takes
        input."""
        return self.js(self.FIND + """
          const w = all[0];
          if (!w) return null;
          const bars = [...w.querySelectorAll('[role=progressbar]')]
            .map(b => b.getAttribute('aria-valuenow'));
          const texts = [...w.querySelectorAll('.label, textarea, button, legend')]
            .filter(e => e.offsetParent !== null).map(e => e.value || e.textContent);
          const b = w.getBoundingClientRect();
          return JSON.stringify([texts, bars, b.width, b.height, w.inert]);""", title)

    def click_and_see(self, title, point, what):
        """Clicks once the window takes input, and waits until it looks different."""
        self.trace(f"click for {what}")
        wait_for(f'"{title}" taking input', lambda: not self.js(
            self.FIND + "return all[0].inert", title) and self.settled(), WAIT)
        before = self.look(title)
        self.click(title, point)
        wait_for(what, lambda: self.look(title) != before, WAIT)

    def keys(self, *keys):
        self.b.keys(*keys)
        wait_for("the keys handled", self.settled, WAIT)

    def focused(self):
        """The text of what has the keyboard."""
        return self.js("const e = document.activeElement;"
                       "return e ? (e.getAttribute('aria-label') || e.value || e.textContent) : null")

    def tab_to(self, text, limit=20):
        for _ in range(limit):
            if self.focused() == text:
                return
            self.keys(Keys.TAB)
        self.test.assertEqual(self.focused(), text, "Tab does not reach it")

    def choose(self, text):
        self.tab_to(text)
        self.keys(Keys.ENTER)

    def switch_to(self, title):
        """The window to the front with the keyboard, as a desktop's window switcher does."""
        self.js(self.FIND + "Module.toolkit.takeKeyboard(all[0])", title)
        wait_for("the window activated", self.settled, WAIT)

    def opened_tabs(self):
        """The addresses of the tabs the page opened."""
        return [url for url in self.b.tabs() if not url.startswith(self.server.url)]

    def watch_size(self, title, done, timeout=WAIT):
        """Polls the window's outer size until done(size); returns every distinct size seen."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            g = self.geometry(title)
            if not seen or seen[-1] != g:
                seen.append(g)
            if done(g):
                return seen
            if time.monotonic() > deadline:
                raise Timeout(f"window size stuck at {g}; seen: {seen}")
            time.sleep(0.005)
