#pragma once
// The toolkit drawn with the Windows API: top-level windows owned by one hidden application
// window (the program's one taskbar button), the system's controls of common controls
// version 6 where the design has a windowed control, and the labels and pictures drawn by
// the window they sit on, as the design's form library drew them. Sizes and points are the
// design's pixels; the windows scale them to the screen's density themselves.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Geometry.h"

namespace toolkit::win32 {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// ---- What later systems add -------------------------------------------------------------
// The program starts on Windows 7 SP1: what later systems add is looked up when it runs.

// A function of a system DLL, or nullptr: the DLL is loaded from the system's own folder, never
// one of the same name in the program's, the first time the program asks. For what it needs
// only now and then (what screen readers ask for, the shell's "open"): none of it holds up the
// first window.
void* Later(const wchar_t* dll, const char* name);
// The same for a function that not every Windows the program starts on has (Newer.cpp: a test
// build stands in for it with a system that has none of them).
void* Newer(const wchar_t* dll, const char* name);
template <class Function>
Function* Later(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function*>(Later(dll, name));
}
template <class Function>
Function* Newer(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function*>(Newer(dll, name));
}
// The screen's density where the window is, in dots per inch: the window's own (Windows 10
// 1607 and later), its monitor's (8.1), or the whole system's.
int DpiOf(HWND window);
// The outer rectangle around a client rectangle, for a window of these styles at `dpi`.
RECT OuterOf(RECT client, DWORD style, DWORD exStyle, int dpi);

// The window font: the system's 8-point "MS Sans Serif" where it has Cyrillic letters,
// otherwise the font the program carries, 11 pixels high; lines 13 pixels apart either way.
class WindowFont {
 public:
  // At the density of `dpi` dots per inch; one font per density, made when first asked for.
  static HFONT At(int dpi, bool underline = false);
  static int LinePitch() { return 13; }
  // The advance of the text, in the design's pixels.
  static int Advance(std::string_view utf8);
  // Where each UTF-16 unit of the text ends, from its start, in the design's pixels.
  static std::vector<int> Ends(std::wstring_view text);
  static int Ascent();  // of the font at 96 dpi
  static const wchar_t* Face();
};

// Draws on a window for the rules: texts and pictures at design pixels.
class Canvas {
 public:
  Canvas(HDC dc, int dpi) : dc_(dc), dpi_(dpi) {}
  void Text(const Rect& clip, int x, int baseline, std::string_view utf8, COLORREF colour,
            bool underline);
  // Rows of width * 3 bytes of RGB, drawn into `place`, scaled smoothly where the sizes differ.
  void Picture(const Rect& place, std::span<const unsigned char> rgb, int width, int height);
  void FocusRect(const Rect& place);
  int Dpi() const { return dpi_; }

 private:
  int Px(int design) const { return MulDiv(design, dpi_, 96); }
  HDC dc_;
  int dpi_;
};

// A label or a picture a window draws, as assistive tools are told of it.
struct AccessibleItem {
  std::string name;  // the label's text, the picture's description
  Rect place;        // in the window's client area
  bool picture = false, link = false, shown = true, focused = false;
};
// The window's client area for assistive tools (WM_GETOBJECT): the system's account of its
// controls, and the items it draws after them.
LRESULT AccessibleClient(HWND window, WPARAM wparam, std::vector<AccessibleItem> items);

// What a window tells the rules.
struct WindowEvents {
  std::function<void(int x, int y)> press, release, doubleClick;  // the left button
  std::function<bool(int x, int y)> handCursor;                   // over a link
  std::function<void()> close;                                    // its close box
  std::function<void()> activated;
  // A key went down or up while the window has the keyboard; true when the rules took it.
  std::function<bool(UINT virtualKey, bool down, bool repeat, bool extended)> key;
  // Draws what the window itself shows (labels, pictures) on its client area, or on the
  // group box `within` (nullptr: the window), in that one's coordinates.
  std::function<void(Canvas&, HWND within)> paint;
  std::function<std::vector<AccessibleItem>()> accessible;  // what it draws
};

class Window {
 public:
  Window(std::string_view caption, int clientWidth, int clientHeight, WindowEvents events);
  ~Window();
  Window(const Window&) = delete;

