#pragma once
// What the driver does with the system's windows, in words of its own: <windows.h> and the
// toolkit's headers, which give some of the same names other meanings, stay apart. A handle
// is an HWND; sizes and points are the design's pixels unless said otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driver::win32 {

using Handle = void*;

struct Place {
  int left = 0, top = 0, width = 0, height = 0;
};
struct Pixels {  // 0xAARRGGBB, rows top to bottom
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

void Flush();  // delivers everything posted, as the program's loop would
int Dpi(Handle window);
bool Enabled(Handle window);
bool Visible(Handle window);

// ---- Input, posted as the system's own --------------------------------------------------
void Press(Handle window, int x, int y, int presses);  // at a client point
// To the window's focus; nullptr: to the box on top.
void Key(Handle window, int key, int modifiers, int repeats);
void CloseBox(Handle window);                       // nullptr: the box on top's
void Activate(Handle window);                       // nullptr: another program's window
void Resize(Handle window, int wider, int taller);  // in screen pixels

// ---- What is on screen ------------------------------------------------------------------
bool Active(Handle window);  // the window in front, with the keyboard
Handle Focus();              // the window that has the keyboard, or nullptr
Place Client(Handle window);
Place PlaceIn(Handle control, Handle window);  // a windowed control in its window's client area
Pixels Screen(Handle window);                  // the client area, in screen pixels
Pixels Drawn(Handle window);  // the client area as the window draws it, shown or not
// The window's icons (nullptr: the program file's), their sizes and one drawn at a size.
std::vector<std::pair<int, int>> IconSizes(Handle window);
Pixels Icon(Handle window, int size);

// ---- What assistive tools are told ------------------------------------------------------
struct AccessibleSeen {
  std::string name, role;  // role: "text", "link", "graphic", "push button" or "role <number>"
  bool invisible = false, focused = false, linked = false;
  Place place;  // in the window's client area
};
// The elements of the window's client area, as a screen reader asks the window for them: its
// system controls first (whose own account of themselves is the system's: Wine tells little),
// then what the window draws.
std::vector<AccessibleSeen> Accessible(Handle window);

// ---- Boxes ------------------------------------------------------------------------------
struct BoxSeen {
  std::string caption, text, icon;
  std::vector<std::string> buttons;
  Handle owner = nullptr;
};
std::optional<BoxSeen> TopBox();
bool AnswerBox(int result);  // clicks the box's button for the result

}  // namespace driver::win32
