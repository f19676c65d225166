// The page's side of the toolkit, as the page has it before the program has come: it turns
// what the player does into events in one queue, measures the window font's lines, fits the
// desk to the screen and shows the program's first window as the build drew it. Listeners and
// timers only queue events and never call the program: the program takes them one at a time,
// waiting for the next (Toolkit.next), so that a box's loop nests inside a handler as on a
// desktop. What the program makes and changes comes with the program (natives.js).
performance.mark("script-start");  // for the benchmark (bench/web)
var Toolkit = (Module.toolkit = {
  // Event kinds, as toolkit/web/Page.h numbers them.
  PRESS: 1, RELEASE: 2, DOUBLE: 3, MOVE: 4, KEY: 5, CLOSE: 6, ACTIVATE: 7, TICK: 8,
  BUTTON: 9, ANSWER: 10, FETCHED: 11, FOCUS: 12, RATIO: 13, MOVED: 14,

  elements: [null],
  queue: [],
  wake: null,
  keys: {},  // KeyboardEvent.key to the toolkit's key codes, from the program's table
  top: 10,   // the z-index of the window in front
  active: null,

  add(element) {
    this.elements.push(element);
    return this.elements.length - 1;
  },
  el(id) { return this.elements[id]; },
  remove(id) {
    const e = this.elements[id];
    if (e && e.parentNode) e.parentNode.removeChild(e);
    this.elements[id] = null;
  },

  post(event) {
    this.queue.push(event);
    if (this.wake) {
      const wake = this.wake;
      this.wake = null;
      wake();
    }
  },
  // A pointer's moves count by the last one.
  postMove(event) {
    const last = this.queue[this.queue.length - 1];
    if (last && last[0] === this.MOVE && last[1] === event[1]) this.queue.pop();
    this.post(event);
  },
  next() {
    if (this.shown && !this.ready) {
      // For the benchmark: the program waits for the player with its first window up.
      this.ready = true;
      performance.mark("ready");
    }
    if (this.queue.length) return Promise.resolve(this.queue.shift());
    return new Promise((resolve) => { this.wake = () => resolve(this.queue.shift()); });
  },

  // ---- Text ---------------------------------------------------------------------------
  // The rules measure a line of the window font by the font's own advances and kerning at its
  // size (Module.toolkit.faces, which the build writes from the faces the page loads), adding
  // them up as Chromium lays the text out: the same in every browser, so that the rules wrap
  // the same lines and size the same labels and boxes in each. (Firefox keeps each letter's
  // advance in 60ths of a pixel, a fifth of a pixel off at most on the game's lines;
  // WebKitGTK rounds each to a whole pixel.) As the browsers shape a line in runs of one
  // script, two letters kern only within one: a letter of no script of its own (a space, a
  // digit, punctuation) goes with the letters before it, at the line's start with those after
  // it (paired brackets aside, which the browsers match up). Nor do two letters kern where one
  // is of the face's first file and the other of its second: each file is a font of its own.
  SIZE: 11,  // CSS pixels of the window font
  get font() { return this.SIZE + "px Zulmara"; },  // the window font, as a canvas names it
  face(bold) {
    const name = bold ? "bold" : "normal";
    const f = this.faces[name];
    this.faceCache = this.faceCache || {};
    if (this.faceCache[name] && this.faceCache[name].f === f) return this.faceCache[name];
    const advances = new Map(), kerning = new Map(), scripts = new Map();
    const first = new Set([...f.first].map((c) => c.codePointAt(0)));
    [...f.letters].forEach((c, i) => advances.set(c.codePointAt(0), f.advances[i]));
    for (const script in f.scripts) {
      for (const c of f.scripts[script]) scripts.set(c.codePointAt(0), script);
    }
    for (const amount in f.kerning) {
      const pairs = f.kerning[amount];
      for (let i = 0; i < pairs.length; i += 2) {
        kerning.set(pairs.charCodeAt(i) * 0x110000 + pairs.charCodeAt(i + 1), +amount);
      }
    }
    return (this.faceCache[name] =
              { f, advances, kerning, scripts, first, pixels: this.SIZE / f.unitsPerEm });
  },
  // A line's width in CSS pixels, not rounded.
  width(text, bold) {
    const face = this.face(bold);
    const codes = [...text].map((c) => c.codePointAt(0));
    let script = codes.map((c) => face.scripts.get(c)).find((s) => s !== undefined);
    let units = 0, last = -1, lastScript;
    for (const code of codes) {
      script = face.scripts.get(code) || script;
      const advance = face.advances.get(code);
      units += advance === undefined ? face.f.missing : advance;
      if (last >= 0 && script === lastScript && face.first.has(code) === face.first.has(last)) {
        units += face.kerning.get(last * 0x110000 + code) || 0;
      }
      last = code;
      lastScript = script;
    }
    return units * face.pixels;
  },
  measure(text) { return Math.ceil(this.width(text, false)); },
  // The font's own line, ascent and descent.
  pitch() {
    const face = this.face(false);
    return Math.round((face.f.ascent + face.f.descent) * face.pixels);
  },
  // Each line the page draws in the window font ends where the rules measured it. Where the
  // browser lays the font out otherwise, the line's letter-spacing makes up the difference,
  // spread over its letters: WebKitGTK rounds every advance to a whole pixel (FreeType's
  // hinting, which a page cannot turn off), so that its lines came out 2 to 5 pixels shorter
  // or longer. Where the browser lays it out as measured (Chromium, Firefox), nothing is set.
  fitLine(e, text, bold) {
    if (this.otherwise === undefined && this.faceIn(false)) {
      this.otherwise = this.laysOutOtherwise();
    }
    if (this.otherwise === false) return;
    if (this.otherwise === undefined || !this.faceIn(bold)) {
      this.unfitted.push([e, text, bold]);
      this.watchFaces();
      return;
    }
    const letters = [...text].length;
    const off = letters ? this.width(text, bold) - this.laidWidth(text, bold) : 0;
    e.style.letterSpacing = off ? off / letters + "px" : "";
  },
  // Whether a face of the window font has come: before the page's style has, the browser
  // knows of none, and tells that none needs loading.
  faceIn(bold) {
    for (const face of document.fonts) {
      if (face.family.replace(/"/g, "") === "Zulmara" && face.status === "loaded" &&
          /^(bold|700)$/.test(face.weight) === !!bold) return true;
    }
    return false;
  },
  // Lines drawn before their face came, fitted once it is in: looked at again, less and less
  // often, as no event of the browser's tells of a face that came before the page's style did.
  unfitted: [],
  facesAwaited: 50,  // milliseconds to the next look
  watchFaces() {
    if (this.facesWatched) return;
    this.facesWatched = setTimeout(() => {
      this.facesWatched = 0;
      this.facesAwaited = Math.min(2 * this.facesAwaited, 1000);
      const lines = this.unfitted;
      this.unfitted = [];
      for (const l of lines) {
        if (l[0].isConnected && l[0].textContent === l[1]) this.fitLine(l[0], l[1], l[2]);
      }
    }, this.facesAwaited);
  },
  // Each line of the window font in a window the page drew before the program came (its
  // caption, its labels' lines, buttons, group boxes' captions), fitted as the program's are.
  fitLines(win) {
    for (const e of win.querySelectorAll(".caption, .label > div, .button, legend")) {
      this.fitLine(e, e.textContent, e.classList.contains("caption"));
    }
  },
  // The browser's own width of a line in the page's font, laid out apart.
  laidWidth(text, bold) {
    if (!this.ruler) {
      this.ruler = document.createElement("span");
      this.ruler.setAttribute("aria-hidden", "true");
      this.ruler.style.cssText = "position: fixed; left: 0; top: 0; visibility: hidden; " +
                                 "white-space: pre; pointer-events: none";
      document.body.append(this.ruler);
    }
    this.ruler.style.fontWeight = bold ? "bold" : "normal";
    this.ruler.textContent = text;
    const width = this.ruler.getBoundingClientRect().width;
    this.ruler.textContent = "";
    return width;
  },
  // Whether the browser lays a letter out wider or narrower than the font has it, by more
  // than Firefox's 60ths of a pixel: asked once the font is in (fitLine keeps the answer),
  // from the letters of its first file in the page's canvas, which lays them out as the page
  // does (a letter of the second would have the browser fetch that file, and measure another
  // font's meanwhile).
  laysOutOtherwise() {
    const g = document.createElement("canvas").getContext("2d");
    g.font = this.font;
    return [...this.faces.normal.first].some(
      (c) => Math.abs(g.measureText(c).width - this.width(c, false)) > 0.05);
  },

  // ---- Fitting the screen -------------------------------------------------------------
  // On a phone, or where the page is smaller than the window in front, the desk is scaled as
  // a whole and panned to keep the window in front on the screen: a transform,
  // which leaves the layout the rules measured as it was (the CSS zoom would lay the text out
  // anew at each size). On a phone the window in front is as large as fits, up to twice the
  // design; elsewhere never larger than the design. A desktop page that the window in front
  // fits stays exactly as it was: no transform. The rules see none of it: their pixels are
  // the desk's.
  scale: 1,
  fitted: false,  // the desk is transformed
  MARGIN: 2,      // CSS pixels kept free at the screen's edges
  LARGEST: 2,
  coarse: matchMedia("(pointer: coarse)"),
  phone() { return this.coarse.matches; },
  frontWindow() {
    let front = null;
    for (const w of document.querySelectorAll("#desktop > .win:not([hidden])")) {
      if (!front || +w.style.zIndex > +front.style.zIndex) front = w;
    }
    return front;
  },
  view() {
    return [document.documentElement.clientWidth, document.documentElement.clientHeight];
  },
  // The scale at which an element of this layout size fits the screen, within the limit.
  fitting(width, height, limit) {
    const [vw, vh] = this.view();
    const m = 2 * this.MARGIN;
    return Math.min(limit, (vw - m) / width, (vh - m) / height);
  },
  // Once a frame, before it is drawn: what changed meanwhile is laid out once.
  fit() {
    if (this.fitFrame) return;
    this.fitFrame = requestAnimationFrame(() => {
      this.fitFrame = 0;
      this.fitNow();
    });
  },
  fitNow() {
    if (!this.watchingScreen) {
      this.watchingScreen = true;
      const refit = () => this.fit();
      addEventListener("resize", refit);
      if (window.visualViewport) visualViewport.addEventListener("resize", refit);
      this.coarse.addEventListener("change", refit);
    }
    const desk = this.desktop();
    const [vw, vh] = this.view();
    const phone = this.phone();
    document.documentElement.classList.toggle("phone", phone);
    const front = this.frontWindow();
    let scale = 1, x = 0, y = 0;
    const fitted = !!front && (phone || front.offsetWidth > vw || front.offsetHeight > vh);
    if (fitted) {
      const w = front.offsetWidth, h = front.offsetHeight;
      scale = this.fitting(w, h, phone ? this.LARGEST : 1);
      // Scaled about the screen's middle, so that a window centred on it stays centred; where
      // the window in front is not wholly inside then (it grew, the phone was turned), the
      // window's own middle is put in the screen's.
      const along = (at, size, view) => {
        const base = (view / 2) * (1 - scale);
        const from = base + scale * at;
        const inside = from >= this.MARGIN && from + scale * size <= view - this.MARGIN;
        return inside ? base : view / 2 - scale * (at + size / 2);
      };
      x = along(this.left(front.toolkitId), w, vw);
      y = along(this.top_(front.toolkitId), h, vh);
    }
    this.fitted = fitted;
    this.scale = scale;
    this.pan = [x, y];
    desk.style.transform = fitted ? `translate(${x}px, ${y}px) scale(${scale})` : "";
    desk.style.setProperty("--scale", scale);
    // The window's text in CSS pixels: on a phone held upright, below 10 the player is told
    // that turning it makes the window larger.
    const turn = document.getElementById("turn-the-phone");
    if (turn) turn.hidden = !(phone && vh > vw && this.SIZE * scale < 10);
    // The boxes open (they come with the program: natives.js) fit the screen too.
    for (const box of document.querySelectorAll("dialog.box[open]")) this.fitBox(box);
    this.newRatio();
  },
  // Where a window dragged on a fitted desk stays wholly on the screen.
  onScreen(win, left, top) {
    const [vw, vh] = this.view();
    const s = this.scale, m = this.MARGIN;
    const within = (at, low, high) => Math.max(low, Math.min(at, high));
    return [Math.round(within(left, (m - this.pan[0]) / s,
                              (vw - m - this.pan[0]) / s - win.offsetWidth)),
            Math.round(within(top, Math.max(0, (m - this.pan[1]) / s),
                              (vh - m - this.pan[1]) / s - win.offsetHeight))];
  },

  // ---- Windows ------------------------------------------------------------------------
  desktop() { return document.getElementById("desktop"); },
  // A window's own properties and listeners, on the window the program made or on the one
  // the page drew for it.
  wireWindow(win, id) {
    const title = win.querySelector(".title"), close = title.querySelector(".close");
    const client = win.querySelector(".client");
    win.client = client;
    win.caption = title.querySelector(".caption");
    win.focusId = win.focusId || 0;
    close.addEventListener("click", () => this.post([this.CLOSE, id]));
    title.addEventListener("mousedown", (e) => e.preventDefault());
    // The player drags a window by its title bar, as on a desktop; never above the page.
    title.addEventListener("pointerdown", (e) => {
      if (e.button !== 0 || e.target === close) return;
      title.setPointerCapture(e.pointerId);
      const from = [e.clientX, e.clientY, parseInt(win.style.left) || 0,
                    parseInt(win.style.top) || 0];
      const drag = (m) => {
        if ((m.buttons & 1) === 0) return drop();  // let go where the title bar did not hear it
        let left = Math.round(from[2] + (m.clientX - from[0]) / this.scale);
        let top = Math.max(0, Math.round(from[3] + (m.clientY - from[1]) / this.scale));
        if (this.fitted) [left, top] = this.onScreen(win, left, top);
        win.style.left = left + "px";
        win.style.top = top + "px";
        this.post([this.MOVED, id, left, top]);
        this.fit();
      };
      const ends = ["pointerup", "pointercancel", "lostpointercapture"];
      const drop = () => {
        title.removeEventListener("pointermove", drag);
        for (const end of ends) title.removeEventListener(end, drop);
      };
      title.addEventListener("pointermove", drag);
      for (const end of ends) title.addEventListener(end, drop);
    });
    // A press anywhere on a window brings it to the front with the keyboard, its focus
    // where it was.
    win.addEventListener("pointerdown", () => {
      this.front(win);
      if (!win.contains(document.activeElement)) this.takeKeyboard(win);
    });
    this.watchTaps();
    const at = (e) => {
      const r = client.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) / this.scale),
              Math.floor((e.clientY - r.top) / this.scale)];
    };
    // What the window draws itself lets the pointer through to it; its own controls
    // (buttons, the memo and its scroll bar) take their presses.
    const own = (e) => e.target !== client && e.target.closest("button, .memo");
    client.addEventListener("pointerdown", (e) => {
      if (e.button === 0 && !own(e)) client.setPointerCapture(e.pointerId);
    });
    client.addEventListener("mousedown", (e) => {
      if (e.button !== 0 || own(e)) return;
      e.preventDefault();  // the focus stays where it is
      if (!win.contains(document.activeElement)) this.takeKeyboard(win);
      const clicks = this.clicks(e);
      this.post([clicks > 1 && clicks % 2 === 0 ? this.DOUBLE : this.PRESS, id, ...at(e)]);
    });
    client.addEventListener("mouseup", (e) => {
      if (e.button === 0 && !own(e)) this.post([this.RELEASE, id, ...at(e)]);
    });
    client.addEventListener("mousemove", (e) => this.postMove([this.MOVE, id, ...at(e)]));
    const key = (e, press) => {
      const code = this.keyCode(e);
      const inText = e.target.tagName === "TEXTAREA";
      // The text keeps its keys but Tab; everything else is the program's.
      if (!inText || e.key === "Tab") e.preventDefault();
      if (!code) return;
      const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                        (e.location === 3 ? 8 : 0);
      this.post([this.KEY, id, code, modifiers, press ? 1 : 0, e.repeat ? 1 : 0]);
    };
    // A long press on a phone opens no menu; the mouse's right button keeps the page's.
    win.addEventListener("contextmenu", (e) => {
      if (e.pointerType === "touch" || this.phone()) e.preventDefault();
    });
    win.addEventListener("keydown", (e) => key(e, true));
    win.addEventListener("keyup", (e) => key(e, false));
    win.addEventListener("focusin", (e) => {
      if (this.active !== win) {
        this.active = win;
        this.post([this.ACTIVATE, id]);
      }
      // A control the player focused with the pointer (a button, the memo).
      const control = e.target === win ? 0 : e.target.toolkitId;
      if (control && control !== win.focusId) {
        win.focusId = control;
        this.post([this.FOCUS, id, control]);
      }
    });
  },
  // A finger's taps count as the mouse's clicks do, a second tap soon after the first and near
  // it making a double click. The browsers do not all tell (Chromium counts a double tap in the
  // click's detail, Firefox gives every tap a detail of 1), so the page counts a finger's taps
  // itself, by Chromium's measures: the next tap within 400 ms of the last one's lift and 50
  // CSS pixels of it counts on. The mouse's clicks the browser counts.
  DOUBLE_TAP: [400, 50],
  watchTaps() {
    if (this.tapping !== undefined) return;
    this.tapping = null;  // the finger's tap under way, or its last: count, where, lifted, clicked
    addEventListener("pointerdown", (e) => {
      const last = this.tapping;
      if (e.pointerType !== "touch" || !e.isPrimary) {
        this.tapping = null;
        return;
      }
      const on = !!last && last.clicked && e.timeStamp - last.lifted <= this.DOUBLE_TAP[0] &&
                 Math.hypot(e.clientX - last.x, e.clientY - last.y) <= this.DOUBLE_TAP[1];
      this.tapping = { count: on ? last.count + 1 : 1, x: e.clientX, y: e.clientY };
    }, true);
    addEventListener("pointerup", (e) => {
      if (this.tapping && e.pointerType === "touch") this.tapping.lifted = e.timeStamp;
    }, true);
    // A tap is a click once the browser makes one of it (a swipe is none).
    addEventListener("mousedown", () => {
      if (this.tapping) this.tapping.clicked = true;
    }, true);
  },
  // The press's place in a run of clicks: 2 for the second of a double click.
  clicks(e) { return this.tapping ? this.tapping.count : e.detail; },
  keyCode(e) {
    if (e.key === "Enter" && e.code === "NumpadEnter") return this.keys["NumpadEnter"];
    if (e.key in this.keys) return this.keys[e.key];
    if ([...e.key].length === 1) return e.key.toUpperCase().codePointAt(0);
    return 0;
  },
  front(win) {
    if (win.style.zIndex != this.top) {
      win.style.zIndex = ++this.top;
      this.fit();
    }
  },
  left(id) { return parseInt(this.el(id).style.left) || 0; },
  top_(id) { return parseInt(this.el(id).style.top) || 0; },
  takeKeyboard(win) {
    const focus = this.el(win.focusId);
    if (focus && focus.isConnected && win.contains(focus)) focus.focus({ preventScroll: true });
    if (!win.contains(document.activeElement)) win.focus({ preventScroll: true });
  },
  // What the toolkit keeps on an element of its own, on those it made and on those the page
  // drew for it.
  wire(e, id) {
    e.toolkitId = id;
    const kind = e.classList;
    if (kind.contains("win")) this.wireWindow(e, id);
    else if (kind.contains("button")) {
      e.addEventListener("click", () => this.post([this.BUTTON, id]));
    } else if (kind.contains("groupbox")) {
      e.legend = e.querySelector("legend");
      e.inside = e.querySelector(".inside");
    } else if (kind.contains("progress")) e.fill = e.firstElementChild;
  },
  // Screen pixels to a design pixel: the page's density times the desk's scale.
  ratio() { return (window.devicePixelRatio || 1) * this.scale; },
  newRatio() {
    if (this.ratioSeen !== undefined && this.ratio() !== this.ratioSeen) {
      this.ratioSeen = this.ratio();
      this.post([this.RATIO]);
    }
  },

  // Once the first window is on the screen, as the browser tells of its first paint: work
  // begun a frame after the window was shown would still hold up that frame on its way to
  // the screen. Where the browser tells nothing, a frame and half a second.
  afterFirstPaint(job) {
    let done = false;
    const once = () => {
      if (!done) setTimeout(job);
      done = true;
    };
    const told = window.PerformanceObserver && PerformanceObserver.supportedEntryTypes;
    if (told && told.includes("paint")) {
      new PerformanceObserver((list, observer) => {
        if (!list.getEntriesByName("first-contentful-paint").length) return;
        observer.disconnect();
        once();
      }).observe({ type: "paint", buffered: true });
    }
    requestAnimationFrame(() => setTimeout(once, 500));
  },

  // ---- The page -----------------------------------------------------------------------
  // The program's first window, drawn by the page before the program has come: the build
  // made its elements as the program makes them (packaging/web/first_window.py), `ids` being
  // the numbers the program gives them, in the order they stand in the page, and `keys` its
  // names of the keys, `focus` the control it focuses. Once the page is parsed (its style may
  // not have come yet: it holds up the first frame) what the player does to them is queued
  // for the program as ever; in the first frame, before it is drawn, they are placed as the
  // rules place a window first shown, fitted to the screen and given the keyboard. (Placed as
  // soon as the style had come instead, the window came no sooner.) The program takes them
  // over as it makes its first window (claim).
  draw(ids, keys, focus) {
    const found = document.querySelectorAll("#desktop .win, #desktop .control");
    if (found.length !== ids.length) return;  // not this page's drawing
    this.keys = keys;
    ids.forEach((id, i) => {
      this.elements[id] = found[i];
      this.wire(found[i], id);
    });
    this.drawn = ids.length;
    const win = found[0];
    this.fitLines(win);
    win.focusId = focus;
    this.top = +win.style.zIndex;
    requestAnimationFrame(() => {
      win.hidden = false;
      const [vw, vh] = this.view();
      win.style.left = Math.max(0, Math.trunc((vw - win.offsetWidth) / 2)) + "px";
      win.style.top = Math.max(0, Math.trunc((vh - win.offsetHeight) / 2)) + "px";
      this.fitNow();
      this.takeKeyboard(win);
      performance.mark("drawn");  // for the benchmark
    });
  },
  // The page's drawing, but what the program has taken over, goes; what the player did to it
  // meanwhile (the program has not run yet) goes with it.
  undraw() {
    for (let id = this.claimed + 1; id <= this.drawn; id++) this.remove(id);
    this.elements.length = this.claimed + 1;
    this.queue = [];
    this.drawn = this.claimed;
  },
  drawn: 0,
  claimed: 0,
});
