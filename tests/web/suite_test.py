"""A behaviour suite compiled to WebAssembly, run in headless Chromium: the build folder
served on 127.0.0.1, the suite's page opened (suites/index.html), GoogleTest's output printed
as it comes and the suite's exit code returned.

Usage: suite_test.py --root <build-web> --suite <name> [--env NAME=value]... [-- <gtest args>]"""

import argparse
import sys
import time
import urllib.parse

from selenium.common.exceptions import TimeoutException, WebDriverException

import browser


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--suite", required=True)
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--scale", default="1")
    parser.add_argument("--timeout", type=float, default=540)
    parser.add_argument("gtest", nargs="*")
    options = parser.parse_args()

    server = browser.Server(options.root)
    d = browser.chromium(scale=options.scale)
    started = time.monotonic()
    code = None
    try:
        # The suite runs in one go once started: the page answers nothing meanwhile.
        # The screen the suites expect: 1024 x 768 design pixels, the page's viewport.
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1024, "height": 768, "deviceScaleFactor": float(options.scale),
            "mobile": False})
        # The page has the keyboard, as the player's page does: its focus events fire.
        d.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
        d.set_page_load_timeout(options.timeout)
        d.set_script_timeout(options.timeout)
        query = urllib.parse.urlencode(
            [("suite", options.suite)] + [("arg", a) for a in options.gtest] +
            [("env", e) for e in options.env])
        d.get(f"{server.url}suites/index.html?{query}")
        while True:
            code, lines = d.execute_script(
                "return [window.suiteExitCode, (window.suiteOutput || []).splice(0)]")
            for line in lines:
                print(line, flush=True)
            if code is not None:
                break
            if time.monotonic() - started > options.timeout:
                print(f"The suite did not end within {options.timeout:.0f} s.", flush=True)
                break
            time.sleep(0.2)
    except (TimeoutException, WebDriverException) as e:
        print(f"The page did not answer: {e.msg}", flush=True)
    finally:
        if code != 0:
            for entry in d.get_log("browser"):
                print(f"console: {entry['message']}", flush=True)
        print(f"({time.monotonic() - started:.1f} s in the browser)", flush=True)
        d.quit()
        server.stop()
    return 1 if code is None else code


if __name__ == "__main__":
    sys.exit(main())
