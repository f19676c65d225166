#include "toolkit/win32/Api.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <map>

#include "toolkit/Keys.h"

extern const std::span<const unsigned char> WindowFontFile;

namespace toolkit::win32 {

// The first call measures and the second fills. Lengths are passed explicitly, so the text needs
// no terminator and none is counted in the result. Empty input measures 0 and gives an empty
// string.
std::wstring Utf16(std::string_view utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring text(std::size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
  return text;
}

// Measures and then fills, as Utf16 does in the other direction; the size is in bytes, so one
// Cyrillic letter counts as two.
std::string Utf8(std::wstring_view utf16) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(std::size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The common controls' classes, once, when the first of them is made.
void CommonControls() {
  // The static's initialiser runs on the first call alone, so each control may call this at no
  // cost.
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)done;
}

}  // namespace

// Finds a system function at run time, so that the program still starts on a Windows that lacks
// it. Null means that the library or the function is not there, and callers must check for it. A
// library loaded here is not freed, as the pointer has to stay valid.
void* Later(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (module == nullptr) {
    // By its whole path: LOAD_LIBRARY_SEARCH_SYSTEM32 would say the same, but Windows 7 takes
    // it only with an update.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // On failure the length is 0; when the buffer is too small it is the size needed, which is not
    // a length of what was written.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    module = LoadLibraryW((std::wstring(folder, length) + L'\\' + dll).c_str());
  }
  return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

// ---- Density ----------------------------------------------------------------------------

int DpiOf(HWND window) {
  using ForWindow = UINT WINAPI(HWND);
  // Looked up once and kept, null included, as the answer cannot change while the program runs.
  static ForWindow* const forWindow = Newer<ForWindow>(L"user32.dll", "GetDpiForWindow");
  if (forWindow != nullptr) return int(forWindow(window));
  // shcore's MONITOR_DPI_TYPE: MDT_EFFECTIVE_DPI is 0.
  using ForMonitor = HRESULT WINAPI(HMONITOR, int, UINT*, UINT*);
  static ForMonitor* const forMonitor = Newer<ForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  // The next best source is the density of the monitor nearest to the window, which also gives an
  // answer for a window lying off every screen.
  UINT x = 0, y = 0;
  if (forMonitor != nullptr &&
      forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y) == S_OK) {
    return int(x);
  }
  // The last resort is one density for the whole system, read once. 96 stands in if the screen
  // reports nothing usable, so callers never divide by zero here.
  static const int system = [] {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
  }();
  return system;
}

// Without the system's frames at a density, the frame at the system's one: before Windows 10
// 1607 the system draws them at that.
RECT OuterOf(RECT client, DWORD style, DWORD exStyle, int dpi) {
  using ForDpi = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
  static ForDpi* const forDpi = Newer<ForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (forDpi != nullptr) {
    // FALSE because the windows have no menu bar, whose height would otherwise be added.
    forDpi(&client, style, FALSE, exStyle, UINT(dpi));
  } else {
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  }
  return client;
}

namespace {

// ---- The window font --------------------------------------------------------------------

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration: one match is enough.
  return 0;
}

// Whether the system has the face with Cyrillic letters.
bool HasCyrillic(const wchar_t* face) {
  // Face and charset together narrow the enumeration, so the callback runs only if the face exists
  // with Russian letters. It runs before the call returns, which keeps the pointer to the local
  // flag valid.
  LOGFONTW wanted{};
  wanted.lfCharSet = RUSSIAN_CHARSET;
  // Copies one character less than the field holds; the zeroed structure supplies the terminator.
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  const HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

struct FontChoice {
  const wchar_t* face;
  int height;  // em height at 96 dpi, in pixels
  BYTE charset;
};

// Decided once and then fixed, so measuring and drawing use the same face throughout. The system's
// own face is preferred; without it the font data carried in the program is registered, for this
// process alone, before its face is named. The handle from that registration is not kept, so the
// font stays until the program ends.
const FontChoice& Chosen() {
  static const FontChoice choice = [] {
    if (HasCyrillic(L"MS Sans Serif")) return FontChoice{L"MS Sans Serif", 11, RUSSIAN_CHARSET};
    DWORD fonts = 0;
    AddFontMemResourceEx(const_cast<unsigned char*>(WindowFontFile.data()),
                         DWORD(WindowFontFile.size()), nullptr, &fonts);
    return FontChoice{L"Liberation Sans", 11, DEFAULT_CHARSET};
  }();
  return choice;
}

}  // namespace

const wchar_t* WindowFont::Face() { return Chosen().face; }

// Hands out shared fonts, one for each pair of density and underline, made at first use. They
// belong to this cache: a caller may select one but must not delete it.
HFONT WindowFont::At(int dpi, bool underline) {
  static std::map<std::pair<int, bool>, HFONT> fonts;
  // A missing entry is inserted as null, so a font that could not be made is tried again next
  // time.
  HFONT& font = fonts[{dpi, underline}];
  if (font == nullptr) {
    const FontChoice& choice = Chosen();
    LOGFONTW look{};
    // A negative height asks for the em height instead of the cell height, which includes extra
    // leading. The 11 pixels of the design become -17 at 144 dpi, 16.5 being rounded up.
    look.lfHeight = -MulDiv(choice.height, dpi, 96);
    look.lfWeight = FW_NORMAL;
    look.lfUnderline = underline;
    look.lfCharSet = choice.charset;
    look.lfQuality = DEFAULT_QUALITY;
    wcsncpy(look.lfFaceName, choice.face, LF_FACESIZE - 1);
    font = CreateFontIndirectW(&look);
  }
  return font;
}

// Measured with the font at 96 dpi whatever the screen, so the width is in design pixels and a
// layout comes out the same at each density.
int WindowFont::Advance(std::string_view utf8) {
  const std::wstring text = Utf16(utf8);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, At(96));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  // The font goes out of the context before the context is deleted, because the font lives on in
  // the cache.
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// Gives for each UTF-16 unit the distance from the start of the text to that unit's right edge:
// letters 6, 5 and 7 wide give 6, 11 and 18. The unit is design pixels, as in Advance.
std::vector<int> WindowFont::Ends(std::wstring_view text) {
  std::vector<int> ends(text.size());
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, At(96));
  SIZE size{};
  // The limit of 0 has no effect, since no count of fitting characters is asked for; the whole
  // text is measured.
  GetTextExtentExPointW(dc, text.data(), int(text.size()), 0, nullptr, ends.data(), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return ends;
}

int WindowFont::Ascent() {
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, At(96));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return metrics.tmAscent;
}

