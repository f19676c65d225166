// Linked into a test build in place of the toolkit's look-up: the program as Windows 7 runs
// it, where none of what later systems add is there, whatever the system under it has.
#include "toolkit/win32/Api.h"

namespace toolkit::win32 {

void* Newer(const wchar_t*, const char*) { return nullptr; }

}  // namespace toolkit::win32
