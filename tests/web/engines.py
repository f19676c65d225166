"""The browsers the page is played in, each from Debian's archive behind one small interface:
Chromium (headless, through ChromeDriver and the DevTools protocol), Firefox ESR (on a private
Xvfb with a window manager, through WebDriver BiDi, which it speaks itself: Debian has no
geckodriver) and WebKitGTK's MiniBrowser (on a private Xvfb, through WebKitWebDriver). Each is
started with a fresh profile that is removed when it quits, at a device scale factor and in a
language; the page sees that language as the player's (navigator.language), and WebKit gets a
Russian or English locale of its own for it. The tests and the benchmark load pages, run
script, take screenshots, move the pointer, press keys, tap, read the console and see the
tabs a page opened, the same way in every engine.

    b = launch("firefox", scale=1, language="ru")
    b.get(url); b.js("return document.title"); b.click(100, 200); b.quit()

Script is a function body that reads its arguments as `arguments`, as WebDriver's Execute
Script takes it, and returns what JSON can carry; a promise it returns is awaited."""

import asyncio
import base64
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import warnings

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as ChromeService
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.remote.webdriver import WebDriver as RemoteDriver
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions
from selenium.webdriver.webkitgtk.service import Service as WebKitService

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import serve  # noqa: E402
from xsession import Session, dies_with_us, wait_for  # noqa: E402

ENGINES = ("chromium", "firefox", "webkit")
SIZE = (1024, 768)  # the page's viewport in CSS pixels, as on a desktop
WAIT = 15  # seconds: generous, for a loaded machine
CHROMIUM = "/usr/bin/chromium"
FIREFOX = "/usr/bin/firefox-esr"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
# Taps or clicks at one spot closer in time than this are one double click to the browser.
DOUBLE_CLICK = 0.5  # seconds


class Server:
    """The site on 127.0.0.1 as ./play.sh web serves it (tools/serve.py), quietly; with held,
    the files whose paths match that pattern wait for release(), as a slow network's would."""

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
        report = self.httpd.handle_error

        def handle_error(request, address):  # a browser may drop a download it has no use for
            if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
                report(request, address)

        self.httpd.handle_error = handle_error
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_port}/"

    def release(self):
        self.released.set()

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class ScriptError(Exception):
    pass


def launch(engine, scale=1, language="ru", size=SIZE, phone=False):
    """A fresh browser of the engine named, with an empty page. With phone, size is a phone's
    screen in CSS pixels and scale its density, with touch and a coarse pointer (Chromium and
    Firefox: WebKitGTK emulates no phone)."""
    kinds = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
    if engine not in kinds:
        raise ValueError(f"no engine {engine!r}: one of {', '.join(ENGINES)}")
    return kinds[engine](scale, language, size, phone)


