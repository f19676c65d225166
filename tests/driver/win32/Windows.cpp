// The driver's hands and eyes on the system's windows: input posted to the windows as the
// system's own messages would come, to the window its hit-testing picks, and the pixels read
// from the windows themselves.
#include "tests/driver/win32/Windows.h"

#include <oleacc.h>

#include <algorithm>
#include <initializer_list>

#include "toolkit/Keys.h"
#include "toolkit/win32/Api.h"

namespace driver::win32 {
namespace {

namespace keys = toolkit::keys;
using toolkit::win32::Utf8;

HWND H(Handle handle) { return static_cast<HWND>(handle); }
// Screen pixels to design pixels at 96 dpi, rounded to the nearest by MulDiv: 150 pixels at 144
// dpi give 100. Press does the reverse for points going in.
int Design(int pixels, int dpi) { return MulDiv(pixels, 96, dpi); }

// Names beyond 63 characters are cut to fit the buffer. The buffer starts zeroed, so a failed call
// gives an empty string, which matches none of the class names compared here.
std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Utf8(name);
}

std::string TextOf(HWND window) {
  // One character more than the length, for the terminating null that GetWindowTextW writes. The
  // resize to the count it returns then drops that null and any slack.
  std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return Utf8(text);
}

// The program's message box on top: the system's dialog window of this thread that is shown
// and not kept from the player by a box opened over it.
HWND TopBoxHandle() {
  // The walk starts at the top of the desktop's z-order and goes down, so the first match is the
  // topmost box. The thread test means this has to run on the thread that owns the box.
  for (HWND window = GetTopWindow(nullptr); window != nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
        IsWindowVisible(window) && IsWindowEnabled(window) && ClassOf(window) == "#32770") {
      return window;
    }
  }
  return nullptr;
}

// The window a press at this screen point reaches, as the system picks it: the innermost
// shown and enabled child, past one that lets the pointer through (a group box's frame).
HWND TargetAt(HWND window, POINT screen) {
  constexpr UINT Skip = CWP_SKIPINVISIBLE | CWP_SKIPDISABLED;
  HWND target = window;
  for (;;) {
    // ChildWindowFromPointEx wants the point in the client coordinates of the window it searches,
    // so the screen point is converted anew at each level. It returns the window itself where no
    // child lies under the point, and null where the point is outside it; both end the descent.
    POINT local = screen;
    ScreenToClient(target, &local);
    const HWND child = ChildWindowFromPointEx(target, local, Skip);
    if (child == nullptr || child == target) return target;
    POINT inner = screen;
    ScreenToClient(child, &inner);
    const HWND below = ChildWindowFromPointEx(child, inner, Skip);
    // The hit test is asked of a child only when nothing inside it takes the point, so a
    // see-through container still passes presses on to its own children. WM_NCHITTEST takes screen
    // coordinates, unlike the search above.
    if (below == child &&
        SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) {
      return target;
    }
    target = child;
  }
}

void PostPresses(HWND target, POINT screen, int presses) {
  POINT client = screen;
  ScreenToClient(target, &client);
  const LPARAM at = MAKELPARAM(client.x, client.y);
  // The system sends a double-click message only to window classes that ask for it with
  // CS_DBLCLKS; others get a second plain press. Three presses on such a class become down, up,
  // double, up, down, up.
  const bool doubles = (GetClassLongPtrW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
  for (int i = 0; i < presses; ++i) {
    PostMessageW(target, i == 1 && doubles ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(target, WM_LBUTTONUP, 0, at);
  }
}

// Draws into a 32-bit top-down bitmap and reads it back.
template <class Draw>
Pixels Read(HDC like, int width, int height, Draw draw) {
  Pixels pixels{width, height,
                std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
  BITMAPINFO info{};
  // The negative height puts the top row first, as Pixels expects. At 32 bits a pixel the rows
  // have no padding, so the whole bitmap can be copied as one run.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HDC memory = CreateCompatibleDC(like);
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ was = SelectObject(memory, bitmap);
  draw(memory);
  // GDI may hold drawing calls back in a batch. They have to be finished before the bitmap's
  // memory is read directly.
  GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  std::copy(from, from + pixels.argb.size(), pixels.argb.begin());
  // The bitmap owns the memory behind bits, so it goes only after the copy, and it must be out of
  // the device context before it can be deleted.
  SelectObject(memory, was);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

// The large icon comes before the small one, and a handle serving as both is listed once. The
// result is empty when the window's class has no icons.
std::vector<HICON> IconsOf(HWND window) {
  std::vector<HICON> icons;
  for (const int which : {GCLP_HICON, GCLP_HICONSM}) {
    HICON icon = nullptr;
    if (window != nullptr) {
      icon = HICON(GetClassLongPtrW(window, which));
    } else {
      // LR_DEFAULTSIZE asks for the system's standard icon size; without it, zero width and height
      // mean the size stored in the resource.
      icon = HICON(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 0, 0,
                              which == GCLP_HICON ? LR_DEFAULTSIZE : 0));
    }
    if (icon != nullptr && std::find(icons.begin(), icons.end(), icon) == icons.end()) {
      icons.push_back(icon);
    }
  }
  return icons;
}

// Another program's window, for the keyboard to go to.
HWND Elsewhere() {
  // Created at the first request and kept for later ones: a single pixel placed beyond the top
  // left corner of the primary screen.
  static const HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, -100, -100, 1, 1,
                      nullptr, nullptr, nullptr, nullptr);
  return window;
}

}  // namespace

void Flush() {
  MSG message;
  // Runs until the thread's queue is empty, so messages posted by the handlers it calls are
  // delivered too. WM_QUIT is taken off the queue and not passed on.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) toolkit::win32::Dispatch(message);
  }
}

