// The game kept in the browser for offline play: every file of one build in a cache named for
// it, answered from there before the network. service_worker.py writes this into the site with
// the build's name and files filled in, so a rebuild that changes any file changes this
// script too, and the browser installs it over the last at the player's next visit.
"use strict";

const BUILD = "@BUILD@";
// The page runs one of the two programs (index.html): the one built for browsers that suspend
// WebAssembly themselves where this browser does, else the other; only that one is kept.
const JSPI = typeof WebAssembly === "object" && typeof WebAssembly.Suspending === "function" &&
  typeof WebAssembly.promising === "function";
const FILES = ["@FILES@"].filter((file) =>
  !/^zulmara(-jspi)?\.(js|wasm)$/.test(file) || file.startsWith("zulmara-jspi.") === JSPI);
// A copy of the game in another folder of the same host keeps caches of its own.
const FOLDER = " " + self.registration.scope;
const CACHE = BUILD + FOLDER;

// What the page can use as it is: a navigation takes no redirected response (a host may send
// index.html on to ./), and the .wasm compiles while it downloads only when it is said to be
// application/wasm, which not every host says.
async function usable(file, response) {
  const wasm = file.endsWith(".wasm") &&
    response.headers.get("Content-Type") !== "application/wasm";
  if (!wasm && !response.redirected) return response;
  const headers = new Headers(response.headers);
  if (wasm) headers.set("Content-Type", "application/wasm");
  return new Response(await response.blob(),
                      { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(FILES.map(async (file) => {
        // Checked with the host: the browser's HTTP cache may still hold an older build's file.
        const response = await fetch(file, { cache: "no-cache" });
        if (!response.ok) throw new Error(file + ": " + response.status);
        await cache.put(file, await usable(file, response));
      }));
    } catch (e) {
      await caches.delete(CACHE);  // the next visit tries again
      throw e;
    }
    // Takes over at once, pages already open included. A running page has its script and
    // .wasm, and fetched its pictures as its first window came up (Chromium looks for a new
    // worker a second or so after a page's requests end); and a picture's bytes are the same
    // in every build until its drawing changes.
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== CACHE && name.startsWith("zulmara-") && name.endsWith(FOLDER)) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// Only from this build's cache, never another's, so that the files a page gets belong
// together; what it does not hold comes from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(caches.match(request, {
    cacheName: CACHE, ignoreVary: true,
    ignoreSearch: request.mode === "navigate",  // ./?anything is the page
  }).then((cached) => cached || fetch(request)));
});