def chromium(scale=1, language="ru", size=SIZE, scripts=True, trace=None):
    """Headless Chromium's WebDriver with a fresh profile, at a device scale factor, in a
    language; with trace, the DevTools' trace events of those categories in the driver's
    performance log."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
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
    driver = webdriver.Chrome(service=ChromeService("/usr/bin/chromedriver"), options=options)
    quit_browser = driver.quit

    def quit_and_forget():  # every caller's quit leaves no profile behind in the temp folder
        try:
            quit_browser()
        finally:
            remove(profile)

    driver.quit = quit_and_forget
    return driver


def remove(folder):
    """Removes a browser's folder for good: a browser's last processes may still write to it
    for a moment after it has quit."""
    deadline = time.monotonic() + 5
    while True:
        shutil.rmtree(folder, ignore_errors=True)
        time.sleep(0.2)
        if not os.path.exists(folder) or time.monotonic() > deadline:
            return


def wrapped(body):
    """A WebDriver script body as a function of its arguments whose value comes back as JSON,
    a promise's awaited: what every engine's script returns alike."""
    return ("async function () { const value = await (function () {\n" + body +
            "\n}).apply(this, arguments); return JSON.stringify({ value }); }")


class Browser:
    """What every engine's browser does; each engine's class does it its own way."""

    name = None
    version = None
    headless = False
    # Chromium's own WebDriver (selenium), for what only the DevTools protocol does; else None.
    d = None
    # Seconds a load or a script may take (a page busy with a long job answers late).
    timeout = 120

    def __init__(self, scale, language, size, phone):
        self.scale = scale
        self.language = language
        self.size = size
        self.phone = phone
        self.last_click = None

    # ---- Pages and script -------------------------------------------------------------------

    def get(self, url):
        raise NotImplementedError

    def refresh(self):
        raise NotImplementedError

    def js(self, body, *args):
        raise NotImplementedError

    def js_async(self, body, *args):
        """A script that calls its last argument with its value."""
        return self.js("const args = [...arguments];"
                       "return new Promise((done) => (function () {\n" + body +
                       "\n}).apply(this, [...args, done]));", *args)

    def screenshot(self, path):
        """The viewport as its screen pixels show it, as PNG."""
        raise NotImplementedError

    def console(self):
        """What the page wrote to the console since last asked: dicts of level ("error",
        "warning", "info", "debug") and message."""
        raise NotImplementedError

    def tabs(self):
        """The addresses of every other tab or window."""
        raise NotImplementedError

    def set_cache(self, enabled):
        """The HTTP cache on or off, for cold loads; False where the engine cannot."""
        return False

    def before_every_page(self, source):
        """Script that every page loaded from now on runs before its own."""
        raise NotImplementedError(f"{self.name} runs no script before a page's own")

    def quit(self):
        raise NotImplementedError

    # ---- The player's hands -----------------------------------------------------------------

    def pointer(self, kind, x, y):
        """The mouse "move"s to, goes "down" or "up" at a point of the viewport (CSS pixels)."""
        raise NotImplementedError

    def pause_before_click(self, x, y):
        """A player clicking on through a dialogue leaves a pause between clicks at one spot,
        which the browser would otherwise count as a double click."""
        if self.counts_double_clicks and self.last_click is not None:
            when, lx, ly = self.last_click
            pause = DOUBLE_CLICK - (time.monotonic() - when)
            if abs(x - lx) <= 6 and abs(y - ly) <= 6 and pause > 0:
                time.sleep(pause)

    def click(self, x, y):
        self.pause_before_click(x, y)
        self.pointer("move", x, y)
        self.pointer("down", x, y)
        self.pointer("up", x, y)
        self.last_click = (time.monotonic(), x, y)

    counts_double_clicks = True

    def keys(self, *keys):
        """Presses keys in turn: WebDriver's key values (selenium's Keys) or characters; a
        tuple is a modifier held over a key."""
        raise NotImplementedError

    def touch(self, kind, x, y):
        """A finger goes "down" at, "move"s to or goes "up" at a point of the viewport."""
        raise NotImplementedError(f"{self.name} plays no touch")

    # A finger's swipe scrolls what it is on, as the browser's own panning does.
    touch_pans = True

    def tap(self, x, y):
        self.touch("down", x, y)
        self.touch("up", x, y)

    def swipe(self, x, y, dx, dy, steps=10):
        self.touch("down", x, y)
        for step in range(1, steps + 1):
            self.touch("move", x + dx * step / steps, y + dy * step / steps)
        self.touch("up", x + dx, y + dy)

    def viewport(self, width, height, scale):
        """The screen turned or changed: a phone's, in CSS pixels at a density."""
        raise NotImplementedError(f"{self.name} emulates no phone")


class WebDriver(Browser):
    """What a browser driven through classic WebDriver (selenium) does alike."""

    def get(self, url):
        self.d.get(url)

    def refresh(self):
        self.d.refresh()

    def js(self, body, *args):
        return self.d.execute_script(body, *args)

    def js_async(self, body, *args):
        return self.d.execute_async_script(body, *args)

    def screenshot(self, path):
        self.d.save_screenshot(path)

    def keys(self, *keys):
        actions = ActionChains(self.d, duration=0)
        for key in keys:
            if isinstance(key, tuple):  # with a modifier: (modifier, key)
                actions.key_down(key[0]).send_keys(key[1]).key_up(key[0])
            else:
                actions.send_keys(key)
        actions.perform()


# ---- Chromium ---------------------------------------------------------------------------------

