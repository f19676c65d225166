#!/usr/bin/env python3
"""Writes the web version's service worker, sw.js, into its site: the sw.js beside this script
with the build's name and the site's files filled in. The name is the game's version and a
short hash of every file's path and bytes, so a rebuild that changes any file makes another
name, hence another sw.js, which browsers install over the last one at the next visit.
Usage: service_worker.py <site> <version>"""

import hashlib
import json
import os
import sys

TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sw.js")
WORKER = "sw.js"


def site_files(site):
    """The site's files but the worker itself, as paths relative to it, sorted."""
    found = []
    for folder, folders, names in os.walk(site):
        folders[:] = [f for f in folders if not f.startswith(".")]
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if path != WORKER and not name.startswith("."):
                found.append(path)
    return sorted(found)


def build_name(site, version):
    """zulmara-<version>-<the first 8 hex digits of a hash of the site's files>."""
    digest = hashlib.sha256()
    for path in site_files(site):
        with open(os.path.join(site, path), "rb") as f:
            digest.update(path.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    return f"zulmara-{version}-{digest.hexdigest()[:8]}"


def write(site, version):
    """Writes site/sw.js; returns the build's name."""
    with open(TEMPLATE, encoding="utf-8") as f:
        script = f.read()
    name = build_name(site, version)
    # The page is asked for as ./ as well as index.html.
    files = json.dumps(["./"] + site_files(site), indent=2)
    for placeholder, value in (('"@BUILD@"', json.dumps(name)), ('["@FILES@"]', files)):
        if placeholder not in script:
            raise SystemExit(f"{TEMPLATE} has no {placeholder}")
        script = script.replace(placeholder, value)
    with open(os.path.join(site, WORKER), "w", encoding="utf-8") as f:
        f.write(script)
    return name


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    write(sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    main()
