// On its own, so that a test build can stand in for it with a system that has none of them.
#include "toolkit/win32/Api.h"

namespace toolkit::win32 {

void* Newer(const wchar_t* dll, const char* name) { return Later(dll, name); }

}  // namespace toolkit::win32