int Dpi(Handle window) { return toolkit::win32::DpiOf(H(window)); }
bool Enabled(Handle window) { return IsWindowEnabled(H(window)) != FALSE; }
bool Visible(Handle window) { return IsWindowVisible(H(window)) != FALSE; }

void Press(Handle handle, int x, int y, int presses) {
  const HWND window = H(handle);
  if (!IsWindowEnabled(window)) return;  // a box keeps the player from it
  const int dpi = Dpi(window);
  // The point comes in design pixels and is scaled to the window's: x = 10 at 144 dpi becomes 15.
  // The target is then searched from the screen point, so PostPresses can convert it for whichever
  // child is found.
  POINT screen{MulDiv(x, dpi, 96), MulDiv(y, dpi, 96)};
  ClientToScreen(window, &screen);
  PostPresses(TargetAt(window, screen), screen, presses);
}

// Posted to the focus with the modifiers held, and delivered while they are.
void Key(Handle handle, int key, int modifiers, int repeats) {
  const HWND window = handle != nullptr ? H(handle) : TopBoxHandle();
  if (window == nullptr || !IsWindowEnabled(window)) return;
  const HWND focus = GetFocus();
  // The focus counts only if it is the window or lies inside it. When another window has the
  // focus, the key goes to the window asked for.
  const HWND target =
      focus != nullptr && (focus == window || IsChild(window, focus)) ? focus : window;
  bool extended = false;
  const UINT virtualKey = toolkit::win32::VirtualKeyOf(key, extended);
  const bool alt = (modifiers & keys::Alt) != 0;
  BYTE held[256], was[256];
  GetKeyboardState(was);
  std::copy(std::begin(was), std::end(was), std::begin(held));
  // The high bit marks a key as down. Modifiers not asked for are cleared, not left alone, so a
  // key held from elsewhere cannot leak into the stroke.
  const auto hold = [&](int modifier, std::initializer_list<int> virtualKeys) {
    for (const int k : virtualKeys) held[k] = (modifiers & modifier) ? 0x80 : 0;
  };
  // Both the general key and its left-hand one are set, so a handler sees the modifier whichever
  // of the two it asks about.
  hold(keys::Shift, {VK_SHIFT, VK_LSHIFT});
  hold(keys::Ctrl, {VK_CONTROL, VK_LCONTROL});
  hold(keys::Alt, {VK_MENU, VK_LMENU});
  SetKeyboardState(held);
  // The layout of a keystroke's lParam: a repeat count of 1 in the low word, the scan code from
  // bit 16, the extended-key flag in bit 24 and the Alt flag in bit 29.
  const LPARAM stroke = 1 | LPARAM(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16 |
                        (extended ? 1 << 24 : 0) | (alt ? 1 << 29 : 0);
  // With Alt held the system sends the SYS variants of the key messages.
  const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? WM_SYSKEYUP : WM_KEYUP;
  PostMessageW(target, down, virtualKey, stroke);
  // Bit 30 says the key was already down, which is how a handler tells autorepeat from a first
  // press. Two repeats give three downs and one up; the up also sets bit 31, for a key being
  // released.
  for (int i = 0; i < repeats; ++i) PostMessageW(target, down, virtualKey, stroke | 1 << 30);
  PostMessageW(target, up, virtualKey, stroke | 1 << 30 | LPARAM(1) << 31);
  // Delivery has to come before the old state is put back, or the handlers would find the
  // modifiers already released.
  Flush();
  SetKeyboardState(was);
}

// The close box: the system's close command, where the window takes it.
void CloseBox(Handle handle) {
  const HWND window = handle != nullptr ? H(handle) : TopBoxHandle();
  if (window == nullptr || !IsWindowEnabled(window)) return;
  const HMENU menu = GetSystemMenu(window, FALSE);
  // GetMenuState answers -1 for a command the menu lacks, which has the grayed bit set as well, so
  // a menu without a close command is refused like one with it disabled.
  if (menu != nullptr && (GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED)) return;
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Activate(Handle window) { SetActiveWindow(window != nullptr ? H(window) : Elsewhere()); }

void Resize(Handle handle, int wider, int taller) {
  RECT outer;
  GetWindowRect(H(handle), &outer);
  // The change is added to the outer size. A negative amount shrinks the window; position,
  // stacking order and activation stay as they are, so the zeros for the position are ignored.
  SetWindowPos(H(handle), nullptr, 0, 0, outer.right - outer.left + wider,
               outer.bottom - outer.top + taller, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Active(Handle window) { return GetActiveWindow() == H(window); }
Handle Focus() { return GetFocus(); }

Place Client(Handle window) {
  const int dpi = Dpi(window);
  RECT client;
  GetClientRect(H(window), &client);
  return {0, 0, Design(client.right, dpi), Design(client.bottom, dpi)};
}

Place PlaceIn(Handle control, Handle window) {
  const int dpi = Dpi(window);
  RECT place;
  GetWindowRect(H(control), &place);
  // Two points are mapped at once, the rectangle's top left and bottom right, from the screen to
  // the window's client area. Scaling uses the window's dpi, not the control's.
  MapWindowPoints(nullptr, H(window), reinterpret_cast<POINT*>(&place), 2);
  return {Design(place.left, dpi), Design(place.top, dpi), Design(place.right - place.left, dpi),
          Design(place.bottom - place.top, dpi)};
}

Pixels Screen(Handle handle) {
  const HWND window = H(handle);
  // Paints what is still waiting to be redrawn, since the copy below takes the pixels as they
  // stand in the window.
  UpdateWindow(window);
  RECT client;
  GetClientRect(window, &client);
  const HDC dc = GetDC(window);
  Pixels pixels = Read(dc, client.right, client.bottom, [&](HDC memory) {
    BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  });
  ReleaseDC(window, dc);
  // GDI drawing does not keep a meaningful alpha byte, so the picture is made opaque.
  for (std::uint32_t& pixel : pixels.argb) pixel |= 0xff000000;
  return pixels;
}

Pixels Drawn(Handle handle) {
  const HWND window = H(handle);
  RECT client;
  GetClientRect(window, &client);
  const HDC screen = GetDC(nullptr);
  // PrintWindow has the window draw itself into the bitmap, so nothing needs to be on screen;
  // PW_CLIENTONLY leaves out the frame.
  Pixels pixels = Read(screen, client.right, client.bottom,
                       [&](HDC memory) { PrintWindow(window, memory, PW_CLIENTONLY); });
  ReleaseDC(nullptr, screen);
  for (std::uint32_t& pixel : pixels.argb) pixel |= 0xff000000;
  return pixels;
}

std::vector<std::pair<int, int>> IconSizes(Handle window) {
  std::vector<std::pair<int, int>> sizes;
  for (const HICON icon : IconsOf(H(window))) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) continue;
    BITMAP bitmap{};
    // An icon without a colour bitmap is measured by its mask. GetIconInfo makes both bitmaps for
    // the caller, hence the deletions below.
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    sizes.emplace_back(bitmap.bmWidth, bitmap.bmHeight);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
  return sizes;
}

Pixels Icon(Handle window, int size) {
  const std::vector<HICON> icons = IconsOf(H(window));
  // No icon gives an empty picture of zero by zero. Otherwise the first of the list is drawn, the
  // large one if there is one, and its alpha is kept, unlike in Screen and Drawn.
  if (icons.empty()) return {};
  const HDC screen = GetDC(nullptr);
  Pixels pixels = Read(screen, size, size, [&](HDC memory) {
    DrawIconEx(memory, 0, 0, icons.front(), size, size, 0, nullptr, DI_NORMAL);
  });
  ReleaseDC(nullptr, screen);
  return pixels;
}

namespace {
std::string RoleOf(long role) {
  switch (role) {
    case ROLE_SYSTEM_STATICTEXT:
      return "text";
    case ROLE_SYSTEM_LINK:
      return "link";
    case ROLE_SYSTEM_GRAPHIC:
      return "graphic";
    case ROLE_SYSTEM_PUSHBUTTON:
      return "push button";
    default:
      return "role " + std::to_string(role);
  }
}
}  // namespace

// Loaded when first asked, as the program does: a suite's process holds what the game's holds
// (no COM, no RPC threads) until a test asks what a screen reader sees.
std::vector<AccessibleSeen> Accessible(Handle handle) {
  using toolkit::win32::Later;
  // These locals take the names of the system functions they stand for, so the calls below read as
  // usual while nothing is linked directly. Being static, each is looked up once.
  static auto* const CoInitializeEx =
      Later<decltype(::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
  static auto* const AccessibleObjectFromWindow =
      Later<decltype(::AccessibleObjectFromWindow)>(L"oleacc.dll", "AccessibleObjectFromWindow");
  static auto* const AccessibleChildren =
      Later<decltype(::AccessibleChildren)>(L"oleacc.dll", "AccessibleChildren");
  static auto* const SysFreeString =
      Later<decltype(::SysFreeString)>(L"oleaut32.dll", "SysFreeString");
  static auto* const VariantClear =
      Later<decltype(::VariantClear)>(L"oleaut32.dll", "VariantClear");
  const HWND window = H(handle);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::vector<AccessibleSeen> seen;
  IAccessible* client = nullptr;
  if (AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&client)) != S_OK) {
    return seen;
  }
  long count = 0;
  client->get_accChildCount(&count);
  std::vector<VARIANT> children(std::size_t(std::max(0L, count)));
  long got = 0;
  AccessibleChildren(client, 0, count, children.data(), &got);
  const int dpi = Dpi(window);
  // Goes by the number of children delivered, which may be less than the count announced.
  for (long i = 0; i < got; ++i) {
    VARIANT& child = children[std::size_t(i)];
    IAccessible* of = client;  // a simple element: asked of the window by its number
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT which = child;
    // A child that is an object of its own answers for itself, under CHILDID_SELF; a simple
    // element keeps its number and is asked through the window's object.
    if (child.vt == VT_DISPATCH) {
      child.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&of));
      which = self;
    }
    if (of == nullptr) continue;
    AccessibleSeen element;
    BSTR name = nullptr;
    if (of->get_accName(which, &name) == S_OK && name != nullptr) {
      element.name = Utf8(name);
      SysFreeString(name);
    }
    VARIANT role{}, state{};  // VT_EMPTY
    if (of->get_accRole(which, &role) == S_OK && role.vt == VT_I4) element.role = RoleOf(role.lVal);
    if (of->get_accState(which, &state) == S_OK && state.vt == VT_I4) {
      element.invisible = (state.lVal & STATE_SYSTEM_INVISIBLE) != 0;
      element.focused = (state.lVal & STATE_SYSTEM_FOCUSED) != 0;
      element.linked = (state.lVal & STATE_SYSTEM_LINKED) != 0;
    }
    long left = 0, top = 0, width = 0, height = 0;
    // The location comes in screen pixels; the corner is moved into the client area before it is
    // scaled. If the call fails, the place stays all zero.
    if (of->accLocation(&left, &top, &width, &height, which) == S_OK) {
      POINT corner{left, top};
      ScreenToClient(window, &corner);
      element.place = {Design(corner.x, dpi), Design(corner.y, dpi), Design(width, dpi),
                       Design(height, dpi)};
    }
    // Only an interface obtained for this child is released here; the window's own is shared by
    // the simple elements and released after the loop.
    if (of != client) of->Release();
    VariantClear(&child);
    seen.push_back(std::move(element));
  }
  client->Release();
  return seen;
}

