"""The web version as an app on a phone's home screen, in headless Chromium: the served site is
installable; after one visit the service worker (sw.js) has kept the site, and the game plays
with the server gone; a rebuild's worker takes over at the next visit, with the old build's
cache gone and another folder's copy of the game left alone; and a page without service
workers plays as before. Screenshots in the artefacts folder."""

import argparse
import json
import os
import shutil
import struct
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request
from unittest import mock

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "packaging", "web"))
import engines  # noqa: E402
import serve  # noqa: E402
import service_worker  # noqa: E402
from browser import WAIT, Page  # noqa: E402
from game_test import Play  # noqa: E402
from playbook import HUB, PROLOGUE  # noqa: E402
from xsession import wait_for  # noqa: E402

# What the page's worker and caches are: the worker's state, whether it controls the page, and
# the names of the caches of one folder (the scope given). Only when that folder's one cache is
# the one named, the addresses it holds: opening a cache makes it if it is gone, and a worker
# may be deleting another.
STATE = """
  const [scope, name, done] = arguments;
  (async () => {
    const kept = {};
    for (const other of await caches.keys()) {
      if (other.endsWith(" " + scope)) kept[other] = "not opened";
    }
    if (Object.keys(kept).join() === name) {
      kept[name] = (await (await caches.open(name)).keys()).map((r) => r.url).sort();
    }
    const registration = await navigator.serviceWorker.getRegistration();
    return { active: registration && registration.active && registration.active.state,
             controlled: !!navigator.serviceWorker.controller, caches: kept };
  })().then(done, (e) => done({ error: String(e) }));"""

# The picture in the window: a canvas of some width whose pixels are not all one colour.
DRAWN = """
  const c = all[0] && all[0].querySelector('canvas');
  if (!c || !c.width || !c.height) return false;
  const p = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
  return p.some((v) => v !== p[0]);"""


