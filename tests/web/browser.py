"""The web version in a real browser: the site served on 127.0.0.1 as a static host serves it,
headless Chromium driven through WebDriver, and the player in front of it. The player clicks
with the browser's own pointer events (the DevTools protocol's Input domain) at client
coordinates of the windows' designs, presses real keys, reads the windows as the page shows
them and keeps a screenshot of every step."""

import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import serve  # noqa: E402
from xsession import Timeout, wait_for  # noqa: E402

WAIT = 15  # seconds: generous, for a loaded machine
# The page's own frame around a window's client area.
FRAME = (3, 22, 3, 3)  # left, top, right, bottom


class Server:
    """The site on 127.0.0.1 as ./play.sh web serves it (tools/serve.py), quietly; with held,
    the files whose paths match that pattern wait for release() (a slow network's program)."""

    def __init__(self, site, held=None):
        released = self.released = threading.Event()
        if held is None:
            released.set()

        class Handler(serve.Handler):
            def log_message(self, *args):
                pass

            def send_head(self):
                if held and re.search(held, self.path):
                    released.wait()
                return super().send_head()

        self.httpd = serve.server(site, 0, Handler)
        self.httpd.handle_error = lambda *args: None  # a page left while its files came
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"

    def release(self):
        self.released.set()

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium(scale=1, language="ru", size=(1024, 768), scripts=True, trace=None,
             page_load="normal"):
    """Headless Chromium with a fresh profile, at a device scale factor, in a language; with
    trace, the DevTools' trace events of those categories in the driver's performance log;
    with page_load "none", a page opened is not waited for."""
    options = webdriver.ChromeOptions()
    options.page_load_strategy = page_load
    options.binary_location = "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="chromium-")
    # Chromium's sandbox cannot start as root; a player's browser keeps it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    for argument in ["--headless=new", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--disable-default-apps",
                     f"--user-data-dir={profile}", f"--force-device-scale-factor={scale}",
                     f"--window-size={size[0]},{size[1]}", f"--lang={language}",
                     # Nothing leaves the machine: the author's address resolves nowhere.
                     "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"]:
        options.add_argument(argument)
    prefs = {"intl.accept_languages": language}
    if not scripts:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    options.add_experimental_option("prefs", prefs)
    logs = {"browser": "ALL"}
    if trace:
        logs["performance"] = "ALL"
        options.add_experimental_option("perfLoggingPrefs", {
            "enableNetwork": False, "enablePage": False, "traceCategories": trace})
    options.set_capability("goog:loggingPrefs", logs)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    quit_browser = driver.quit

    def quit_and_forget():  # every caller's quit leaves no profile behind in the temp folder
        try:
            quit_browser()
        finally:
            shutil.rmtree(profile, ignore_errors=True)

    driver.quit = quit_and_forget
    return driver


class Page:
    """The game's page in the browser, with the player in front of it."""

    def __init__(self, test, site, artefacts, scale=1, language="ru", scripts=True, jspi=True,
                 held=None):
        self.jspi = jspi
        self.test = test
        self.artefacts = artefacts
        shutil.rmtree(artefacts, ignore_errors=True)
        os.makedirs(artefacts)
        self.shots = 0
        self.started = time.monotonic()
        self.trace_file = open(os.path.join(artefacts, "trace.txt"), "w")
        self.server = Server(site, held)
        test.addCleanup(self.server.stop)
        # A page whose program is held back would hold up its load, which the driver would
        # otherwise wait for.
        self.d = chromium(scale, language, scripts=scripts,
                          page_load="none" if held else "normal")
        test.addCleanup(self.stop)
        test.game = self
        self.prepare()
        self.d.get(self.server.url)

    def prepare(self):
        """Before the page loads: it has the keyboard, as the player's page does (a headless
        browser may give it none); without jspi, as a browser that cannot suspend WebAssembly
        by itself."""
        self.focus(True)
        if not self.jspi:
            self.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                "source": "delete WebAssembly.Suspending; delete WebAssembly.promising;"})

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
                for entry in self.d.get_log("browser"):
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        finally:
            self.trace_file.close()
            self.d.quit()

    def describe(self):
        try:
            state = self.js("return document.body.innerText")
        except Exception as e:
            state = repr(e)
        return f"---- the page's text:\n{state}\n---- the console:\n" + "\n".join(
            str(e) for e in self.d.get_log("browser"))

    def trace(self, message):
        self.trace_file.write(f"{time.monotonic() - self.started:8.3f} {message}\n")
        self.trace_file.flush()

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def screenshot(self, name):
        self.shots += 1
        self.trace(f"screenshot {name}")
        self.d.save_screenshot(os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png"))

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

    def mouse(self, kind, x, y, clicks=1):
        self.d.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" else "none",
            "clickCount": clicks if kind != "mouseMoved" else 0})

    def click_page(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def click(self, title, point):
        left, top = self.client(title)
        self.trace(f'click "{title}" at {point}')
        self.click_page(left + point[0] + 0.5, top + point[1] + 0.5)

    def drag(self, title, dx, dy):
        """Drags the window by its title bar."""
        x, y, _, _ = self.geometry(title)
        self.mouse("mouseMoved", x + 40, y + 12)
        self.mouse("mousePressed", x + 40, y + 12)
        for step in range(1, 6):
            self.mouse("mouseMoved", x + 40 + dx * step / 5, y + 12 + dy * step / 5)
        self.mouse("mouseReleased", x + 40 + dx, y + 12 + dy)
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
        actions = ActionChains(self.d)
        for key in keys:
            if isinstance(key, tuple):  # with a modifier: (modifier, key)
                actions.key_down(key[0]).send_keys(key[1]).key_up(key[0])
            else:
                actions.send_keys(key)
        actions.perform()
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
        targets = self.d.execute_cdp_cmd("Target.getTargets", {})["targetInfos"]
        return [t["url"] for t in targets
                if t["type"] == "page" and not t["url"].startswith(self.server.url)]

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
