// The driver's hands and eyes in the page: input dispatched as the page's own DOM events, so
// that toolkit.js's listeners queue them as they queue a player's, and what the elements
// show. Script-made events have no default actions; where the toolkit leaves one to the page
// (a press focuses a button, Enter clicks a box's button, Tab moves between them, Esc
// cancels a modal box), it is done here as the browser does it.
Module.driver = {
  win(id) { return Module.toolkit.el(id); },

  // What the page lets the pointer and the keys reach: nothing of an inert window, nothing
  // outside the modal box on top.
  reachable(e) {
    if (!e || !e.isConnected || e.closest("[inert]")) return false;
    const modal = [...document.querySelectorAll("dialog")].find((d) => d.open && d.matches(":modal"));
    return !modal || modal.contains(e);
  },

  // The element of the window (a window or a box) at a point of the page, as the page's
  // hit-testing finds it: what lies above the window does not take the press meant for it.
  hit(win, x, y) {
    return document.elementsFromPoint(x, y).find((e) => win.contains(e)) || null;
  },

  // `presses` presses and releases of the left button at a point of the page.
  press(win, x, y, presses) {
    const target = this.hit(win, x, y);
    if (!this.reachable(target)) return;
    const at = { bubbles: true, cancelable: true, composed: true, view: window, clientX: x,
                 clientY: y, button: 0 };
    // Object.assign, not spread syntax: Emscripten's minifier does not read it.
    const pointer = { pointerId: 1, pointerType: "mouse", isPrimary: true };
    const with_ = (more) => Object.assign({}, at, more);
    const disabled = !!target.closest(":disabled");
    for (let i = 1; i <= presses; i++) {
      target.dispatchEvent(new PointerEvent("pointerdown", Object.assign(with_(pointer), { buttons: 1 })));
      if (target.dispatchEvent(new MouseEvent("mousedown", with_({ buttons: 1, detail: i })))) {
        // The press gives the focus to what takes it, as the page would.
        const focusable = target.closest("button:not(:disabled), textarea, [tabindex]");
        if (focusable) focusable.focus({ preventScroll: true });
      }
      target.dispatchEvent(new PointerEvent("pointerup", Object.assign(with_(pointer), { buttons: 0 })));
      target.dispatchEvent(new MouseEvent("mouseup", with_({ buttons: 0, detail: i })));
      if (!disabled) target.dispatchEvent(new MouseEvent("click", with_({ detail: i })));
      if (i % 2 === 0) target.dispatchEvent(new MouseEvent("dblclick", with_({ detail: i })));
    }
  },

  // A press at a point of a window's client area (design pixels from its top left), at the
  // pixel's top left corner, where a player's mouse reports it: the page's hit-testing takes
  // a point for the screen pixel that starts there, so one further in, at the pixel's middle,
  // would also reach what begins at the next pixel.
  pressClient(id, x, y, presses) {
    const win = this.win(id);
    const r = win.client.getBoundingClientRect();
    this.press(win, r.left + x, r.top + y, presses);
  },

  // The middle of an element, pressed.
  pressElement(win, e, presses) {
    const r = e.getBoundingClientRect();
    this.press(win, r.left + r.width / 2, r.top + r.height / 2, presses);
  },

  // The key as the page names it: KeyboardEvent's key, code and location.
  keyOf(code, modifiers) {
    const keys = Module.toolkit.keys;
    if (code === keys.Tab + 1) return ["Tab", "Tab", 0];  // Backtab: Shift+Tab
    if (code === keys.NumpadEnter) return ["Enter", "NumpadEnter", 3];
    const location = modifiers & 8 ? 3 : 0;
    for (const name in keys) {
      if (keys[name] === code) return [name, name === " " ? "Space" : name, location];
    }
    const c = String.fromCodePoint(code);
    return [modifiers & 1 ? c : c.toLowerCase(), "", location];
  },

  // A key pressed (and held: `repeats` more presses) and released where the keyboard is:
  // the window's focus, or the window itself when its focus is elsewhere.
  key(win, code, modifiers, repeats) {
    const focus = win.contains(document.activeElement) ? document.activeElement : win;
    if (!this.reachable(focus)) return;
    const named = this.keyOf(code, modifiers);
    const key = named[0];
    const options = { bubbles: true, cancelable: true, composed: true, view: window, key: key,
                      code: named[1], location: named[2], shiftKey: !!(modifiers & 1),
                      ctrlKey: !!(modifiers & 2), altKey: !!(modifiers & 4) };
    for (let i = 0; i <= repeats; i++) {
      const down = new KeyboardEvent("keydown", Object.assign({}, options, { repeat: i > 0 }));
      if (focus.dispatchEvent(down)) this.keyDefault(focus, down);
    }
    const up = new KeyboardEvent("keyup", options);
    if (focus.dispatchEvent(up) && key === " " && focus.tagName === "BUTTON") focus.click();
  },

  // What the page does with a key that no listener kept for itself: in a box, Enter clicks
  // the focused button (Space on its release), Tab goes round the buttons, Esc cancels a
  // modal box.
  keyDefault(focus, e) {
    const box = focus.closest("dialog");
    if (!box) return;
    if (e.key === "Enter" && focus.tagName === "BUTTON") {
      focus.click();
    } else if (e.key === "Tab") {
      const buttons = [...box.querySelectorAll("button")].filter((b) => b.tabIndex >= 0);
      const at = buttons.indexOf(focus);
      const next = buttons[(at + (e.shiftKey ? -1 : 1) + buttons.length) % buttons.length];
      if (next) next.focus();
    } else if (e.key === "Escape" && box.matches(":modal")) {
      if (box.dispatchEvent(new Event("cancel", { cancelable: true }))) box.close();
    }
  },

  // What the page does between tasks, which a suite's one long task never reaches: the
  // focus leaves what can no longer have it (disabled, inert or not laid out).
  settle() {
    const a = document.activeElement;
    if (a && a !== document.body &&
        (a.matches(":disabled") || a.closest("[inert]") || !a.getClientRects().length)) {
      a.blur();
    }
  },

  // The box on top: the open dialog in front.
  topBox() {
    let top = null;
    for (const d of document.querySelectorAll("dialog.box")) {
      if (d.open && (!top || +d.style.zIndex > +top.style.zIndex)) top = d;
    }
    return top;
  },

  // Another program's window takes the keyboard: the page's focus goes, as the page's
  // window loses it, and comes back where it was when the desktop gives it back.
  deactivate() {
    const e = document.activeElement;
    this.away = e;
    if (e && e !== document.body) {
      e.dispatchEvent(new FocusEvent("blur"));
      e.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
    }
  },
  activate(win) {
    const away = this.away;
    this.away = null;
    if (away && away.isConnected && win.contains(away) && document.activeElement === away) {
      away.dispatchEvent(new FocusEvent("focus"));
      away.dispatchEvent(new FocusEvent("focusin", { bubbles: true }));
    } else {
      Module.toolkit.takeKeyboard(win);
    }
  },

  // A rectangle of an element in its window's client area, in design pixels; a window's
  // own: its client area.
  bounds(id, windowId, out) {
    const c = this.win(windowId).client.getBoundingClientRect();
    const r = id === windowId ? c : Module.toolkit.el(id).getBoundingClientRect();
    const values = [r.left - c.left, r.top - c.top, r.width, r.height];
    for (let i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = Math.round(values[i]);
  },
};

// The suite's environment, from its page (ZULMARA_RANDOM_SEED and the like).
Module.preRun = [].concat(Module.preRun || [], () => Object.assign(ENV, Module.environment || {}));
