// The yardstick for the Windows program's start-up: one empty window like the game's first
// one (client 261 x 86, its title, a caption with only the close box, not resizable) and
// nothing else, straight on the Win32 API. Exits with 0 when the window is closed. With
// "text" the window also draws one line of Cyrillic text in the system's window font, which
// is what it takes to bring in the system's font machinery.
// Usage: bare_win32 [text] [<client width> <client height>]
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool withText = false;

// The source is UTF-8; Windows wants UTF-16, converted once.
std::wstring Utf16(std::string_view utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);  // the class's brush has filled the background
      if (withText) {
        static const std::wstring line = Utf16("Нуб");
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 8, 16, line.c_str(), static_cast<int>(line.size()));
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width = 261, height = 86;
  if (argc > 1 && std::string_view(argv[1]) == "text") {
    withText = true;
    --argc;
    ++argv;
  }
  if (argc == 3) {
    width = std::atoi(argv[1]);
    height = std::atoi(argv[2]);
  }
  if (width <= 0 || height <= 0) return 2;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"ZulmaraBare";
  if (!RegisterClassExW(&window_class)) return 1;

  // The frame around the client area is the window manager's; ask for the outer size that
  // leaves the client exactly width x height.
  constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const std::wstring title = Utf16("Зульмара");
  const HWND window = CreateWindowExW(
      0, window_class.lpszClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
