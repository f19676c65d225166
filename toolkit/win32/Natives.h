#pragma once
// The system's windows behind the toolkit's natives, for those who look at them from outside
// (the tests' driver). A handle is the system's HWND; the toolkit's own words for windows
// keep <windows.h> out of what includes the toolkit.
#include "toolkit/Native.h"

namespace toolkit::win32 {

// The window of a form, or of a windowed control (button, group box, memo, progress bar);
// nullptr for a label or a picture, which the window they sit on draws.
void* HandleOf(const NativeControl* control);

}  // namespace toolkit::win32
