#include "Dialogs.h"

#include <algorithm>
#include <cctype>

#include "Platform.h"

namespace {

// Every box waits for the player the same way, and keeps the player from its owner, or
// without one from every window, while it is open. Once the program has been told to end, a
// box no longer shows and returns at once.
int Ask(const toolkit::BoxRequest& request) {
  if (Application != nullptr && Application->Terminated) return 0;
  const std::unique_ptr<toolkit::ModalWindow> box = toolkit::CurrentNatives().NewBox(request);
  toolkit::BoxOpened(request.owner);
  const int result = toolkit::CurrentPlatform().RunModal(*box);
  toolkit::BoxClosed(request.owner);
  return result;
}

// An address the desktop may open: a web address with a host, and nothing in it that a
// handler could take for something else.
bool WebAddress(const String& address) {
  String lower(address.size(), '\0');
  std::transform(address.begin(), address.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  std::size_t host = 0;
  for (const char* scheme : {"http://", "https://"}) {
    if (lower.starts_with(scheme)) host = String(scheme).size();
  }
  if (host == 0) return false;
  const std::size_t end = address.find_first_of("/?#", host);
  if ((end == String::npos ? address.size() : end) == host) return false;
  return std::none_of(address.begin(), address.end(), [](unsigned char c) {
    return c <= ' ' || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`' ||
           c == '{' || c == '}' || c == '|' || c == '^';
  });
}

}  // namespace

void ShowMessage(const String& Msg) {
  Ask({.caption = Application != nullptr ? String(Application->Title) : String(),
       .text = Msg,
       .type = MB_OK,
       .classic = true});
}

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, unsigned uType) {
  return Ask({.caption = lpCaption != nullptr ? lpCaption : "",
              .text = lpText != nullptr ? lpText : "",
              .type = uType,
              .owner = hWnd,
              .ownerWindow =
                  hWnd != nullptr ? static_cast<toolkit::NativeWindow*>(hWnd->Native()) : nullptr});
}

HINSTANCE ShellExecuteA(HWND, const char* lpOperation, const char* lpFile, const char*, const char*,
                        int) {
  constexpr HINSTANCE Opened = 42;
  constexpr HINSTANCE NoAssociation = 31;
  if (lpFile == nullptr || (lpOperation != nullptr && String(lpOperation) != "open")) {
    return NoAssociation;
  }
  // Only web addresses are opened. The address reaches the desktop's handler as a single
  // argument, never through a shell, and nothing that could pass for an option or a local
  // program gets that far.
  if (!WebAddress(lpFile)) return NoAssociation;
  return toolkit::CurrentPlatform().OpenUrl(lpFile) ? Opened : NoAssociation;
}