// ---- Drawing ----------------------------------------------------------------------------

void Canvas::Text(const Rect& clip, int x, int baseline, std::string_view utf8, COLORREF colour,
                  bool underline) {
  const std::wstring text = Utf16(utf8);
  // Clip, font, colours and alignment all change below; the one RestoreDC at the end puts them
  // back for whatever is drawn next.
  const int saved = SaveDC(dc_);
  // Intersecting narrows the clip already there, so a repaint of part of a window still stays in
  // that part.
  IntersectClipRect(dc_, Px(clip.left), Px(clip.top), Px(clip.left + clip.width),
                    Px(clip.top + clip.height));
  SelectObject(dc_, WindowFont::At(dpi_, underline));
  SetTextColor(dc_, colour);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
  // Each letter where the rules measured it, at the design's size, scaled to the screen. Left
  // to itself, the text at a size the system hints otherwise may run a few pixels wider than
  // measured, and the label's edge cuts off its last letter.
  const std::vector<int> ends = WindowFont::Ends(text);
  std::vector<int> advances(ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Differences between converted positions, not converted widths: with x at 10 and ends 6 and
    // 11, the positions are 10, 16 and 21. The advances then add up to the distance between first
    // and last position, and rounding does not pile up along the text.
    advances[i] = Px(x + ends[i]) - Px(x + (i == 0 ? 0 : ends[i - 1]));
  }
  ExtTextOutW(dc_, Px(x), Px(baseline), 0, nullptr, text.c_str(), UINT(text.size()),
              advances.data());
  RestoreDC(dc_, saved);
}

