// The page's side of the toolkit: it makes and changes the page's elements as the program
// asks, and turns what the player does into events in one queue. Listeners and timers only
// queue events and never call the program: the program takes them one at a time, waiting
// for the next (Toolkit.next), so that a box's loop nests inside a handler as on a desktop.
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
  boxes: [],
  font: "11px Zulmara",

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
  // it (paired brackets aside, which the browsers match up).
  SIZE: 11,  // CSS pixels of the window font
  face(bold) {
    const name = bold ? "bold" : "normal";
    this.faceCache = this.faceCache || {};
    if (this.faceCache[name]) return this.faceCache[name];
    const f = this.faces[name];
    const advances = new Map(), kerning = new Map(), scripts = new Map();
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
              { f, advances, kerning, scripts, pixels: this.SIZE / f.unitsPerEm });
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
      if (last >= 0 && script === lastScript) {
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
    if (this.otherwise === undefined && this.faceIn(false)) this.laysOutOtherwise();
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
  // than Firefox's 60ths of a pixel: told once the font is in, from its letters in the page's
  // canvas, which lays them out as the page does.
  laysOutOtherwise() {
    if (this.otherwise === undefined) {
      const g = document.createElement("canvas").getContext("2d");
      g.font = this.font;
      this.otherwise = [...this.faces.normal.letters].some(
        (c) => Math.abs(g.measureText(c).width - this.width(c, false)) > 0.05);
    }
    return this.otherwise;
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
    if (turn) turn.hidden = !(phone && vh > vw && 11 * scale < 10);
    for (const box of document.querySelectorAll("dialog.box[open]")) this.fitBox(box);
    this.newRatio();
  },
  // A box fits the screen; on a phone it is as large as the windows, and at least as large
  // as makes its buttons 24 CSS pixels high, its text wrapped where it is too wide for that.
  fitBox(box) {
    const message = box.querySelector(".message");
    message.classList.remove("wrapped");
    message.style.maxWidth = "";
    let fitting = this.fitting(box.offsetWidth, box.offsetHeight, this.LARGEST);
    let scale = Math.min(1, fitting);
    if (this.phone()) {
      const wanted = Math.max(this.scale, 24 / 23);
      if (fitting < wanted) {
        const around = box.offsetWidth - message.offsetWidth;
        message.classList.add("wrapped");
        message.style.maxWidth = (this.view()[0] - 2 * this.MARGIN) / wanted - around + "px";
        fitting = this.fitting(box.offsetWidth, box.offsetHeight, this.LARGEST);
      }
      scale = Math.min(fitting, wanted);
    }
    box.style.transform = "";
    box.style.setProperty("--scale", scale);
    if (scale === 1) return;
    // Scaled about its middle, and that in the screen's (a box wider than the screen lies
    // against its left edge).
    const r = box.getBoundingClientRect();
    const [vw, vh] = this.view();
    box.style.transform = `translate(${vw / 2 - (r.left + r.right) / 2}px, ` +
                          `${vh / 2 - (r.top + r.bottom) / 2}px) scale(${scale})`;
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
  newWindow(caption, closeLabel) {
    const drawn = this.claim("div", "win", null, caption);
    if (drawn) return drawn;
    const win = document.createElement("div");
    win.className = "win";
    win.setAttribute("role", "dialog");
    win.tabIndex = -1;
    win.hidden = true;
    const title = document.createElement("div");
    title.className = "title";
    const text = document.createElement("span");
    text.className = "caption";
    text.textContent = caption;
    this.fitLine(text, caption, true);
    text.id = "caption-" + (this.elements.length);
    win.setAttribute("aria-labelledby", text.id);
    const close = this.newCloseBox(closeLabel);
    title.append(text, close);
    const client = document.createElement("div");
    client.className = "client";
    win.append(title, client);
    const id = this.add(win);
    this.desktop().append(win);
    this.wire(win, id);
    return id;
  },
  // A window's own properties and listeners, on the window the program made or on the one
  // the page drew for it.
  // The close box of a window or a box: a cross of whole pixels in the page's own markup,
  // which comes with the first frame, where a style's picture may be decoded a frame later.
  newCloseBox(label) {
    const close = document.createElement("button");
    close.className = "close";
    close.tabIndex = -1;
    close.setAttribute("aria-label", label);
    close.innerHTML = '<svg width="8" height="7" aria-hidden="true"><path d="M0 0h2v1H0zM6 ' +
      "0h2v1H6zM1 1h2v1H1zM5 1h2v1H5zM2 2h4v1H2zM3 3h2v1H3zM2 4h4v1H2zM1 5h2v1H1zM5 5h2v1H5zM0 " +
      '6h2v1H0zM6 6h2v1H6z"/></svg>';
    return close;
  },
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
  setCaption(id, caption) {
    const text = this.el(id).caption;
    text.textContent = caption;
    this.fitLine(text, caption, true);
  },
  setClientSize(id, width, height) {
    const c = this.el(id).client;
    c.style.width = width + "px";
    c.style.height = height + "px";
    this.fit();
  },
  move(id, left, top) {
    const win = this.el(id);
    win.style.left = left + "px";
    win.style.top = top + "px";
    this.fit();
  },
  left(id) { return parseInt(this.el(id).style.left) || 0; },
  top_(id) { return parseInt(this.el(id).style.top) || 0; },
  screenWidth() { return document.documentElement.clientWidth; },
  screenHeight() { return document.documentElement.clientHeight; },
  show(id) {
    const win = this.el(id);
    if (!this.shown) {
      // For the benchmark: the first window shown, and painted a frame later.
      this.shown = true;
      performance.mark("shown");
      requestAnimationFrame(() => setTimeout(() => performance.mark("first-window")));
      this.afterFirstPaint(() => {
        const later = this.later || [];  // taken already by an earlier program of the page
        this.later = null;
        for (const fetchLater of later) fetchLater();
      });
    }
    win.hidden = false;
    this.fitScrollBars(win);
    this.front(win);
    this.fit();  // shown again while in front already
    this.takeKeyboard(win);
  },
  takeKeyboard(win) {
    const focus = this.el(win.focusId);
    if (focus && focus.isConnected && win.contains(focus)) focus.focus({ preventScroll: true });
    if (!win.contains(document.activeElement)) win.focus({ preventScroll: true });
  },
  hide(id) {
    const win = this.el(id);
    const had = win.contains(document.activeElement) || this.active === win;
    win.hidden = true;
    if (this.active === win) this.active = null;
    this.fit();
    if (!had) return;
    // The keyboard goes to the window in front of those left.
    const front = this.frontWindow();
    if (front) this.takeKeyboard(front);
  },
  visible(id) { return !this.el(id).hidden; },
  // A window that takes no input: neither pointer nor keys reach it, its close box included;
  // its looks stay.
  setInert(id, inert) {
    const win = this.el(id);
    if (win.inert === inert) return;
    win.inert = inert;
    if (!inert && this.active === win) this.takeKeyboard(win);
  },
  showFocus(id, shown) { this.el(id).classList.toggle("keys", shown); },
  focus(windowId, id) {
    const win = this.el(windowId);
    win.focusId = id;
    const e = this.el(id);
    if (e && !win.hidden) e.focus({ preventScroll: true });
    this.keepKeyboard(win);
  },
  clearFocus(windowId) {
    const win = this.el(windowId);
    win.focusId = 0;
    this.keepKeyboard(win);
  },
  // The page lets the keyboard go where a focused element is hidden or disabled; the
  // window in front keeps it.
  keepKeyboard(win) {
    if (win && this.active === win && !win.hidden && !win.contains(document.activeElement)) {
      win.focus({ preventScroll: true });
    }
  },
  windowOf(e) { return e.closest(".win"); },
  // The focused control was hidden or disabled: the window keeps the keyboard, with its
  // focus on nothing, as a desktop's window does, and the program is told. (The page may
  // leave its focus on a disabled button.)
  focusLost(e) {
    const win = this.windowOf(e);
    if (!win) return;
    if (this.active === win && !win.hidden) win.focus({ preventScroll: true });
    if (win.focusId && e.contains(this.el(win.focusId))) {
      win.focusId = 0;
      this.post([this.FOCUS, win.toolkitId, 0]);
    }
  },
  setCursor(id, hand) { this.el(id).client.classList.toggle("hand", hand); },

  // ---- Controls -----------------------------------------------------------------------
  newControl(parentId, tag, className) {
    const parent = this.el(parentId);
    const inside = parent.client || parent.inside || parent;
    const drawn = this.claim(tag, "control " + className, inside);
    if (drawn) return drawn;
    const e = document.createElement(tag);
    e.className = "control " + className;
    inside.append(e);
    const id = this.add(e);
    this.wire(e, id);
    return id;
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
    else if (kind.contains("memo") && e.querySelector("textarea")) this.wireMemo(e, id);
  },
  setBounds(id, left, top, width, height) {
    const s = this.el(id).style;
    s.left = left + "px";
    s.top = top + "px";
    s.width = width + "px";
    s.height = height + "px";
  },
  setVisible(id, visible) {
    const e = this.el(id);
    e.hidden = !visible;
    if (!visible && e.contains(document.activeElement)) this.focusLost(e);
    if (visible) this.fitScrollBars(e);
  },
  setEnabled(id, enabled) {
    const e = this.el(id);
    const had = e.contains(document.activeElement);
    const control = e.field || e;
    if ("disabled" in control && control.tagName !== "FIELDSET") control.disabled = !enabled;
    e.classList.toggle("disabled", !enabled);
    e.setAttribute("aria-disabled", String(!enabled));
    if (had && !enabled) this.focusLost(e);
  },
  newLabel(parentId) {
    const id = this.newControl(parentId, "div", "label");
    return id;
  },
  setLines(id, text) {
    const e = this.el(id);
    e.replaceChildren(...text.split("\n").map((line) => {
      const l = document.createElement("div");
      l.textContent = line;
      this.fitLine(l, line);
      return l;
    }));
    if (e.getAttribute("role") === "link") e.setAttribute("aria-label", text.replace(/\n/g, " "));
  },
  setLook(id, color, underline) {
    const s = this.el(id).style;
    s.color = color;
    s.textDecoration = underline ? "underline" : "";
  },
  setTabStop(id, stop) {
    const e = this.el(id);
    if (stop) {
      e.tabIndex = -1;  // the program walks the tab order
      e.setAttribute("role", "link");
    }
  },
  newButton(parentId) {
    const id = this.newControl(parentId, "button", "button");
    this.el(id).tabIndex = -1;
    return id;
  },
  newGroupBox(parentId) {
    const id = this.newControl(parentId, "fieldset", "groupbox");
    const box = this.el(id);
    if (!box.legend) {
      const inside = document.createElement("div");
      inside.className = "inside";
      box.append(document.createElement("legend"), inside);
      this.wire(box, id);
    }
    return id;
  },
  setText(id, text) {
    const e = this.el(id);
    if (e.legend) {
      e.legend.textContent = text;
      this.fitLine(e.legend, text);
    } else if (e.field) {
      e.field.value = text;
      e.field.scrollTop = 0;
      if (e.bar) e.bar.update();
    } else {
      e.textContent = text;
      this.fitLine(e, text);
    }
  },
  text(id) {
    const e = this.el(id);
    return e.legend ? e.legend.textContent : e.field ? e.field.value : e.textContent;
  },
  // The memo: its text in a text area of the page, in a frame with the scroll bar beside it.
  newMemo(parentId, readOnly, scrollBar) {
    const id = this.newControl(parentId, "div", "memo");
    const m = this.el(id);
    if (m.field) return id;  // drawn by the page, and taken up by wire
    const text = document.createElement("textarea");
    text.readOnly = readOnly;
    if (readOnly) text.inputMode = "none";  // a phone opens no keyboard for it
    text.tabIndex = -1;
    text.spellcheck = false;
    text.style.overflowY = scrollBar ? "scroll" : "hidden";
    m.append(text);
    if (scrollBar) m.classList.add("vertical");
    this.wire(m, id);
    return id;
  },
  wireMemo(m, id) {
    const text = (m.field = m.querySelector("textarea"));
    text.toolkitId = id;
    // A press on its frame or scroll bar leaves the focus where it is, as on a desktop.
    m.addEventListener("mousedown", (e) => {
      if (e.target !== text) e.preventDefault();
    });
    if (m.classList.contains("vertical")) m.bar = this.newScrollBar(m, text);
  },
  // The scroll bars in what was just shown, fitted to their text now rather than at the next
  // frame (a resize observer's turn), so that what the program does next finds them right.
  fitScrollBars(e) {
    for (const memo of [e, ...e.querySelectorAll(".memo")]) if (memo.bar) memo.bar.update();
  },
  // A vertical scroll bar drawn by the page, as the desktop's: an arrow scrolls a line, the
  // track beside the thumb a page, both again and again while held; the thumb follows a drag,
  // and the wheel over the bar scrolls the text. The text scrolls by the wheel and a finger
  // as well, and the bar follows it.
  LINE: 13,           // pixels of a line of the window font
  REPEAT: [400, 50],  // milliseconds before a held arrow repeats, and between repeats
  newScrollBar(memo, text) {
    const part = (className, parent) => {  // the page may have drawn it
      let e = parent.querySelector(":scope > ." + className.replace(" ", "."));
      if (!e) {
        e = document.createElement("div");
        e.className = className;
        parent.append(e);
      }
      return e;
    };
    const bar = part("scroll", memo);
    bar.setAttribute("aria-hidden", "true");
    const up = part("arrow up", bar), track = part("track", bar), down = part("arrow down", bar);
    const thumb = part("thumb", track);
    const range = () => text.scrollHeight - text.clientHeight;
    const thumbSize = () =>
      Math.max(8, Math.round((track.clientHeight * text.clientHeight) / text.scrollHeight));
    bar.update = () => {
      const idle = range() <= 0;
      bar.classList.toggle("idle", idle);
      if (idle) return;
      const size = thumbSize();
      thumb.style.height = size + "px";
      thumb.style.top = Math.round(((track.clientHeight - size) * text.scrollTop) / range()) + "px";
    };
    text.addEventListener("scroll", bar.update);
    new ResizeObserver(bar.update).observe(text);  // shown, or laid out anew

    let held = null;  // the press being served: what it does, its timer
    const release = () => {
      if (!held) return;
      clearTimeout(held.timer);
      if (held.part) held.part.classList.remove("pressed");
      held = null;
    };
    // A step now and, while the press is held, again after a while and then often.
    const repeat = (step, delay) => {
      if (step() === false) return;
      held.timer = setTimeout(() => repeat(step, this.REPEAT[1]), delay);
    };
    const scrollBy = (pixels) => { text.scrollTop += pixels; };
    // Taking the mouse's presses itself, the bar is a target that a browser's touch adjustment
    // keeps a finger on, rather than moving it to the text beside.
    bar.addEventListener("mousedown", (e) => e.preventDefault());
    bar.addEventListener("pointerdown", (e) => {
      if (e.button !== 0 || bar.classList.contains("idle")) return;
      e.preventDefault();
      release();
      try {
        bar.setPointerCapture(e.pointerId);
      } catch (error) {}  // a pointer the page no longer tracks: the press still counts
      held = { y: e.clientY, from: e.clientY, top: text.scrollTop };
      if (e.target === up || e.target === down) {
        held.part = e.target;
        held.part.classList.add("pressed");
        const sign = e.target === up ? -1 : 1;
        repeat(() => scrollBy(sign * this.LINE), this.REPEAT[0]);
      } else if (e.target === thumb) {
        held.dragging = true;
      } else {
        // Page by page towards the pointer, until the thumb is under it.
        const at = () => (held.y - track.getBoundingClientRect().top) / this.scale;
        repeat(() => {
          const top = thumb.offsetTop;
          if (at() >= top && at() < top + thumb.offsetHeight) return false;
          scrollBy((at() < top ? -1 : 1) * text.clientHeight);
        }, this.REPEAT[0]);
      }
    });
    bar.addEventListener("pointermove", (e) => {
      if (!held) return;
      if ((e.buttons & 1) === 0) {  // let go where the bar did not hear it
        release();
        return;
      }
      held.y = e.clientY;
      if (!held.dragging) return;
      const room = track.clientHeight - thumb.offsetHeight;
      const moved = (e.clientY - held.from) / this.scale;
      if (room > 0) text.scrollTop = held.top + (moved * range()) / room;
    });
    for (const end of ["pointerup", "pointercancel", "lostpointercapture"]) {
      bar.addEventListener(end, release);
    }
    bar.addEventListener("wheel", (e) => {
      e.preventDefault();
      const unit = [1, this.LINE, text.clientHeight][e.deltaMode] || 1;
      scrollBy(e.deltaY * unit);
    }, { passive: false });
    return bar;
  },
  newProgressBar(parentId) {
    const id = this.newControl(parentId, "div", "progress");
    const bar = this.el(id);
    bar.setAttribute("role", "progressbar");
    if (!bar.fill) {
      bar.append(document.createElement("div"));
      this.wire(bar, id);
    }
    return id;
  },
  setRange(id, min, max, position) {
    const bar = this.el(id);
    bar.setAttribute("aria-valuemin", min);
    bar.setAttribute("aria-valuemax", max);
    bar.setAttribute("aria-valuenow", position);
    bar.fill.style.width = max > min ? (100 * (position - min)) / (max - min) + "%" : "0";
  },
  newImage(parentId, description) {
    const id = this.newControl(parentId, "canvas", "image");
    const c = this.el(id);
    c.setAttribute("role", "img");
    if (description) c.setAttribute("aria-label", description);
    return id;
  },
  // Screen pixels to a design pixel: the page's density times the desk's scale.
  ratio() { return (window.devicePixelRatio || 1) * this.scale; },
  newRatio() {
    if (this.ratioSeen !== undefined && this.ratio() !== this.ratioSeen) {
      this.ratioSeen = this.ratio();
      this.post([this.RATIO]);
    }
  },
  // The decoded picture (rows of RGB) scaled smoothly to the screen pixels the control takes.
  drawPicture(id, pixels, width, height, screenWidth, screenHeight) {
    const c = this.el(id);
    const rgba = new Uint8ClampedArray(width * height * 4);
    const rgb = HEAPU8.subarray(pixels, pixels + width * height * 3);
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgba[j] = rgb[i];
      rgba[j + 1] = rgb[i + 1];
      rgba[j + 2] = rgb[i + 2];
      rgba[j + 3] = 255;
    }
    c.width = screenWidth;
    c.height = screenHeight;
    const g = c.getContext("2d");
    if (width === screenWidth && height === screenHeight) {
      g.putImageData(new ImageData(rgba, width, height), 0, 0);
      return;
    }
    const source = document.createElement("canvas");
    source.width = width;
    source.height = height;
    source.getContext("2d").putImageData(new ImageData(rgba, width, height), 0, 0);
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = "high";
    g.drawImage(source, 0, 0, screenWidth, screenHeight);
  },
  watchRatio() {
    // Zooming changes the viewport's size too; a density seen changed is told once.
    if (this.ratioSeen === undefined) {
      this.ratioSeen = this.ratio();
      addEventListener("resize", () => this.newRatio());
    }
    const watch = () => {
      matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener(
        "change", () => {
          this.newRatio();
          watch();
        }, { once: true });
    };
    watch();
  },

  // ---- Boxes --------------------------------------------------------------------------
  // A box of the page: modal to the whole program (the page's own modal dialog), or modal
  // to one window, which the program makes inert meanwhile.
  newBox(caption, text, buttons, defaultButton, escape, closeBox, modal, closeLabel, icon) {
    const box = document.createElement("dialog");
    box.className = "box";
    const title = document.createElement("div");
    title.className = "title";
    const captionText = document.createElement("span");
    captionText.className = "caption";
    captionText.textContent = caption;
    this.fitLine(captionText, caption, true);
    captionText.id = "caption-box-" + this.elements.length;
    box.setAttribute("aria-labelledby", captionText.id);
    title.append(captionText);
    const id = this.add(box);
    const answer = (result) => this.post([this.ANSWER, id, result]);
    if (closeBox) {
      const close = this.newCloseBox(closeLabel);
      close.addEventListener("click", () => answer(escape));
      title.append(close);
    }
    const message = document.createElement("div");
    message.className = "message" + (icon ? " " + icon : "");
    message.id = "message-box-" + id;
    box.setAttribute("aria-describedby", message.id);
    // Line by line, each fitted to its measure.
    text.split("\n").forEach((line, i) => {
      if (i) message.append("\n");
      const l = document.createElement("span");
      l.textContent = line;
      this.fitLine(l, line);
      message.append(l);
    });
    const row = document.createElement("div");
    row.className = "buttons";
    for (const button of buttons) {
      const label = button[0], result = button[1];  // no destructuring: Emscripten's minifier
      const b = document.createElement("button");
      b.className = "button";
      b.textContent = label;
      this.fitLine(b, label);
      b.result = result;  // for the tests' driver, which answers by result
      b.addEventListener("click", () => answer(result));
      if (result === defaultButton) b.autofocus = true;
      row.append(b);
    }
    box.append(title, message, row);
    // A press on the box's caption or text leaves the keyboard on its button, as on a desktop.
    box.addEventListener("mousedown", (e) => {
      if (!e.target.closest("button")) e.preventDefault();
    });
    box.addEventListener("cancel", (e) => {
      e.preventDefault();
      if (escape) answer(escape);
    });
    box.addEventListener("keydown", (e) => {
      box.classList.add("keys");  // its focus shows from now on
      if (e.key === "Escape" && !modal) {
        e.preventDefault();
        if (escape) answer(escape);
      }
    });
    box.modal = modal;
    document.body.append(box);
    return id;
  },
  showBox(id) {
    const box = this.el(id);
    this.watchKeys();
    box.classList.toggle("keys", this.byKeys);  // opened by a key: its focus shows
    box.style.zIndex = ++this.top + 1000;
    if (box.modal) box.showModal();
    else box.show();
    this.fitBox(box);
    const b = box.querySelector("button[autofocus]");
    if (b) b.focus();
  },
  // Whether the player's last input was a key rather than a press.
  byKeys: false,
  watchKeys() {
    if (this.watchingKeys) return;
    this.watchingKeys = true;
    addEventListener("keydown", () => { this.byKeys = true; }, true);
    addEventListener("pointerdown", () => { this.byKeys = false; }, true);
  },
  closeBox(id) {
    const box = this.el(id);
    if (box.open) box.close();
    this.remove(id);
    // The keyboard goes back to the window in front.
    if (this.active && !this.active.hidden) this.takeKeyboard(this.active);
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
    ids.forEach((id, i) => { this.elements[id] = found[i]; });
    this.drawn = ids.length;
    this.claimed = 0;
    ids.forEach((id) => this.wire(this.elements[id], id));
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
  // The element the page drew for what the program makes next, where it drew one and it is
  // what the program asks for; else the page's drawing goes, with what the player did to it.
  claim(tag, className, parent, caption) {
    if (this.claimed === this.drawn) return 0;
    const id = this.claimed + 1, e = this.elements[id];
    if (e.tagName === tag.toUpperCase() &&
        className.split(" ").every((c) => e.classList.contains(c)) &&
        (parent ? e.parentNode === parent : e.caption.textContent === caption)) {
      this.claimed = id;
      return id;
    }
    console.warn("the page's first window is not the program's: the program draws its own");
    this.undraw();
    return 0;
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
  // The program's module, compiled as its bytes come: started by the page where it can
  // (Module.compiling, index.html), before this script has come; a host that does not say
  // application/wasm gets the bytes compiled once they are in.
  instantiate(imports, done) {
    const file = () => fetch(wasmBinaryFile, { credentials: "same-origin" });
    (Module.compiling || WebAssembly.compileStreaming(file()))
      .catch(() => file().then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)))
      .then((module) => WebAssembly.instantiate(module, imports).then((i) => done(i, module)))
      .catch((e) => abort("the game could not be compiled: " + e));
    return {};
  },
  // The pictures are fetched once the first window is painted: they are not needed before.
  later: [],
  fetchInto(path, pointer, size) {
    if (this.later) {
      this.later.push(() => this.fetchInto(path, pointer, size));
      return;
    }
    fetch(path)
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status + " " + path))))
      .then((bytes) => {
        HEAPU8.set(new Uint8Array(bytes).subarray(0, size), pointer);
        this.post([this.FETCHED, 1]);
      })
      .catch((e) => {
        console.error("could not fetch " + path + ": " + e.message);
        this.post([this.FETCHED, 0]);
      });
  },
  setIcon(pointer, size) {
    // The page names the same icon meanwhile (index.html).
    if (this.later) {
      const bytes = HEAPU8.slice(pointer, pointer + size);
      this.later.push(() => this.showIcon(bytes));
      return;
    }
    this.showIcon(HEAPU8.slice(pointer, pointer + size));
  },
  showIcon(bytes) {
    const blob = new Blob([bytes], { type: "image/png" });
    let link = document.querySelector("link[rel=icon]");
    if (!link) {
      link = document.createElement("link");
      link.rel = "icon";
      document.head.append(link);
    }
    link.href = URL.createObjectURL(blob);
  },
  openUrl(address) {
    window.open(address, "_blank", "noopener");
    return 1;
  },
  language() { return (navigator.language || "en").toLowerCase(); },
  stop() {
    for (const e of this.elements) if (e && e.parentNode) e.parentNode.removeChild(e);
    this.elements = [null];
    this.queue = [];
    this.active = null;
    this.shown = this.ready = false;
    this.drawn = this.claimed = 0;
    this.later = [];
    this.fitNow();
  },
});
