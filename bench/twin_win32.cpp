// The game's first window written by hand on the Win32 API alone, as small as it would be
// without the toolkit: a hidden owner window that carries the taskbar button and the icon, and
// the tool window it owns, of the same styles, caption and client size, with the two labels
// drawn in WM_PAINT as the game draws its labels, the empty skill bar and "Качнуться" as the
// system's common controls (version 6, by the game's manifest), in the game's window font.
// The yardstick for what the toolkit costs the Windows program's start-up. Like the game, it
// imports nothing that Windows 7 SP1 lacks.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
// After the system's own header, which it needs.
#include <commctrl.h>

#include <cwchar>

namespace {

// The prologue's design, in pixels at 96 dpi.
constexpr int ClientWidth = 261, ClientHeight = 86;
constexpr RECT Bar{32, 16, 32 + 177, 16 + 17}, LevelUp{80, 48, 80 + 75, 48 + 25};
constexpr DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD ExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;

int dpi = 96;
HFONT font = nullptr;
HWND owner = nullptr, window = nullptr, button = nullptr;

int Px(int design) { return MulDiv(design, dpi, 96); }

int CALLBACK Found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The game's window font: the system's 8-point "MS Sans Serif" where it has Cyrillic letters,
// otherwise the Liberation Sans the program carries, 11 pixels high.
HFONT WindowFont(HINSTANCE instance) {
  LOGFONTW look{};
  look.lfHeight = -Px(11);
  look.lfWeight = FW_NORMAL;
  look.lfCharSet = RUSSIAN_CHARSET;
  std::wcscpy(look.lfFaceName, L"MS Sans Serif");
  bool cyrillic = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &look, Found, reinterpret_cast<LPARAM>(&cyrillic), 0);
  ReleaseDC(nullptr, screen);
  if (!cyrillic) {
    const HRSRC found = FindResourceW(instance, L"WINDOWFONT", MAKEINTRESOURCEW(10));  // RCDATA
    DWORD added = 0;
    AddFontMemResourceEx(LockResource(LoadResource(instance, found)),
                         SizeofResource(instance, found), nullptr, &added);
    look.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(look.lfFaceName, L"Liberation Sans");
  }
  return CreateFontIndirectW(&look);
}

void Label(HDC dc, int left, int top, const wchar_t* text) {
  TextOutW(dc, Px(left), Px(top), text, int(std::wcslen(text)));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);  // the class's brush has filled the background
      SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      Label(dc, 8, 16, L"Нуб");
      Label(dc, 216, 16, L"Хакер");
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) SetFocus(button);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// The taskbar button's Close closes the window.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    SendMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int main() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const HDC screen = GetDC(nullptr);
  dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  font = WindowFont(instance);

  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = OwnerProc;
  type.hInstance = instance;
  type.hIcon = LoadIconW(instance, L"MAINICON");
  type.lpszClassName = L"ZulmaraTwinOwner";
  RegisterClassExW(&type);
  // A window of no size that is never seen: its taskbar button is the program's.
  owner = CreateWindowExW(0, type.lpszClassName, L"Зульмара", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                          0, 0, 0, nullptr, nullptr, instance, nullptr);

  type = {};
  type.cbSize = sizeof type;
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = WindowProc;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = L"ZulmaraTwin";
  RegisterClassExW(&type);
  RECT outer{0, 0, Px(ClientWidth), Px(ClientHeight)};
  AdjustWindowRectEx(&outer, Style, FALSE, ExStyle);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  window = CreateWindowExW(ExStyle, type.lpszClassName, L"Тарвенод", Style,
                           (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, owner,
                           nullptr, instance, nullptr);

  const auto control = [&](const wchar_t* type, const wchar_t* text, DWORD style, RECT place) {
    const HWND hwnd =
        CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, Px(place.left), Px(place.top),
                        Px(place.right) - Px(place.left), Px(place.bottom) - Px(place.top), window,
                        nullptr, instance, nullptr);
    SendMessageW(hwnd, WM_SETFONT, WPARAM(font), FALSE);
    return hwnd;
  };
  const HWND bar = control(PROGRESS_CLASSW, L"", 0, Bar);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  button = control(WC_BUTTONW, L"Качнуться", WS_TABSTOP | BS_PUSHBUTTON, LevelUp);
  // The focus shows once the player moves it with the keys, as in the game.
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);

  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  ShowWindow(owner, SW_SHOWNOACTIVATE);

  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