// Expects rows from the top down, three bytes a pixel in the order red, green, blue and no
// padding, width * height * 3 bytes in all. The picture is stretched to fill the place.
void Canvas::Picture(const Rect& place, std::span<const unsigned char> rgb, int width, int height) {
  // GDI wants bottom-up rows of BGR, each a multiple of four bytes.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> bgr(std::size_t(stride) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* from = rgb.data() + std::size_t(y) * std::size_t(width) * 3;
    // Turns the rows over: in a picture 3 high, row 0 is written to row 2.
    unsigned char* to = bgr.data() + std::size_t(height - 1 - y) * std::size_t(stride);
    for (int x = 0; x < width; ++x) {
      to[x * 3] = from[x * 3 + 2];
      to[x * 3 + 1] = from[x * 3 + 1];
      to[x * 3 + 2] = from[x * 3];
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height declares the rows to be bottom-up, matching the order written above.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Each screen pixel the average of what it covers, where the picture is scaled.
  const int mode = SetStretchBltMode(dc_, HALFTONE);
  // GDI asks for the brush origin to be set after HALFTONE is chosen, or the brush pattern may be
  // misaligned.
  SetBrushOrgEx(dc_, 0, 0, nullptr);
  // Width and height are taken between converted edges, so pictures that touch in the design touch
  // on the screen too.
  StretchDIBits(dc_, Px(place.left), Px(place.top), Px(place.left + place.width) - Px(place.left),
                Px(place.top + place.height) - Px(place.top), 0, 0, width, height, bgr.data(),
                &info, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc_, mode);
}

void Canvas::FocusRect(const Rect& place) {
  const RECT r{Px(place.left), Px(place.top), Px(place.left + place.width),
               Px(place.top + place.height)};
  // The system draws this rectangle by XOR: drawing it a second time in the same place removes it,
  // so it belongs on a freshly painted background.
  DrawFocusRect(dc_, &r);
}

// ---- The application window -------------------------------------------------------------

namespace {

constexpr wchar_t ApplicationClass[] = L"ZulmaraApplication";
constexpr wchar_t WindowClass[] = L"ZulmaraWindow";

std::function<void()> closeApplication;
// Borrowed pointers: a window enters at the end of its constructor and leaves at the start of its
// destructor.
std::vector<Window*> windows;

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The system uses the low four bits of a system command for itself, so they are masked off
  // before comparing. The close is left to the callback and never reaches the default procedure,
  // which would destroy the window that owns the others.
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE)) {
    if (closeApplication) closeApplication();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Made on first use and kept for the whole run. The program's windows are owned by it, and timers
// hang on it.
HWND ApplicationWindow() {
  static const HWND hwnd = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = ApplicationProc;
    type.hInstance = Instance();
    type.hIcon = LoadIconW(Instance(), L"MAINICON");
    type.lpszClassName = ApplicationClass;
    RegisterClassExW(&type);
    // A window of no size that is never seen: its taskbar button is the program's.
    return CreateWindowExW(0, ApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0,
                           nullptr, nullptr, Instance(), nullptr);
  }();
  return hwnd;
}

// The taskbar button is there while a window of the program is shown.
void UpdateTaskbarButton() {
  const bool shown =
      std::any_of(windows.begin(), windows.end(), [](Window* w) { return w->Visible(); });
  ShowWindow(ApplicationWindow(), shown ? SW_SHOWNOACTIVATE : SW_HIDE);
}

}  // namespace

// The title is what the taskbar button shows; the callback replaces any earlier one.
void SetApplication(std::string_view title, std::function<void()> close) {
  SetWindowTextW(ApplicationWindow(), Utf16(title).c_str());
  closeApplication = std::move(close);
}

// ---- Windows ----------------------------------------------------------------------------

