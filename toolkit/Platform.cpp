#include "Platform.h"

#include "Forms.h"

namespace toolkit {
namespace {
Platform* current = nullptr;
}

Platform& CurrentPlatform() { return current != nullptr ? *current : RealPlatform(); }
void UsePlatform(Platform* platform) { current = platform; }

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
    // The silent abort: the handler has done its work or refused; nothing to say.
  } catch (const std::exception& e) {
    if (Application != nullptr) Application->ShowException(e);
  } catch (...) {
    if (Application != nullptr) Application->ShowException(Exception("Unknown exception"));
  }
}

}  // namespace toolkit
