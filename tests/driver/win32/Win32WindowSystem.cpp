// The driver's window system on the Windows API, under Wine on an X server of the test's own
// (tests/windows/in_session.py): the toolkit's controls found behind their system windows,
// or, for what a window draws itself, in the toolkit's own bounds.
#include <algorithm>

#include "tests/driver/WindowSystem.h"
#include "tests/driver/win32/Windows.h"
#include "toolkit/win32/Natives.h"

namespace driver {
namespace {

win32::Handle HandleOf(TControl* control) { return toolkit::win32::HandleOf(control->Native()); }

// The window the control sits in, or the form itself.
TForm* FormOf(TControl* control) {
  auto* form = dynamic_cast<TForm*>(control);
  return form != nullptr ? form : control->Form();
}

Image ImageOf(const win32::Pixels& pixels, bool alpha) {
  Image image(pixels.width, pixels.height);
  image.argb = pixels.argb;
  image.alpha = alpha;
  return image;
}

TForm* FormOf(win32::Handle window) {
  for (int i = 0; window != nullptr && Application != nullptr && i < Application->ComponentCount();
       ++i) {
    auto* form = dynamic_cast<TForm*>(Application->Components(i));
    if (form != nullptr && HandleOf(form) == window) return form;
  }
  return nullptr;
}

class Win32WindowSystem : public WindowSystem {
 public:
  void Prepare() override {}
  void Serve(const std::function<void()>& programs) override { programs(); }
  void Flush() override { win32::Flush(); }

  void Press(TForm* form, int x, int y, int presses, long long) override {
    win32::Press(HandleOf(form), x, y, presses);
  }
  void Key(TForm* form, int key, int modifiers, int repeats) override {
    win32::Key(form != nullptr ? HandleOf(form) : nullptr, key, modifiers, repeats);
  }
  void CloseBox(TForm* form) override {
    win32::CloseBox(form != nullptr ? HandleOf(form) : nullptr);
  }
  void Activate(TForm* form) override {
    win32::Activate(form != nullptr ? HandleOf(form) : nullptr);
  }
  void ResizeByWindowManager(TForm* form, int wider, int taller) override {
    win32::Resize(HandleOf(form), wider, taller);
  }

  bool Shown(TForm* form) override { return win32::Visible(HandleOf(form)); }

  Rect Bounds(TControl* control) override {
    win32::Place place;
    if (control == FormOf(control)) {
      place = win32::Client(HandleOf(control));
    } else if (const win32::Handle own = HandleOf(control)) {
      place = win32::PlaceIn(own, HandleOf(FormOf(control)));
    } else {  // drawn by its window
      const toolkit::Rect drawn = control->BoundsInForm();
      place = {drawn.left, drawn.top, drawn.width, drawn.height};
    }
    return {place.left, place.top, place.width, place.height};
  }

  bool Usable(TControl* control) override { return control->Usable(); }
  TControl* Parent(TControl* control) override { return control->Parent(); }
  // Who takes a press is the toolkit's rule.
  TControl* ControlAt(TForm* form, int x, int y) override { return form->ControlAt(x, y); }
  // The system's focus, while the window takes the keyboard: a windowed control's own, or the
  // window's itself, where the label it draws as focused has it. A window that is disabled or
  // in the background has none: its word then is where it will put the keyboard.
  TControl* Focused(TForm* form) override {
    const win32::Handle window = HandleOf(form);
    if (!win32::Active(window) || !win32::Enabled(window)) return form->Focused();
    const win32::Handle focus = win32::Focus();
    if (focus == nullptr) return nullptr;
    if (focus == window) {
      TControl* drawn = form->Focused();
      return drawn != nullptr && HandleOf(drawn) == nullptr ? drawn : nullptr;
    }
    for (int i = 0; i < form->ComponentCount(); ++i) {
      auto* control = dynamic_cast<TControl*>(form->Components(i));
      if (control != nullptr && HandleOf(control) == focus) return control;
    }
    return nullptr;
  }

  // The control's part of what the screen shows of its window.
  Image Look(TControl* control) override {
    TForm* form = FormOf(control);
    // What the screen shows of it, or, while its window is hidden, what the window would show.
    const Image screen = Shown(form) ? Screen(form) : ImageOf(win32::Drawn(HandleOf(form)), false);
    if (control == form) return screen;
    const Rect at = Bounds(control);
    const double density = Density(form);
    const int left = int(at.left * density), top = int(at.top * density);
    Image look(std::clamp(int(at.width * density), 0, screen.width - left),
               std::clamp(int(at.height * density), 0, screen.height - top));
    for (int y = 0; y < look.height; ++y) {
      for (int x = 0; x < look.width; ++x) {
        look.argb[std::size_t(y) * std::size_t(look.width) + std::size_t(x)] =
            screen.Pixel(left + x, top + y);
      }
    }
    return look;
  }

  Image LookWithoutFocus(TControl* control) override {
    static_cast<toolkit::NativeWindow*>(FormOf(control)->Native())->ClearFocus();
    Flush();
    const Image image = Look(control);
    control->Native()->Focus(false);
    Flush();
    return image;
  }

  Image Screen(TForm* form) override { return ImageOf(win32::Screen(HandleOf(form)), false); }
  double Density(TForm* form) override { return win32::Dpi(HandleOf(form)) / 96.0; }

  std::vector<Size> WindowIconSizes(TForm* form) override {
    std::vector<Size> sizes;
    for (const auto& [width, height] : win32::IconSizes(form ? HandleOf(form) : nullptr)) {
      sizes.push_back({width, height});
    }
    return sizes;
  }
  Image WindowIcon(TForm* form, int size) override {
    return ImageOf(win32::Icon(form ? HandleOf(form) : nullptr, size), true);
  }

  std::optional<Box> TopBox() override {
    const std::optional<win32::BoxSeen> seen = win32::TopBox();
    if (!seen) return std::nullopt;
    return Box{seen->caption, seen->text, seen->buttons, seen->icon, FormOf(seen->owner)};
  }
  bool AnswerBox(int result, long long) override { return win32::AnswerBox(result); }
};

}  // namespace

WindowSystem& TheWindowSystem() {
  static Win32WindowSystem windows;
  return windows;
}

}  // namespace driver
