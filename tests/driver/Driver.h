#pragma once
// The test driver: starts a whole program as its entry does, on a screen of its own (Qt's
// offscreen platform on Linux), with a virtual clock and boxes that the test answers, and
// plays it like a player:
//
//   Program game(RunGame);
//   game.Click(Form1->Button1);
//   game.Advance(13 * 300);
//   EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 60);
//   game.Click(Form1);                       // a bare spot of the window
//   EXPECT_EQ(game.OpenBox().text, "...");
//   game.Answer(IDOK);
//   EXPECT_TRUE(game.Ended());
//
// The program runs on the main thread and the test on a thread of its own (in a web page,
// which has one thread, on a fiber); they take turns, so every call returns only once the
// program waits for the player again (in its event loop or in a box) or has ended. Clicks go
// through the window, as a real pointer's do: the window system's own hit-testing and
// modality decide who gets them.
//
// Nothing here is of one window system: the driver plays through driver::WindowSystem
// (WindowSystem.h), which tests/driver/qt/ gives on Qt's offscreen platform, tests/driver/
// win32/ on the Windows API and tests/driver/web/ on a web page's elements.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/Keys.h"
#include "toolkit/Toolkit.h"

// The keys the tests press: keys::Tab, keys::Return, keys::Shift...
namespace keys = toolkit::keys;

namespace driver {

// Runs the tests on their side of the turns while the main thread runs the programs they start.
int RunTests(int argc, char** argv);

// Whether the driver can read what is drawn (Program::Look, Screen, WindowIcon): not in a
// web page, which draws where a program cannot read it back at once. Tests that look at
// pixels skip there; the browser tests judge the page's pixels from screenshots.
bool SeesPixels();

// An open message box, as the player sees it.
struct Box {
  std::string caption;
  std::string text;  // exactly as the program gave it
  std::vector<std::string> buttons;
  std::string icon;        // "", "question", "critical", "warning" or "information"
  TForm* owner = nullptr;  // modal to this window only; nullptr: to the whole program
  bool closeBox = true;    // it has a close box: a page's yes/no box has none
};

// What the player sees of a window or a control, or an icon: 8-bit alpha, red, green and
// blue, 0xAARRGGBB, not premultiplied; rows top to bottom.
struct Image {
  struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
  };
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
  bool alpha = false;  // kept with an alpha channel, as icons are
  Image() = default;
  Image(int width, int height, std::uint32_t fill = 0xff000000);
  bool Null() const { return width <= 0 || height <= 0; }
  std::uint32_t Pixel(int x, int y) const {
    return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  Rgb At(int x, int y) const;
  int Alpha(int x, int y) const { return int(Pixel(x, y) >> 24); }
  int Gray(int x, int y) const;  // the pixel's brightness, 0 to 255
  // Colours scaled by their alpha, rounded as window systems keep them for drawing.
  Image Premultiplied() const;
  bool operator==(const Image&) const = default;
};

// Pictures through the window system's own image code.
Image DecodePng(std::span<const unsigned char> bytes);  // Null() when they are no PNG
std::vector<unsigned char> EncodePng(const Image& image);
// To another size: smoothly (filtered), or by repeating and dropping pixels.
enum class Scaling { Smooth, Fast };
Image Scaled(const Image& image, int width, int height, Scaling scaling);

struct Point {
  int x = 0, y = 0;
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle in a window's client coordinates (or, for a form, its client area at 0, 0).
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool Contains(int x, int y) const {
    return x >= left && y >= top && x < left + width && y < top + height;
  }
  // The middle pixel, rounded up and to the left.
  int CentreX() const { return (left + left + width - 1) / 2; }
  int CentreY() const { return (top + top + height - 1) / 2; }
  bool operator==(const Rect&) const = default;
};

class Program {
 public:
  // Starts the program; returns once it waits for the player or has ended.
  explicit Program(std::function<int()> entry);
  // A program still running is told to end, as its close would.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // ---- Input ----------------------------------------------------------------------------
  void Click(TControl* control);            // at the centre of the control
  void Click(TForm* form);                  // on a bare spot of the client area
  void ClickAt(TForm* form, int x, int y);  // client coordinates
  void DoubleClick(TControl* control);
  void DoubleClick(TForm* form);
  void DoubleClickAt(TForm* form, int x, int y);
  void CloseBox(TForm* form);  // the close box of the title bar
  // A key pressed and released in the window, as the keyboard sends it when the window has
  // the keyboard: to the window's focus. Shift+Tab is keys::Backtab with keys::Shift.
  // A held key repeats: `repeats` more presses, as the keyboard sends them, before the release.
  void Key(TForm* form, int key, int modifiers = 0, int repeats = 0);
  // The desktop's window switcher gives the window the keyboard; nullptr: another program's.
  void Activate(TForm* form);
  // The window manager makes the window this many screen pixels wider and taller.
  void ResizeByWindowManager(TForm* form, int wider, int taller);
  void Advance(int ms);  // the virtual clock; due timers tick in order