def png_size(data):
    """A PNG's width and height from its header, or None if it is no PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


class AppTest(Play, unittest.TestCase):
    maxDiff = None  # a cache's whole list when it is not as expected

    def kept(self, game, site, version, url=None):
        """Waits until an activated worker controls the page and the only cache of the site at
        url (the server's root) is the one named for this build, holding every file but the
        program this browser does not run; returns the cache's name."""
        url = url or game.server.url
        name = f"{service_worker.build_name(site, version)} {url}"
        other = "zulmara" if game.js("return typeof WebAssembly.Suspending === 'function'") \
            else "zulmara-jspi"
        files = ["./"] + [f for f in service_worker.site_files(site)
                          if f not in (other + ".js", other + ".wasm")]
        expected = {"active": "activated", "controlled": True,
                    "caches": {name: sorted(urllib.parse.urljoin(url, f) for f in files)}}
        seen = []

        def probe():
            seen[:] = [game.js_async(STATE, url, name)]
            return seen[0] == expected

        try:
            wait_for(f"the site kept as {name}", probe, WAIT)
        except AssertionError:
            self.assertEqual(seen[0], expected)
        return name

    def level_up(self, game):
        """The devil's picture is drawn once the window has grown to uncover it."""
        super().level_up(game)
        wait_for("the devil's picture drawn", lambda: game.js(game.FIND + DRAWN, PROLOGUE), WAIT)
        game.screenshot("devil")

    def console_errors(self, game):
        """The errors in the browser's console since it was last asked."""
        return [e["message"] for e in game.console() if e["level"] == "error"]

    def test_installable(self):
        game = self.page("installable")
        game.window(PROLOGUE)
        self.kept(game, self.args.site, self.args.project_version)
        self.assertEqual(game.d.execute_cdp_cmd("Page.getInstallabilityErrors", {}),
                         {"installabilityErrors": []})
        found = game.d.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(found["errors"], [])
        self.assertEqual(found["url"], game.server.url + "manifest.webmanifest")
        manifest = json.loads(found["data"])
        self.assertEqual({k: manifest[k] for k in ("name", "short_name", "lang", "start_url",
                                                   "scope", "display")},
                         {"name": "Зульмара", "short_name": "Зульмара", "lang": "ru",
                          "start_url": "./", "scope": "./", "display": "standalone"})
        self.assertEqual(sorted((i["sizes"], i["purpose"]) for i in manifest["icons"]),
                         [("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")])
        # The splash screen in the desk's colour, the phone's bar in the title bar's.
        self.assertEqual(game.js(
            "const style = getComputedStyle(document.documentElement);"
            "return [style.getPropertyValue('--desktop'), style.getPropertyValue('--active-title'),"
            " document.querySelector('meta[name=theme-color]').content].map((c) => c.trim())"),
            [manifest["background_color"], manifest["theme_color"], manifest["theme_color"]])
        # The manifest's icons as the browser resolved them against its address, and Safari's.
        icons = [(i["url"], tuple(int(n) for n in i["sizes"].split("x")))
                 for i in found["manifest"]["icons"]]
        icons += [(url, (180, 180)) for url in game.js(
            "return [...document.querySelectorAll('link[rel=apple-touch-icon]')]"
            ".map((l) => l.href)")]
        self.assertEqual(len(icons), 4)
        for url, size in icons:
            with self.subTest(icon=url), urllib.request.urlopen(url) as response:
                self.assertEqual(response.headers["Content-Type"], "image/png")
                self.assertEqual(png_size(response.read()), size)

    def test_plays_offline_after_one_visit(self):
        """From a host that does not say what a .wasm is: the cache does."""
        with mock.patch.dict(serve.Handler.extensions_map,
                             {".wasm": "application/octet-stream"}):
            game = self.page("offline")
            with urllib.request.urlopen(game.server.url + "zulmara.wasm") as response:
                self.assertEqual(response.headers["Content-Type"], "application/octet-stream")
            game.window(PROLOGUE)
            self.kept(game, self.args.site, self.args.project_version)
        game.server.stop()
        game.console()  # what the visit said
        game.refresh()
        self.to_the_hub(game)
        wait_for("the guide's portrait drawn", lambda: game.js(game.FIND + DRAWN, HUB), WAIT)
        wasm = game.program().replace(".js", ".wasm")  # the program this browser runs
        self.assertEqual(game.js("return fetch(arguments[0])"
                                 ".then((r) => r.headers.get('Content-Type'))", wasm),
                         "application/wasm")
        self.assertEqual(self.console_errors(game), [],
                         "everything from the cache, the .wasm compiled as it came")

    def test_a_rebuild_replaces_the_cache_at_the_next_visit(self):
        """In a folder of a host that has another copy of the game in another folder."""
        host = tempfile.mkdtemp(prefix="zulmara-host-")
        self.addCleanup(shutil.rmtree, host)
        for folder in ("zulmara", "other"):
            shutil.copytree(self.args.site, os.path.join(host, folder))
        site = os.path.join(host, "zulmara")
        game = Page(self, host, os.path.join(self.args.artefacts, "update"),
                    engine=self.args.engine)
        url, other_url = game.server.url + "zulmara/", game.server.url + "other/"
        game.get(other_url)
        game.window(PROLOGUE)
        other = self.kept(game, os.path.join(host, "other"), self.args.project_version, other_url)
        game.get(url)
        game.window(PROLOGUE)
        old = self.kept(game, site, self.args.project_version, url)
        game.screenshot("first-visit")
        # As a rebuild of another version with a changed style would put it on the host.
        with open(os.path.join(site, "toolkit.css"), "a") as f:
            f.write("\n/* rebuilt */\n")
        service_worker.write(site, "1.0.1")
        game.refresh()
        new = self.kept(game, site, "1.0.1", url)
        self.assertNotEqual(new, old)
        self.assertIn(other, game.js_async(
            "caches.keys().then(arguments[arguments.length - 1])"), "the other folder's")
        game.server.stop()
        style = game.js("return fetch('toolkit.css').then((r) => r.text())")
        self.assertTrue(style.endswith("/* rebuilt */\n"), style[-100:])
        game.window(PROLOGUE)
        game.screenshot("second-visit")

    def test_a_page_without_service_workers_plays(self):
        """As in a browser that has none, or on a plain http host, which is not secure."""
        chromium = engines.chromium

        def without_workers(*args, **kwargs):
            driver = chromium(*args, **kwargs)
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": "delete Navigator.prototype.serviceWorker"})
            return driver

        with mock.patch.object(engines, "chromium", without_workers):
            game = self.page("no-worker")
        self.open_prologue(game)
        self.level_up(game)
        self.assertFalse(game.js("return 'serviceWorker' in navigator"))
        self.assertEqual(game.js_async(
            "caches.keys().then(arguments[arguments.length - 1])"), [])
        self.assertEqual(self.console_errors(game), [])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--site", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--project-version", required=True)
    parser.add_argument("--engine", choices=engines.ENGINES, default="chromium")
    Play.args, rest = parser.parse_known_args()
    Play.args.scale = 1
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