class Chromium(WebDriver):
    """Headless Chromium: WebDriver for pages, script and keys, the DevTools protocol for the
    pointer, touch and the tabs; the page is given the keyboard as a player's page has it."""

    name = "chromium"
    headless = True
    counts_double_clicks = False  # each DevTools click says it is a first one

    def __init__(self, scale, language, size, phone, scripts=True, trace=None):
        super().__init__(scale, language, size, phone)
        # A phone is the desktop's browser with the phone's screen and touch emulated.
        self.d = chromium(1 if phone else scale, language, SIZE if phone else size,
                          scripts=scripts, trace=trace)
        self.version = self.d.capabilities.get("browserVersion")
        self.d.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
        if phone:
            self.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                   {"enabled": True, "maxTouchPoints": 5})
            self.viewport(size[0], size[1], scale)

    def console(self):
        levels = {"SEVERE": "error", "WARNING": "warning", "INFO": "info", "DEBUG": "debug"}
        return [{"level": levels.get(e["level"], e["level"].lower()), "message": e["message"]}
                for e in self.d.get_log("browser")]

    def tabs(self):
        targets = self.d.execute_cdp_cmd("Target.getTargets", {})["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        mine = self.d.current_window_handle
        return [t["url"] for t in pages if t["targetId"] != mine]

    def before_every_page(self, source):
        self.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def set_cache(self, enabled):
        self.d.execute_cdp_cmd("Network.enable", {})
        self.d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": not enabled})
        return True

    def quit(self):
        self.d.quit()

    def pointer(self, kind, x, y, clicks=1):
        # A move between the press and the release has the button held, as a mouse's has: the
        # DevTools' events otherwise tell the page that nothing is held.
        if kind != "move":
            self.held = kind == "down"
        kind = {"move": "mouseMoved", "down": "mousePressed", "up": "mouseReleased"}[kind]
        self.d.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" or self.held
            else "none", "buttons": 1 if self.held else 0,
            "clickCount": clicks if kind != "mouseMoved" else 0})

    held = False

    def touch(self, kind, x, y):
        kind = {"down": "touchStart", "move": "touchMove", "up": "touchEnd"}[kind]
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})

    def viewport(self, width, height, scale):
        upright = height > width
        self.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary" if upright else "landscapePrimary",
                                  "angle": 0 if upright else 90}})


# ---- Firefox ----------------------------------------------------------------------------------

class Bidi:
    """A WebDriver BiDi connection (python3-websockets, on an event loop of its own thread):
    commands wait for their answers; events go to the handlers of their methods."""

    def __init__(self, url):
        import websockets  # only Firefox needs it
        self.loop = asyncio.new_event_loop()
        self.handlers = {}
        self.pending = {}
        self.last_id = 0
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

        async def connect():
            return await websockets.connect(url, max_size=None, ping_interval=None)

        self.ws = self.wait(connect(), 30)
        self.reader = asyncio.run_coroutine_threadsafe(self.read(), self.loop)

    def wait(self, coroutine, timeout=None):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout)

    async def read(self):
        async for text in self.ws:
            message = json.loads(text)
            if "id" in message and message["id"] in self.pending:
                self.pending.pop(message["id"]).set_result(message)
            elif message.get("type") == "event":
                for handler in self.handlers.get(message["method"], []):
                    handler(message["params"])
        for waiting in self.pending.values():  # the browser went away
            waiting.set_exception(ConnectionError("the browser closed the connection"))

    async def send(self, method, params):
        self.last_id += 1
        answer = self.loop.create_future()
        self.pending[self.last_id] = answer
        await self.ws.send(json.dumps({"id": self.last_id, "method": method, "params": params}))
        return await answer

    def __call__(self, method, timeout=120, **params):
        message = self.wait(self.send(method, params), timeout)
        if message.get("type") == "error":
            raise ScriptError(f"{method}: {message['error']}: {message.get('message')}")
        return message["result"]

    def on(self, method, handler):
        self.handlers.setdefault(method, []).append(handler)

    def close(self):
        try:
            self.wait(self.ws.close(), 5)
        except Exception:
            pass
        self.loop.call_soon_threadsafe(self.loop.stop)


