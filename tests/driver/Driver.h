#pragma once
// The test driver: starts a whole program as its entry does, on Qt's offscreen platform,
// with a virtual clock and boxes that the test answers, and plays it like a player:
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
// The program runs on the main thread and the test on a thread of its own; they take turns,
// so every call returns only once the program waits for the player again (in its event
// loop or in a box) or has ended. Clicks go through the window, as a real pointer's do:
// Qt's own hit-testing and modality decide who gets them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Keys.h"
#include "toolkit/Toolkit.h"

class QPoint;

// The keys the tests press: keys::Tab, keys::Return, keys::Shift...
namespace keys = toolkit::keys;

namespace driver {

// Runs the tests on a second thread while the main thread runs the programs they start.
int RunTests(int argc, char** argv);

// An open message box, as the player sees it.
struct Box {
  std::string caption;
  std::string text;  // exactly as the program gave it
  std::vector<std::string> buttons;
  std::string icon;        // "", "question", "critical", "warning" or "information"
  TForm* owner = nullptr;  // modal to this window only; nullptr: to the whole program
};

// What the player sees of a window or a control, as drawn now: 8-bit red, green and blue.
struct Image {
  struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
  };
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top to bottom
  Rgb At(int x, int y) const;
  int Gray(int x, int y) const;  // the pixel's brightness, 0 to 255
  bool operator==(const Image&) const = default;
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
  // The control that has the window's focus, or nullptr.
  TControl* Focused(TForm* form);
  void Advance(int ms);  // the virtual clock; due timers tick in order

  // ---- Looking --------------------------------------------------------------------------
  Image Look(TControl* control);
  Image Look(TForm* form);  // the client area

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
  void Mouse(TForm* form, std::function<QPoint()> at, int presses);
};

}  // namespace driver
