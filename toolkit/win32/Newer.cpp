// On its own, so that a test build can stand in for it with a system that has none of them.
#include "toolkit/win32/Api.h"

namespace toolkit::win32 {

void* Newer(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  // Not from the program's folder: a DLL of the same name there is not the system's.
  if (module == nullptr) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace toolkit::win32