def local_value(value):
    """A Python value as BiDi's serialised script value."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [local_value(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[k, local_value(v)] for k, v in value.items()]}
    raise TypeError(f"no script value for {value!r}")


# Firefox's preferences for the tests, besides those its remote agent sets for automation.
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    # The link's tab opens behind the game's, which keeps the keyboard and its timers.
    "browser.tabs.loadDivertedInBackground": True,
    # Nothing leaves the machine: whatever is not on 127.0.0.1 goes to a proxy that is not there.
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.no_proxies_on": "127.0.0.1",
    "network.proxy.failover_direct": False,
}
# A phone: touch events and a coarse pointer, as on a phone's Firefox.
FIREFOX_PHONE_PREFS = {
    "dom.w3c_touch_events.enabled": 1,
    "ui.primaryPointerCapabilities": 1,
    "ui.allPointerCapabilities": 1,
}


class Display:
    """A private Xvfb with openbox for a browser that needs a window; the work folder holds its
    logs and whatever the browser keeps, and goes when it stops."""

    def __init__(self, prefix, screen):
        self.workdir = tempfile.mkdtemp(prefix=prefix)
        try:
            self.session = Session(self.workdir, os.path.join(self.workdir, "xvfb.log"),
                                   wm="openbox", screen=screen)
        except Exception:
            shutil.rmtree(self.workdir, ignore_errors=True)
            raise
        self.env = {"PATH": "/usr/bin:/bin", "DISPLAY": self.session.display,
                    "HOME": self.workdir, "XDG_RUNTIME_DIR": self.workdir,
                    "XDG_CONFIG_HOME": os.path.join(self.workdir, "config"),
                    "XDG_CACHE_HOME": os.path.join(self.workdir, "cache"),
                    "XDG_DATA_HOME": os.path.join(self.workdir, "data")}

    def stop(self):
        try:
            self.session.close()
        finally:
            remove(self.workdir)


class Firefox(Browser):
    """Firefox ESR in a kiosk window filling a private Xvfb, under openbox, driven over WebDriver
    BiDi. Headless Firefox never gives the page the focus (and then Enter on a focused button
    clicks nothing), so it has a window, given the keyboard by one real click."""

    name = "firefox"
    # Its WebDriver's touch actions reach the page as touch and pointer events, but its own
    # panning never sees them: a swipe scrolls nothing. (A double tap comes as two clicks of
    # detail 1 each: the page counts the taps itself.)
    touch_pans = False

    def __init__(self, scale, language, size, phone):
        super().__init__(scale, language, size, phone)
        screen = (round(size[0] * scale), round(size[1] * scale))
        self.display = Display("firefox-", (max(screen[0], 640), max(screen[1], 480)))
        self.entries = []
        self.process = None
        self.screen = size
        try:
            self.start(language, scale, screen)
        except Exception:
            self.quit()
            raise

    def start(self, language, scale, screen):
        profile = os.path.join(self.display.workdir, "profile")
        os.mkdir(profile)
        prefs = {**FIREFOX_PREFS, "intl.accept_languages": language,
                 "layout.css.devPixelsPerPx": str(scale)}
        if self.phone:
            prefs.update(FIREFOX_PHONE_PREFS)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.log = open(os.path.join(self.display.workdir, "firefox.log"), "w")
        env = {**self.display.env, "MOZ_CRASHREPORTER_DISABLE": "1", "LANG": "C.UTF-8"}
        self.process = subprocess.Popen(
            [FIREFOX, "--no-remote", "--profile", profile, "--kiosk",
             "--remote-debugging-port", "0", "about:blank"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            preexec_fn=dies_with_us)
        found = queue.Queue()

        def listen():  # its log, and the address it serves BiDi on
            for line in self.process.stderr:
                self.log.write(line)
                self.log.flush()
                m = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if m:
                    found.put(m.group(1))

        threading.Thread(target=listen, daemon=True).start()
        try:
            url = found.get(timeout=60)
        except queue.Empty:
            raise RuntimeError("Firefox did not start its WebDriver BiDi server") from None
        self.bidi = Bidi(url + "/session")
        session = self.bidi("session.new", capabilities={})
        self.version = session["capabilities"]["browserVersion"]
        self.bidi.on("log.entryAdded", self.logged)
        self.bidi("session.subscribe", events=["log.entryAdded"])
        self.context = self.bidi("browsingContext.getTree")["contexts"][0]["context"]
        if self.phone:
            self.viewport(self.size[0], self.size[1], scale)
        # The window's one real click gives its page the keyboard.
        self.display.session.click_at(screen[0] // 2, screen[1] // 2)
        wait_for("Firefox's page to have the keyboard",
                 lambda: self.js("return document.hasFocus()"), WAIT)

    def logged(self, entry):
        self.entries.append({"level": entry.get("level"), "message": entry.get("text")})

    def get(self, url):
        self.bidi("browsingContext.navigate", self.timeout, context=self.context, url=url,
                  wait="complete")

    def refresh(self):
        self.bidi("browsingContext.reload", self.timeout, context=self.context, wait="complete")

    def js(self, body, *args):
        result = self.bidi("script.callFunction", self.timeout, functionDeclaration=wrapped(body),
                           arguments=[local_value(a) for a in args], awaitPromise=True,
                           target={"context": self.context}, resultOwnership="none")
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise ScriptError(f"{details.get('text')}\n{json.dumps(details.get('stackTrace'))}")
        value = result["result"]
        if value.get("type") != "string":
            return None
        return json.loads(value["value"]).get("value")

    def screenshot(self, path):
        data = self.bidi("browsingContext.captureScreenshot", context=self.context)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def console(self):
        entries, self.entries = self.entries, []
        return entries

    def tabs(self):
        # A new tab is at about:blank until its address starts loading.
        return [c["url"] for c in self.bidi("browsingContext.getTree")["contexts"]
                if c["context"] != self.context and c["url"] != "about:blank"]

    def before_every_page(self, source):
        self.bidi("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}")

    def set_cache(self, enabled):
        self.bidi("network.setCacheBehavior", cacheBehavior="default" if enabled else "bypass")
        return True

    def quit(self):
        try:
            if self.process is not None and self.process.poll() is None:
                try:
                    self.bidi("browser.close", timeout=10)
                except Exception:
                    pass
                try:
                    self.process.wait(10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            if getattr(self, "bidi", None):
                self.bidi.close()
        finally:
            if getattr(self, "log", None):
                self.log.close()
            self.display.stop()

    def actions(self, source):
        self.bidi("input.performActions", context=self.context, actions=[source])

    def pointer(self, kind, x, y):
        action = {"move": {"type": "pointerMove", "x": x, "y": y, "duration": 0},
                  "down": {"type": "pointerDown", "button": 0},
                  "up": {"type": "pointerUp", "button": 0}}[kind]
        steps = [action] if kind == "move" else [
            {"type": "pointerMove", "x": x, "y": y, "duration": 0}, action]
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": steps})

    def keys(self, *keys):
        steps = []
        for key in keys:
            held, key = (key[0], key[1]) if isinstance(key, tuple) else (None, key)
            if held:
                steps.append({"type": "keyDown", "value": held})
            for c in key:
                steps += [{"type": "keyDown", "value": c}, {"type": "keyUp", "value": c}]
            if held:
                steps.append({"type": "keyUp", "value": held})
        self.actions({"type": "key", "id": "keyboard", "actions": steps})

    def touch(self, kind, x, y):
        # WebDriver's pointer stays on the screen, as a finger does.
        width, height = self.screen
        x, y = min(max(x, 0), width - 1), min(max(y, 0), height - 1)
        steps = [{"type": "pointerMove", "x": x, "y": y, "duration": 0}]
        if kind != "move":
            steps.append({"type": "pointerDown" if kind == "down" else "pointerUp",
                          "button": 0})
        self.actions({"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
                      "actions": steps})

    def viewport(self, width, height, scale):
        self.screen = (width, height)
        self.bidi("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=scale)


# ---- WebKit -----------------------------------------------------------------------------------

class WebKit(WebDriver):
    """WebKitGTK's MiniBrowser on a private Xvfb under openbox, through WebKitWebDriver (classic
    WebDriver, python3-selenium), its window sized so that its page is the size asked, in a
    locale of the language asked made for it (localedef): WebKit takes the page's language from
    the locale. It emulates no phone and plays no touch (touch actions arrive as the mouse's),
    and its driver gives no console: the page's errors are caught in the page from its load on.
    """

    name = "webkit"
    LOCALES = {"ru": "ru_RU", "en": "en_US"}
    # The page's errors and warnings, kept for console(); set after every load.
    HOOK = """
      if (!window.consoleSeen) {
        window.consoleSeen = [];
        for (const level of ["error", "warn"]) {
          const original = console[level];
          console[level] = function (...args) {
            window.consoleSeen.push({ level: level === "warn" ? "warning" : level,
                                      message: args.map(String).join(" ") });
            return original.apply(this, args);
          };
        }
        addEventListener("error", (e) => window.consoleSeen.push(
          { level: "error", message: String(e.message || e) }));
        addEventListener("unhandledrejection", (e) => window.consoleSeen.push(
          { level: "error", message: "unhandled rejection: " + String(e.reason) }));
      }"""

    def __init__(self, scale, language, size, phone):
        super().__init__(scale, language, size, phone)
        if phone:
            raise NotImplementedError("WebKitGTK emulates no phone")
        self.display = Display("webkit-", (size[0] + 256, size[1] + 256))
        self.d = None
        self.service = None
        self.entries = []
        try:
            self.start(language, scale, size)
        except Exception:
            self.quit()
            raise

    def start(self, language, scale, size):
        workdir = self.display.workdir
        locale = self.LOCALES.get(language.split("-")[0].lower(), "en_US") + ".UTF-8"
        locales = os.path.join(workdir, "locale")
        os.mkdir(locales)
        subprocess.run(["localedef", "-i", locale.split(".")[0], "-f", "UTF-8",
                        os.path.join(locales, locale)], check=True, capture_output=True)
        env = {**self.display.env, "LOCPATH": locales, "LANG": locale, "LC_ALL": locale,
               "GDK_SCALE": str(int(scale)) if float(scale).is_integer() else "1",
               "MESA_SHADER_CACHE_DISABLE": "true",
               # Nothing leaves the machine: whatever is not on 127.0.0.1 goes to a proxy
               # that is not there.
               "http_proxy": "http://127.0.0.1:9", "https_proxy": "http://127.0.0.1:9",
               "no_proxy": "127.0.0.1"}
        self.service = WebKitService(WEBKIT_DRIVER, env=env,
                                     log_path=os.path.join(workdir, "webkitwebdriver.log"))
        self.service.start()
        options = WebKitOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        with warnings.catch_warnings():  # selenium's own capabilities for WebKitGTK
            warnings.simplefilter("ignore", DeprecationWarning)
            self.d = RemoteDriver(command_executor=self.service.service_url, options=options)
        self.version = self.d.capabilities.get("browserVersion")
        self.game_window = self.d.current_window_handle
        # The window as large as makes its page the size asked: the toolbar comes on top.
        self.d.set_window_rect(0, 0, size[0], size[1])
        inner = self.js("return [innerWidth, innerHeight]")
        self.d.set_window_rect(0, 0, 2 * size[0] - inner[0], 2 * size[1] - inner[1])
        wait_for("WebKit's page at its size",
                 lambda: self.js("return [innerWidth, innerHeight]") == list(size), WAIT)

    def get(self, url):
        super().get(url)
        self.js(self.HOOK)

    def refresh(self):
        super().refresh()
        self.js(self.HOOK)

    def screenshot(self, path):
        # Its screenshot is of the last frame it drew: what the page changed since (a window
        # dragged a moment ago) is drawn first.
        self.js("return new Promise((drawn) => requestAnimationFrame(() => "
                "requestAnimationFrame(drawn)))")
        super().screenshot(path)

    def console(self):
        return self.js("const seen = window.consoleSeen || []; return seen.splice(0)") or []

    def tabs(self):
        found = []
        for handle in self.d.window_handles:
            if handle != self.game_window:
                self.d.switch_to.window(handle)
                found.append(self.d.current_url)
        self.d.switch_to.window(self.game_window)
        return found

    def quit(self):
        try:
            try:
                if self.d is not None:
                    self.d.quit()
            finally:
                if self.service is not None:
                    self.service.stop()
        finally:
            self.display.stop()

    def pointer(self, kind, *at):
        """Also "click": the move, press and release in one sequence, each sequence taking
        some time of WebKit's."""
        actions = ActionBuilder(self.d, duration=0)
        mouse = actions.pointer_action
        # Classic WebDriver's pointer takes whole CSS pixels.
        mouse.move_to_location(int(at[0]), int(at[1]))
        if kind in ("down", "click"):
            mouse.pointer_down()
        if kind in ("up", "click"):
            mouse.pointer_up()
        actions.perform()

    def click(self, x, y):
        self.pause_before_click(x, y)
        self.pointer("click", x, y)
        self.last_click = (time.monotonic(), x, y)
