#pragma once
// What the driver needs of a window system: to bring it up for the programs, to queue input
// as the window system's own, and to tell what is on screen. Every call but Prepare and
// Serve runs on the program's thread. tests/driver/qt/ gives it on Qt's offscreen platform.
#include <functional>
#include <optional>
#include <vector>

#include "tests/driver/Driver.h"

namespace driver {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Main thread, before the tests start: a 1024 x 768 screen at 96 dpi, or as many more
  // pixels as a dense screen has, with no window frames: the toolkit's own frame applies.
  virtual void Prepare() = 0;
  // Main thread: brings the window system up, runs every program through `programs` (which
  // returns when the tests are over) and takes it down.
  virtual void Serve(const std::function<void()>& programs) = 0;
  // Delivers everything queued and what it brings about.
  virtual void Flush() = 0;

  // ---- Input, queued as the window system's own; `time` in ms, rising ------------------
  // `presses` presses and releases of the left button at a client point of a shown window.
  virtual void Press(TForm* form, int x, int y, int presses, long long time) = 0;
  // To the window with the keyboard's focus; nullptr: to the box on top.
  virtual void Key(TForm* form, int key, int modifiers, int repeats) = 0;
  virtual void CloseBox(TForm* form) = 0;  // nullptr: the box on top's
  virtual void Activate(TForm* form) = 0;  // nullptr: another program's window
  virtual void ResizeByWindowManager(TForm* form, int wider, int taller) = 0;

  // ---- What is on screen ----------------------------------------------------------------
  virtual bool Shown(TForm* form) = 0;
  virtual Rect Bounds(TControl* control) = 0;
  virtual bool Usable(TControl* control) = 0;
  virtual TControl* Parent(TControl* control) = 0;
  virtual TControl* ControlAt(TForm* form, int x, int y) = 0;
  virtual TControl* Focused(TForm* form) = 0;
  // Whether what is drawn can be read back: Look, Screen and the window icons.
  virtual bool SeesPixels() const { return true; }
  virtual Image Look(TControl* control) = 0;
  virtual Image LookWithoutFocus(TControl* control) = 0;
  virtual Image Screen(TForm* form) = 0;
  virtual double Density(TForm* form) = 0;
  virtual std::vector<Size> WindowIconSizes(TForm* form) = 0;
  virtual Image WindowIcon(TForm* form, int size) = 0;

  // ---- Boxes ----------------------------------------------------------------------------
  virtual std::optional<Box> TopBox() = 0;
  // Clicks the box's button for the result; false when it has none.
  virtual bool AnswerBox(int result, long long time) = 0;
};

// The window system of this build.
WindowSystem& TheWindowSystem();

}  // namespace driver