namespace {
// Children are clipped out so that painting the window does not draw over its controls. As tool
// windows owned by the application window, the forms get no taskbar buttons of their own.
constexpr DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;

void RegisterWindowClass(WNDPROC Proc) {
  // Registered on the first call, with the procedure passed then; a different one passed later
  // would be ignored.
  static const bool done = [Proc] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    // Without this style the system would send a second plain press and WM_LBUTTONDBLCLK would not
    // come.
    type.style = CS_DBLCLKS;
    type.lpfnWndProc = Proc;
    type.hInstance = Instance();
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The class takes a system colour's index plus one in place of a brush.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = WindowClass;
    RegisterClassExW(&type);
    return true;
  }();
  (void)done;
}

// Screen pixels to design pixels, rounded: 15 at 144 dpi gives 10.
int Design(int pixels, int dpi) { return MulDiv(pixels, 96, dpi); }
}  // namespace

Window::Window(std::string_view caption, int clientWidth, int clientHeight, WindowEvents events)
    : events_(std::move(events)), clientWidth_(clientWidth), clientHeight_(clientHeight) {
  RegisterWindowClass(&Window::Proc);
  // The handle is not taken from the result: `this` travels with the creation, and Proc stores the
  // handle at WM_NCCREATE, so messages sent during creation already find the object complete. The
  // size starts at zero because the density, which Resize needs, is known only once the window
  // exists.
  CreateWindowExW(FormExStyle, WindowClass, Utf16(caption).c_str(), FormStyle, 0, 0, 0, 0,
                  ApplicationWindow(), nullptr, Instance(), this);
  Resize();
  windows.push_back(this);
}

Window::~Window() {
  // Off the list first, so that nothing finds the window while it is being destroyed. Messages
  // sent by DestroyWindow still reach Handle, whose members live until this body ends.
  std::erase(windows, this);
  DestroyWindow(hwnd_);
}

int Window::Dpi() const { return DpiOf(hwnd_); }

void Window::SetCaption(std::string_view caption) { SetWindowTextW(hwnd_, Utf16(caption).c_str()); }

std::string Window::Caption() const {
  // Room for the terminator that GetWindowTextW writes; the resize then cuts the text to the
  // length it reports.
  std::wstring text(std::size_t(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(hwnd_, text.data(), int(text.size()))));
  return Utf8(text);
}

Margins Window::Frame() const {
  const int dpi = Dpi();
  // The frame around an empty client area is the frame alone. Left and top come out negative and
  // are turned round: {-8, -31, 8, 8} at 96 dpi gives margins 8, 31, 8 and 8.
  const RECT outer = OuterOf({0, 0, 0, 0}, FormStyle, FormExStyle, dpi);
  return {Design(-outer.left, dpi), Design(-outer.top, dpi), Design(outer.right, dpi),
          Design(outer.bottom, dpi)};
}

void Window::SetClientSize(int width, int height) {
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  Resize();
}