std::optional<BoxSeen> TopBox() {
  const HWND window = TopBoxHandle();
  if (window == nullptr) return std::nullopt;
  BoxSeen box;
  box.caption = TextOf(window);
  box.text = TextOf(GetDlgItem(window, 0xFFFF));  // the system box's text
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Button" && IsWindowVisible(child)) box.buttons.push_back(TextOf(child));
  }
  const auto icon = HICON(SendDlgItemMessageW(window, 0x440, STM_GETICON, 0, 0));
  const std::pair<LPCWSTR, const char*> icons[] = {{IDI_QUESTION, "question"},
                                                   {IDI_HAND, "critical"},
                                                   {IDI_EXCLAMATION, "warning"},
                                                   {IDI_ASTERISK, "information"}};
  for (const auto& [id, name] : icons) {
    // Handles can be compared because LoadIconW returns the system's shared icon each time. With
    // no match the icon's name stays empty.
    if (icon != nullptr && icon == LoadIconW(nullptr, id)) box.icon = name;
  }
  box.owner = GetWindow(window, GW_OWNER);
  return box;
}

bool AnswerBox(int result) {
  const HWND window = TopBoxHandle();
  // A message box's buttons have the result they return as their control id, so the result finds
  // the button. No box, no such button or a hidden one gives false.
  const HWND button = window != nullptr ? GetDlgItem(window, result) : nullptr;
  if (button == nullptr || !IsWindowVisible(button)) return false;
  RECT place;
  GetWindowRect(button, &place);
  // The right and bottom edges lie just outside the button, hence the -1: edges 100 and 175 give
  // 137. The click is only posted, so the box is still open on return.
  PostPresses(button, {(place.left + place.right - 1) / 2, (place.top + place.bottom - 1) / 2}, 1);
  return true;
}

}  // namespace driver::win32
