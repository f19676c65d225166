"""A behaviour suite compiled to WebAssembly, run in a browser (headless Chromium unless an
engine is named): the build folder served on 127.0.0.1, the suite's page opened
(suites/index.html), GoogleTest's output printed as it comes and the suite's exit code
returned.

Usage: suite_test.py --root <build-web> --suite <name> [--engine chromium|firefox|webkit]
                     [--env NAME=value]... [-- <gtest args>]"""

import argparse
import sys
import time
import urllib.parse

from selenium.common.exceptions import TimeoutException, WebDriverException

import browser
import engines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--suite", required=True)
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--scale", default="1")
    parser.add_argument("--timeout", type=float, default=540)
    parser.add_argument("--engine", choices=engines.ENGINES, default="chromium")
    parser.add_argument("gtest", nargs="*")
    options = parser.parse_args()

    server = browser.Server(options.root)
    if options.engine == "chromium":
        b = engines.Chromium(float(options.scale), "ru", engines.SIZE, False)
        d = b.d
        # The screen the suites expect: 1024 x 768 design pixels, the page's viewport.
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1024, "height": 768, "deviceScaleFactor": float(options.scale),
            "mobile": False})
        d.set_page_load_timeout(options.timeout)
        d.set_script_timeout(options.timeout)
    else:  # a page of that size, given the keyboard
        b = engines.launch(options.engine, float(options.scale))
        b.timeout = options.timeout
        if b.d:
            b.d.set_page_load_timeout(options.timeout)
            b.d.set_script_timeout(options.timeout)
    started = time.monotonic()
    code = None
    try:
        # The suite runs in one go once started: the page answers nothing meanwhile.
        query = urllib.parse.urlencode(
            [("suite", options.suite)] + [("arg", a) for a in options.gtest] +
            [("env", e) for e in options.env])
        b.get(f"{server.url}suites/index.html?{query}")
        while True:
            code, lines = b.js(
                "return [window.suiteExitCode, (window.suiteOutput || []).splice(0)]")
            for line in lines:
                print(line, flush=True)
            if code is not None:
                break
            if time.monotonic() - started > options.timeout:
                print(f"The suite did not end within {options.timeout:.0f} s.", flush=True)
                break
            time.sleep(0.2)
    except (TimeoutException, WebDriverException, engines.ScriptError) as e:
        print(f"The page did not answer: {getattr(e, 'msg', e)}", flush=True)
    finally:
        if code != 0:
            for entry in b.console():
                print(f"console: {entry['message']}", flush=True)
        print(f"({time.monotonic() - started:.1f} s in {b.name} {b.version})", flush=True)
        b.quit()
        server.stop()
    return 1 if code is None else code


if __name__ == "__main__":
    sys.exit(main())