  // ---- Looking --------------------------------------------------------------------------
  // These may also be called inside On.
  Image Look(TControl* control);
  Image Look(TForm* form);  // the client area
  // The control as it looks without the focus; then the focus goes back to it as the
  // window's activation would give it.
  Image LookWithoutFocus(TControl* control);
  // What the screen shows of the window's client area, in screen pixels.
  Image Screen(TForm* form);
  double Density(TForm* form);  // screen pixels to one window pixel
  bool Shown(TForm* form);      // the window is on screen
  // Where the control is in its form's client area; a form: its client area.
  Rect Bounds(TControl* control);
  // Shown within its window and enabled, with everything it sits in.
  bool Usable(TControl* control);
  TControl* Parent(TControl* control);  // what it sits in; nullptr for a form
  // The innermost shown control a press at this client point lands on; nullptr: bare window.
  TControl* ControlAt(TForm* form, int x, int y);
  // The control that has the window's focus, or nullptr.
  TControl* Focused(TForm* form);
  // The sizes the window's icon comes in (empty: it has none), and the icon at a size.
  // nullptr: the program's own icon, the one its windows start with.
  std::vector<Size> WindowIconSizes(TForm* form);
  Image WindowIcon(TForm* form, int size);

  // ---- Boxes ----------------------------------------------------------------------------
  bool BoxOpen();
  Box OpenBox();  // the box on top; fails the test when none is open
  // Clicks the button of the box on top that returns this result (IDOK, IDYES, IDNO).
  void Answer(int result);
  void KeyToBox(int key);  // e.g. keys::Return, keys::Escape
  void CloseOpenBox();     // the box's close box

  // ---- Reading and writing the program's state -------------------------------------------
  // Runs `f` on the program's thread and returns its result. `f` only looks and changes;
  // it must not wait for the player (the driver's input calls do that).
  template <class F>
  auto On(F f) -> decltype(f()) {
    if constexpr (std::is_void_v<decltype(f())>) {
      Run([&] { f(); });
    } else {
      std::optional<decltype(f())> result;
      Run([&] { result.emplace(f()); });
      return result ? std::move(*result) : decltype(f()){};  // {} once the program has ended
    }
  }
  template <auto Get, auto Set>
  typename Property<Get, Set>::Type Read(const Property<Get, Set>& property) {
    return On([&] { return typename Property<Get, Set>::Type(property); });
  }
  template <class T>
  T Read(const UnitVar<T>& variable) {
    return On([&] { return T(variable); });
  }
  template <class T>
  requires std::is_arithmetic_v<T> T Read(const T& field) {
    return On([&] { return field; });
  }
  template <auto Get, auto Set, class V>
  void Write(Property<Get, Set>& property, const V& value) {
    On([&] { property = value; });
  }

  // ---- The end --------------------------------------------------------------------------
  bool Ended() const;
  int ExitCode() const;  // valid once Ended()
  // Every address the program asked the desktop to open.
  std::vector<std::string> OpenedUrls();
  // Virtual milliseconds since the program started.
  long long Now();

 private:
  void Run(const std::function<void()>& job);
  void Mouse(TForm* form, std::function<Point()> at, int presses);
};

}  // namespace driver