  HWND Handle() const { return hwnd_; }
  void SetCaption(std::string_view caption);
  std::string Caption() const;
  // The client area keeps its top-left corner.
  void SetClientSize(int width, int height);
  Margins Frame() const;  // around the client area, in design pixels
  // Centred on the primary screen by its outer size the first time; brought to the front.
  void Show();
  void Hide();
  bool Visible() const;
  void SetInputEnabled(bool enabled);
  void Repaint();
  int Dpi() const;
  // The keyboard to the window itself: its focus is on a label it draws, or on nothing.
  void Focus();

  // For the loop and the controls: a key for the rules, and what the window draws in a box.
  bool Key(UINT virtualKey, bool down, bool repeat, bool extended);
  void PaintWithin(Canvas& canvas, HWND within);

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Resize();

  HWND hwnd_ = nullptr;
  WindowEvents events_;
  int clientWidth_, clientHeight_;
  bool shownBefore_ = false;
};

// A windowed control of the system's: a push button, a group box, a read-only memo, a
// progress bar.
class Control {
 public:
  enum Kind { Button, GroupBox, Memo, ProgressBar };
  // `parent`: the window, or a group box's handle. `focused`: a button or the memo took the
  // keyboard (pressed with the mouse, or given it by the program).
  Control(Window& window, HWND parent, Kind kind, std::string_view text,
          std::function<void()> clicked = nullptr, std::function<void()> focused = nullptr);
  ~Control();
  Control(const Control&) = delete;

  HWND Handle() const { return hwnd_; }
  void SetBounds(const Rect& bounds);  // in the parent's client coordinates
  void SetText(std::string_view text);
  void SetVisible(bool visible);
  void SetEnabled(bool enabled);
  void SetRange(int min, int max, int position);  // a progress bar's
  void SetVerticalScrollBar(bool on);
  void Focus();
  bool Focused() const;
  void Clicked();  // the system's button says it was clicked

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  Window& window_;
  Kind kind_;
  HWND hwnd_ = nullptr;
  WNDPROC system_ = nullptr;  // the system's procedure, where the control has ours before it
  std::function<void()> clicked_, focused_;
};

// Ticks through the event loop every interval once started.
class Timer {
 public:
  explicit Timer(std::function<void()> tick);
  ~Timer();
  void Start(int intervalMs);
  void Stop();
  void Fire() { tick_(); }

 private:
  std::function<void()> tick_;
  UINT_PTR id_ = 0;
};

// The system's message box; the owner's window alone is disabled while it is open, or without
// one, every window of the program. Timers tick on behind it. With `whileOpen`, the box's own
// loop calls it once the box is up, and the box is closed when it returns.
int AskBox(HWND owner, std::string_view text, std::string_view caption, unsigned type,
           const std::function<void(HWND box)>& whileOpen = nullptr);
// The box is still up: none of its buttons has closed it.
bool BoxOpen(HWND box);
bool OpenUrl(std::string_view address);

// The program's one taskbar button: a hidden window that owns every window of the program,
// carries the application's title and is on the taskbar while one of them is shown. Its
// Close asks `close` (the main window's close).
void SetApplication(std::string_view title, std::function<void()> close);

// The toolkit's keys (toolkit/Keys.h) as the system's virtual keys, and back: one table.
// `keypad`/`extended`: the key of the cluster beside the letters, or the keypad's Enter.
int KeyOf(UINT virtualKey, bool keypad);
UINT VirtualKeyOf(int key, bool& extended);

// Handles input until Quit; a handler may Quit from inside it.
void RunLoop();
// What the loop does with each message: the keys to the rules first, then to the control.
void Dispatch(MSG& message);
void Quit();

}  // namespace toolkit::win32