// The outer size for the client size at the window's density; the top-left corner stays.
void Window::Resize() {
  const int dpi = Dpi();
  // Only the client area is scaled by hand: 300 wide at 144 dpi asks for 450, and OuterOf adds the
  // frame on top.
  const RECT outer = OuterOf({0, 0, MulDiv(clientWidth_, dpi, 96), MulDiv(clientHeight_, dpi, 96)},
                             FormStyle, FormExStyle, dpi);
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Show() {
  // Centred on the primary screen at the first showing only, so a window shown again appears where
  // it was left.
  if (!shownBefore_) {
    shownBefore_ = true;
    RECT outer;
    GetWindowRect(hwnd_, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A window larger than the screen starts at the edge: 1200 high on 1080 would give -60, which
    // would put the title bar out of reach.
    SetWindowPos(hwnd_, nullptr, std::max(0, (screenWidth - width) / 2),
                 std::max(0, (screenHeight - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  UpdateTaskbarButton();
}

void Window::Hide() {
  ShowWindow(hwnd_, SW_HIDE);
  UpdateTaskbarButton();
}

bool Window::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

// A disabled window takes no input, its close box included, and keeps its timers.
void Window::SetInputEnabled(bool enabled) { EnableWindow(hwnd_, enabled); }

void Window::Repaint() { InvalidateRect(hwnd_, nullptr, TRUE); }

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    window->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(window));
  }
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Some messages arrive before WM_NCCREATE, when no object is attached yet.
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return window->Handle(message, wparam, lparam);
}

void Window::Focus() { SetFocus(hwnd_); }

// True means that the key was consumed and Dispatch delivers it no further; without a handler the
// answer is false.
bool Window::Key(UINT virtualKey, bool down, bool repeat, bool extended) {
  return events_.key && events_.key(virtualKey, down, repeat, extended);
}

// Called by a group box after it has drawn itself, with its own handle, so the callback can tell
// this from painting the window, where the handle is null.
void Window::PaintWithin(Canvas& canvas, HWND within) {
  if (events_.paint) events_.paint(canvas, within);
}

LRESULT Window::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const int dpi = Dpi();
  const int x = Design(GET_X_LPARAM(lparam), dpi), y = Design(GET_Y_LPARAM(lparam), dpi);
  switch (message) {
    case WM_LBUTTONDOWN:
      SetCapture(hwnd_);
      if (events_.press) events_.press(x, y);
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      if (events_.release) events_.release(x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      SetCapture(hwnd_);
      if (events_.doubleClick) events_.doubleClick(x, y);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && events_.handCursor) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(hwnd_, &at);
        if (events_.handCursor(Design(at.x, dpi), Design(at.y, dpi))) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_CLOSE:
      if (events_.close) events_.close();
      return 0;  // the rules decide: hide, or end the program
    case WM_ACTIVATE: {
      // The system gives the window the keyboard; the rules then put it where their focus is.
      if (LOWORD(wparam) == WA_INACTIVE) break;
      const LRESULT result = DefWindowProcW(hwnd_, message, wparam, lparam);
      if (events_.activated) events_.activated();
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd_, &paint);
      Canvas canvas(dc, dpi);
      if (events_.paint) events_.paint(canvas, nullptr);
      EndPaint(hwnd_, &paint);
      return 0;
    }
    case WM_GETOBJECT:
      if (LONG(lparam) == LONG(OBJID_CLIENT) && events_.accessible) {
        return AccessibleClient(hwnd_, wparam, events_.accessible());
      }
      break;
    case WM_PRINTCLIENT: {  // drawn where asked, shown or not
      RECT client;
      GetClientRect(hwnd_, &client);
      FillRect(HDC(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
      Canvas canvas(HDC(wparam), dpi);
      if (events_.paint) events_.paint(canvas, nullptr);
      return 0;
    }
    case WM_CTLCOLORSTATIC:  // the group box's and the read-only memo's background
      SetBkColor(HDC(wparam), GetSysColor(COLOR_BTNFACE));
      return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        if (auto* control =
                reinterpret_cast<Control*>(GetWindowLongPtrW(HWND(lparam), GWLP_USERDATA))) {
          control->Clicked();
          return 0;
        }
      }
      break;
    case WM_DPICHANGED: {
      Resize();
      InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// ---- Controls ---------------------------------------------------------------------------

namespace {
const wchar_t* ClassOf(Control::Kind kind) {
  switch (kind) {
    case Control::Button:
    case Control::GroupBox:
      return WC_BUTTONW;
    case Control::Memo:
      return WC_EDITW;
    case Control::ProgressBar:
      return PROGRESS_CLASSW;
  }
  return WC_STATICW;
}

DWORD StyleOf(Control::Kind kind) {
  switch (kind) {
    case Control::Button:
      return WS_TABSTOP | BS_PUSHBUTTON;
    case Control::GroupBox:
      return BS_GROUPBOX;
    case Control::Memo:
      // Read-only, yet a tab stop, so that its text can be reached and scrolled from the keyboard.
      return WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    case Control::ProgressBar:
      return 0;
  }
  return 0;
}
}  // namespace

Control::Control(Window& window, HWND parent, Kind kind, std::string_view text,
                 std::function<void()> clicked, std::function<void()> focused)
    : window_(window), kind_(kind), clicked_(std::move(clicked)), focused_(std::move(focused)) {
  CommonControls();
  hwnd_ =
      CreateWindowExW(kind == Memo ? WS_EX_CLIENTEDGE : 0, ClassOf(kind), Utf16(text).c_str(),
                      WS_CHILD | StyleOf(kind), 0, 0, 0, 0, parent, nullptr, Instance(), nullptr);
  SendMessageW(hwnd_, WM_SETFONT, WPARAM(WindowFont::At(window.Dpi())), FALSE);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, LONG_PTR(this));
  // A group box takes the window's help; a button and the memo tell when they take the
  // keyboard. By the window procedure: the common controls' SetWindowSubclass finds its
  // subclass through a window property at every message, which under Wine is a request to its
  // server each time.
  if (kind != Button && kind != Memo) focused_ = nullptr;
  if (kind == GroupBox || focused_) {
    system_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::Proc)));
  }
}

Control::~Control() {
  if (system_ != nullptr)
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(system_));
  DestroyWindow(hwnd_);
}

