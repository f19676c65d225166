// The natives as the page's elements: the toolkit's windows, controls and boxes, made and
// changed as the program asks. It comes with the program's script, after the page's first
// window (toolkit.js, which it adds to).
Object.assign(Module.toolkit, {
  // ---- Windows ------------------------------------------------------------------------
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
  newWindow(caption, closeLabel) {
    const drawn = this.claim("div", "win", null, caption);
    if (drawn) return drawn;
    const win = document.createElement("div");
    win.className = "win";
    win.setAttribute("role", "dialog");
    win.tabIndex = -1;
    win.hidden = true;
    const title = this.newTitle(win, caption, "caption-" + this.elements.length);
    title.append(this.newCloseBox(closeLabel));
    const client = document.createElement("div");
    client.className = "client";
    win.append(title, client);
    const id = this.add(win);
    this.desktop().append(win);
    this.wire(win, id);
    return id;
  },
  // The title bar of a window or a box, with its caption, which names it to assistive tools.
  newTitle(owner, caption, id) {
    const title = document.createElement("div");
    title.className = "title";
    const text = document.createElement("span");
    text.className = "caption";
    text.textContent = caption;
    this.fitLine(text, caption, true);
    text.id = id;
    owner.setAttribute("aria-labelledby", id);
    title.append(text);
    return title;
  },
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
  // The page's own first window takes no input in a memo before the program has come (it is
  // hidden): its memo is taken up here, as the program makes it.
  newMemo(parentId, readOnly, scrollBar) {
    const id = this.newControl(parentId, "div", "memo");
    const m = this.el(id);
    if (!m.querySelector("textarea")) {
      const text = document.createElement("textarea");
      text.readOnly = readOnly;
      if (readOnly) text.inputMode = "none";  // a phone opens no keyboard for it
      text.tabIndex = -1;
      text.spellcheck = false;
      text.style.overflowY = scrollBar ? "scroll" : "hidden";
      m.append(text);
      if (scrollBar) m.classList.add("vertical");
    }
    this.wireMemo(m, id);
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
    const title = this.newTitle(box, caption, "caption-box-" + this.elements.length);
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
