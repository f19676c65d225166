// The driver's window system in a web page: input dispatched as the page's own DOM events
// (driver.js), so that toolkit.js's listeners queue it as they queue a player's, and the
// screen read from the elements. A page's pixels cannot be read back as they are drawn: the
// tests that look at them are left to the browser tests' screenshots.
#include <emscripten.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/driver/WindowSystem.h"
#include "toolkit/web/Page.h"

// clang-format off
EM_JS(void, drv_press, (int window, int x, int y, int presses), {
  Module.driver.pressClient(window, x, y, presses);
});
// Window 0 stands for the box on top; when there is none, the key is dropped.
EM_JS(void, drv_key, (int window, int key, int modifiers, int repeats), {
  const d = Module.driver;
  const win = window ? d.win(window) : d.topBox();
  if (win) d.key(win, key, modifiers, repeats);
});
// Presses the close button in the title bar rather than removing the window, so the page's own
// listeners act on it. Gives 0, with nothing pressed, when the window has no such button.
EM_JS(int, drv_close, (int window), {
  const d = Module.driver;
  const win = window ? d.win(window) : d.topBox();
  const close = win && win.querySelector(".title .close");
  if (close) d.pressElement(win, close, 1);
  return close ? 1 : 0;
});
EM_JS(void, drv_settle, (), { Module.driver.settle(); });
// Here 0 means that no window is active, not the box on top as in drv_key and drv_close.
EM_JS(void, drv_activate, (int window), {
  if (window) Module.driver.activate(Module.driver.win(window));
  else Module.driver.deactivate();
});
// An element taken out of the page may still exist, so being attached is checked besides being
// hidden.
EM_JS(int, drv_shown, (int window), {
  const win = Module.driver.win(window);
  return win && win.isConnected && !win.hidden ? 1 : 0;
});
// An element that is not displayed, itself or through a parent, has no client rectangles. The
// result is then 0 and out is left untouched.
EM_JS(int, drv_bounds, (int id, int window, int* out), {
  const e = Module.toolkit.el(id);
  if (!e || !e.isConnected || !e.getClientRects().length) return 0;
  Module.driver.bounds(id, window, out);
  return 1;
});
// The browser has one active element for the whole page, so a window without it answers with the
// focusId it remembers, provided that element is still inside it. contains() is true for the
// window itself, which is why that case is excluded; an active element without a toolkitId gives
// 0.
EM_JS(int, drv_focused, (int window), {
  const win = Module.driver.win(window);
  const active = document.activeElement;
  if (win.contains(active) && active !== win) return active.toolkitId || 0;
  const focus = Module.toolkit.el(win.focusId);
  return focus && focus.isConnected && win.contains(focus) ? win.focusId : 0;
});
EM_JS(double, drv_ratio, (), { return window.devicePixelRatio || 1; });
// The index is the id that the calls below look up again with el(); 0 is kept for no box.
EM_JS(int, drv_top_box, (), {
  const box = Module.driver.topBox();
  return box ? Module.toolkit.elements.indexOf(box) : 0;
});
// Part 0 is the caption, 1 the button labels joined by line breaks, and any other the icon, found
// from the message's classes: "stop" becomes "critical", the name the Qt side uses. The caller
// must free the result. Its size is counted in UTF-8 bytes plus the closing zero, so "é" takes 3.
EM_JS(char*, drv_box_part, (int id, int part), {
  const box = Module.toolkit.el(id);
  const message = box.querySelector(".message");
  const icons = { question: "question", stop: "critical", warning: "warning",
                  information: "information" };
  const text = part === 0 ? box.querySelector(".caption").textContent
             : part === 1 ? [...box.querySelectorAll(".buttons button")].map((b) => b.textContent).join("\n")
             : [...message.classList].map((c) => icons[c]).find((c) => c) || "";
  const size = lengthBytesUTF8(text) + 1;
  const p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
EM_JS(int, drv_has_close_box, (int id), {
  return Module.toolkit.el(id).querySelector(".title .close") ? 1 : 0;
});
// Buttons are matched by the result they carry, not by label. Without a match nothing is pressed
// and the answer is 0.
EM_JS(int, drv_answer, (int id, int result), {
  const box = Module.toolkit.el(id);
  const button = [...box.querySelectorAll(".buttons button")].find((b) => b.result === result);
  if (button) Module.driver.pressElement(box, button, 1);
  return button ? 1 : 0;
});
// clang-format on

namespace driver {
namespace {

namespace web = toolkit::web;

int ElementOf(TControl* control) { return web::ElementOf(control->Native()); }

// A form passed as a control is its own form, so it is tried first.
TForm* FormOf(TControl* control) {
  auto* form = dynamic_cast<TForm*>(control);
  return form != nullptr ? form : control->Form();
}

// Copies the text before freeing it, since drv_box_part allocates it with malloc.
std::string BoxPart(int box, int part) {
  char* text = drv_box_part(box, part);
  std::string result(text);
  std::free(text);
  return result;
}

// The control of a form that an element shows, among all it owns.
TControl* ControlOf(TComponent* owner, int element) {
  // Searches depth first. Components that are not controls are searched too, as they may own some.
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* control = dynamic_cast<TControl*>(component)) {
      if (ElementOf(control) == element) return control;
    }
    if (TControl* found = ControlOf(component, element)) return found;
  }
  return nullptr;
}

TForm* FormWithElement(int element) {
  // Element 0 means none, so the loop does not start and the answer is nullptr, as it is before
  // Application exists.
  for (int i = 0; element != 0 && Application != nullptr && i < Application->ComponentCount();
       ++i) {
    auto* form = dynamic_cast<TForm*>(Application->Components(i));
    if (form != nullptr && ElementOf(form) == element) return form;
  }
  return nullptr;
}

// The input methods dispatch DOM events, whose listeners queue them for the toolkit; the program
// sees them when Flush takes them from that queue. A test must therefore flush between input and a
// look at its effect.
class WebWindowSystem : public WindowSystem {
 public:
  // The page is the screen: the runner opens it at 1024 x 768 design pixels.
  void Prepare() override {}
  void Serve(const std::function<void()>& programs) override { programs(); }
  void Flush() override {
    // An event's handler can change the page, so the page is settled again after each one: with
    // one event queued, twice in all. The loop ends when HandleQueuedEvent reports nothing
    // handled.
    do {
      drv_settle();
    } while (web::HandleQueuedEvent());
  }

  void Press(TForm* form, int x, int y, int presses, long long) override {
    drv_press(ElementOf(form), x, y, presses);
  }
  void Key(TForm* form, int key, int modifiers, int repeats) override {
    drv_key(form != nullptr ? ElementOf(form) : 0, key, modifiers, repeats);
  }
  void CloseBox(TForm* form) override { drv_close(form != nullptr ? ElementOf(form) : 0); }
  void Activate(TForm* form) override { drv_activate(form != nullptr ? ElementOf(form) : 0); }
  void ResizeByWindowManager(TForm*, int, int) override {
    // Marks the test as failed but lets it go on, so a resize that cannot happen does not pass
    // unnoticed.
    ADD_FAILURE() << "A page's windows have no window manager to resize them.";
  }

  bool Shown(TForm* form) override { return drv_shown(ElementOf(form)) != 0; }

  // Where the page lays the element out; what it does not lay out (hidden), where the rules
  // put it.
  Rect Bounds(TControl* control) override {
    int r[4] = {};
    if (drv_bounds(ElementOf(control), ElementOf(FormOf(control)), r)) {
      return {r[0], r[1], r[2], r[3]};
    }
    // r is still all zeros here and must not be returned as if it were measured.
    const toolkit::Rect b = control->BoundsInForm();
    return {b.left, b.top, b.width, b.height};
  }

  bool Usable(TControl* control) override { return control->Usable(); }
  TControl* Parent(TControl* control) override { return control->Parent(); }
  // Who takes a press is the toolkit's rule.
  TControl* ControlAt(TForm* form, int x, int y) override { return form->ControlAt(x, y); }
  TControl* Focused(TForm* form) override {
    const int element = drv_focused(ElementOf(form));
    // The search covers what the form owns, directly or through other components; an element of
    // anything else gives nullptr.
    return element != 0 ? ControlOf(form, element) : nullptr;
  }

  bool SeesPixels() const override { return false; }
  Image Look(TControl*) override { return {}; }
  Image LookWithoutFocus(TControl*) override { return {}; }
  Image Screen(TForm*) override { return {}; }
  double Density(TForm*) override { return drv_ratio(); }
  std::vector<Size> WindowIconSizes(TForm*) override { return {}; }
  Image WindowIcon(TForm*, int) override { return {}; }

  std::optional<Box> TopBox() override {
    const int id = drv_top_box();
    if (id == 0) return std::nullopt;
    Box box;
    box.caption = BoxPart(id, 0);
    box.text = web::BoxText(id);
    std::istringstream buttons(BoxPart(id, 1));
    // Undoes the join in drv_box_part: "Yes" and "No" on two lines become two labels, and an empty
    // text gives none.
    for (std::string label; std::getline(buttons, label);) box.buttons.push_back(label);
    box.icon = BoxPart(id, 2);
    // Stays nullptr when the owner's element is 0 or belongs to no form of Application.
    box.owner = FormWithElement(web::BoxOwner(id));
    box.closeBox = drv_has_close_box(id) != 0;
    return box;
  }
  bool AnswerBox(int result, long long) override {
    const int id = drv_top_box();
    // The id is tested first, so the page is not asked for a button when no box is up.
    return id != 0 && drv_answer(id, result) != 0;
  }
};

}  // namespace

WindowSystem& TheWindowSystem() {
  static WebWindowSystem page;
  return page;
}

}  // namespace driver