void Control::SetBounds(const Rect& b) {
  const int dpi = window_.Dpi();
  const auto px = [&](int v) { return MulDiv(v, dpi, 96); };
  // Edges are scaled and the size taken between them, so neighbours meet. At 120 dpi, left 5 and
  // width 5 give edges 6 and 13, and a control starting at 10 begins at 13; scaling the width by
  // itself would give 6 and leave a gap.
  SetWindowPos(hwnd_, nullptr, px(b.left), px(b.top), px(b.left + b.width) - px(b.left),
               px(b.top + b.height) - px(b.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::SetText(std::string_view text) {
  std::wstring wide = Utf16(text);
  if (kind_ == Memo) {  // the edit control breaks lines at CR LF only
    std::wstring lines;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      // Adds a carriage return only where one is lacking: "a\nb" becomes "a\r\nb", and an existing
      // "\r\n" stays as it is.
      if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) lines += L'\r';
      lines += wide[i];
    }
    wide = std::move(lines);
  }
  SetWindowTextW(hwnd_, wide.c_str());
}

void Control::SetVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }
void Control::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled); }

void Control::SetRange(int min, int max, int position) {
  // The range goes first, because the bar clamps a position to the range it has at the time.
  SendMessageW(hwnd_, PBM_SETRANGE32, WPARAM(min), LPARAM(max));
  SendMessageW(hwnd_, PBM_SETPOS, WPARAM(position), 0);
}

void Control::SetVerticalScrollBar(bool on) { ShowScrollBar(hwnd_, SB_VERT, on); }
void Control::Focus() { SetFocus(hwnd_); }
bool Control::Focused() const { return GetFocus() == hwnd_; }
void Control::Clicked() {
  if (clicked_) clicked_();
}

