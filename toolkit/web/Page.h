#pragma once
// The toolkit in a web page: the page's elements drawn by natives.js, the player's input
// queued by toolkit.js as events, and the program waiting for the next one. Inside
// toolkit/web, and for the test driver's window system in a page (tests/driver/web).
#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace toolkit {
class NativeControl;
}

namespace toolkit::web {

// An event from the page: its kind, then what it carries (toolkit.js numbers them alike).
enum Kind : int {
  None = 0,
  Press,     // window, x, y
  Release,   // window, x, y
  Double,    // window, x, y
  Move,      // window, x, y
  Key,       // window, key, modifiers, press, repeat
  Close,     // window
  Activate,  // window
  Tick,      // timer
  Button,    // button
  Answer,    // box, result
  Fetched,   // 1 when the file came, 0 when it did not
  Focus,     // window, control
  Ratio,     // the screen's density changed
  Moved,     // window, left, top: the player dragged it
};
using Event = std::array<int, 6>;

// Waits for the page's next event; the one place where the program waits.
Event NextEvent();
// Takes one event and hands it to whom it is for: the program's loop, a box's loop and the
// start's wait for its files all go through here.
void HandleNextEvent();
// Takes one event already queued, without waiting, and hands it on; false when none is.
bool HandleQueuedEvent();
// Timers and boxes are told of their own events.
void TimerTicked(int id);
void BoxAnswered(int id, int result);
bool Quitting();

// A file the page fetches into the program's memory before the game starts: the pictures.
struct FetchedFile {
  const char* path;  // relative to the page
  unsigned char* bytes;
  std::size_t size;
};
// Registers files to fetch, from the program's static initialisation; returns true.
bool Fetch(std::span<const FetchedFile> files);

// What the page's elements stand for, by toolkit.js's numbers: a native's element (0: it
// has none), and a box's text as the program gave it and the window it is modal to (0: the
// whole program).
int ElementOf(const NativeControl* native);
std::string BoxText(int box);
int BoxOwner(int box);

}  // namespace toolkit::web