LRESULT CALLBACK Control::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* control = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (control->kind_ != GroupBox) {
    const LRESULT result = CallWindowProcW(control->system_, hwnd, message, wparam, lparam);
    if (message == WM_SETFOCUS) control->focused_();
    return result;
  }
  switch (message) {
    case WM_NCHITTEST:
      // A group box is a frame: a press inside it is its window's, which tells what lies there.
      return HTTRANSPARENT;
    case WM_ERASEBKGND: {
      // The system's group box draws only its frame; its window clips it out of its own.
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(HDC(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      // The box itself, then what its window draws inside it (its labels).
      const LRESULT result = CallWindowProcW(control->system_, hwnd, message, wparam, lparam);
      const HDC dc = GetDC(hwnd);
      Canvas canvas(dc, control->window_.Dpi());
      control->window_.PaintWithin(canvas, hwnd);
      ReleaseDC(hwnd, dc);
      return result;
    }
    default:
      return CallWindowProcW(control->system_, hwnd, message, wparam, lparam);
  }
}

// ---- Timers, boxes, the shell, the loop -------------------------------------------------

namespace {
std::map<UINT_PTR, Timer*> timers;
// Zero is left out because it marks a stopped timer. Each start takes a new number, so a tick
// still queued from an earlier start finds no entry in the map and is dropped.
UINT_PTR nextTimer = 1;

void CALLBACK Ticked(HWND, UINT, UINT_PTR id, DWORD) {
  const auto found = timers.find(id);
  if (found != timers.end()) {
    // Neither the entry nor the timer is touched after this call, so the tick may stop or restart
    // its own timer.
    found->second->Fire();
  }
}
}  // namespace

Timer::Timer(std::function<void()> tick) : tick_(std::move(tick)) {}
Timer::~Timer() { Stop(); }

void Timer::Start(int intervalMs) {
  Stop();
  id_ = nextTimer++;
  timers[id_] = this;
  // On the application window: a timer of the thread would not tick inside a system box.
  SetTimer(ApplicationWindow(), id_, UINT(intervalMs), Ticked);
}

// May be called repeatedly: a timer that is not running has id 0 and is left alone. Start and the
// destructor rely on that.
void Timer::Stop() {
  if (id_ == 0) return;
  KillTimer(ApplicationWindow(), id_);
  timers.erase(id_);
  id_ = 0;
}

namespace {
// The boxes waiting for their `whileOpen`, innermost last: a box opened from inside another's.
struct Waiting {
  // Points to AskBox's argument, and the record itself lies on AskBox's stack; both outlast the
  // box, as MessageBoxW returns only after it is closed.
  const std::function<void(HWND)>* whileOpen;
  HWND box = nullptr;
  UINT_PTR timer = 0;
};
std::vector<Waiting*> waiting;

// Catches the box's window as the system makes it.
LRESULT CALLBACK Made(int code, WPARAM wparam, LPARAM lparam) {
  // Only the innermost record is filled, and only once, so the windows made after the box do not
  // replace it.
  if (code == HCBT_CREATEWND && !waiting.empty() && waiting.back()->box == nullptr) {
    wchar_t name[16] = {};
    GetClassNameW(HWND(wparam), name, 16);
    // The class name the system gives to its dialog windows, message boxes among them.
    if (std::wstring_view(name) == L"#32770") waiting.back()->box = HWND(wparam);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The box's loop is running: its first idle moment hands it to `whileOpen`.
void CALLBACK Up(HWND, UINT, UINT_PTR timer, DWORD) {
  // The system's timers repeat; this one is wanted once.
  KillTimer(nullptr, timer);
  for (Waiting* box : waiting) {
    // Matched by timer and not by place in the list, as several boxes may be waiting at once.
    if (box->timer != timer) continue;
    (*box->whileOpen)(box->box);
    // A box that `whileOpen` left open is closed with result 0.
    if (BoxOpen(box->box)) EndDialog(box->box, 0);
  }
}
}  // namespace

int AskBox(HWND owner, std::string_view text, std::string_view caption, unsigned type,
           const std::function<void(HWND box)>& whileOpen) {
  // Without an owner to disable, this flag makes the box block the thread's other top-level
  // windows.
  type |= owner == nullptr ? MB_TASKMODAL : 0;
  if (!whileOpen) return MessageBoxW(owner, Utf16(text).c_str(), Utf16(caption).c_str(), type);
  Waiting box{&whileOpen};
  waiting.push_back(&box);
  // Hook and timer must be in place before MessageBoxW, which does not return until the box is
  // closed. The hook finds the box's window as it is made; the timer belongs to no window, so the
  // box's own message loop delivers it, which is when Up runs.
  const HHOOK hook = SetWindowsHookExW(WH_CBT, Made, nullptr, GetCurrentThreadId());
  box.timer = SetTimer(nullptr, 0, 0, Up);
  const int result = MessageBoxW(owner, Utf16(text).c_str(), Utf16(caption).c_str(), type);
  UnhookWindowsHookEx(hook);
  waiting.pop_back();
  return result;
}

bool BoxOpen(HWND box) { return box != nullptr && IsWindow(box) && IsWindowVisible(box); }

bool OpenUrl(std::string_view address) {
  using Open = decltype(ShellExecuteW);
  static Open* const open = Later<Open>(L"shell32.dll", "ShellExecuteW");
  if (open == nullptr) return false;
  const auto result = reinterpret_cast<INT_PTR>(
      open(nullptr, L"open", Utf16(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success by a value above 32; smaller ones are error codes.
  return result > 32;
}

// ---- Keys -------------------------------------------------------------------------------

namespace {
struct KeyPair {
  UINT virtualKey;
  int key;
  bool extended;
};
// KeyOf and VirtualKeyOf both search this table from the top. Return stands in it twice, and the
// extended flag, which the system sets for the keypad's Enter, tells the two apart.
constexpr KeyPair Keys[] = {
    {VK_TAB, keys::Tab, false},        {VK_RETURN, keys::Return, false},
    {VK_RETURN, keys::Enter, true},    {VK_ESCAPE, keys::Escape, false},
    {VK_BACK, keys::Backspace, false}, {VK_DELETE, keys::Delete, true},
    {VK_INSERT, keys::Insert, true},   {VK_PRIOR, keys::PageUp, true},
    {VK_NEXT, keys::PageDown, true},   {VK_UP, keys::Up, true},
    {VK_DOWN, keys::Down, true},       {VK_LEFT, keys::Left, true},
    {VK_RIGHT, keys::Right, true},     {VK_HOME, keys::Home, true},
    {VK_END, keys::End, true},         {VK_SPACE, keys::Space, false},
};
}  // namespace

int KeyOf(UINT virtualKey, bool keypad) {
  for (const KeyPair& pair : Keys) {
    // The flag counts for Return alone: with `keypad` true, the first Return entry is passed over
    // and Enter is found, while an arrow matches with or without the flag.
    if (pair.virtualKey == virtualKey && (virtualKey != VK_RETURN || pair.extended == keypad)) {
      return pair.key;
    }
  }
  return int(virtualKey);  // the letters' codes are their capitals
}

UINT VirtualKeyOf(int key, bool& extended) {
  // Backtab has no virtual key of its own, so the caller has to supply the Shift.
  if (key == keys::Backtab) key = keys::Tab;  // with Shift held
  for (const KeyPair& pair : Keys) {
    if (pair.key == key) {
      extended = pair.extended;
      return pair.virtualKey;
    }
  }
  extended = false;
  return UINT(key);
}

namespace {
bool quitting = false;

Window* WindowOf(HWND hwnd) {
  // GA_ROOT climbs through parents but not owners: a control leads to its window, while a message
  // box is its own root and gives null even when one of the windows owns it.
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  for (Window* w : windows) {
    if (w->Handle() == root) return w;
  }
  return nullptr;
}
}  // namespace

void RunLoop() {
  // Cleared so that the loop can be run again after an earlier Quit.
  quitting = false;
  MSG message;
  while (!quitting && GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

void Dispatch(MSG& message) {
  // The keys go to the rules first, whichever control of the window has the keyboard.
  if (message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
      message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) {
    Window* window = WindowOf(message.hwnd);
    const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    // Bit 30 says that the key was down before this message. It is set on each release too, so it
    // counts for presses only.
    const bool repeat = down && (message.lParam & (1 << 30)) != 0;
    const bool extended = (message.lParam & (1 << 24)) != 0;
    // A consumed key stops here, before TranslateMessage, so no character message comes of it
    // either.
    if (window != nullptr && window->Key(UINT(message.wParam), down, repeat, extended)) return;
  }
  // A box's keys (Enter, Esc, the arrows) are the box's own, when a loop other than its own
  // delivers them.
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && WindowOf(root) == nullptr) {
    for (Waiting* box : waiting) {
      // True means that the box has handled the message, which must then not be dispatched a
      // second time.
      if (box->box == root && IsDialogMessageW(root, &message)) return;
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Quit() {
  // The flag stops RunLoop once the message in hand is done; the posted message wakes a loop that
  // is waiting in GetMessageW.
  quitting = true;
  PostQuitMessage(0);
}

}  // namespace toolkit::win32
