// The toolkit's natives and platform on the Windows API.
#include <algorithm>
#include <initializer_list>
#include <utility>

// The toolkit's own words for windows and boxes (HWND, MessageBoxA) are the system's too:
// this side knows only the seam's.
#include "toolkit/Controls.h"
#include "toolkit/Keys.h"
#include "toolkit/Native.h"
#include "toolkit/Platform.h"
#include "toolkit/win32/Api.h"
#include "toolkit/win32/Natives.h"

namespace toolkit {
namespace {

using win32::Canvas;
using win32::Utf16;

// The two named system colours are looked up at each call, so a label drawn after the user changes
// the system's colours takes the new ones. A value that is neither is passed through as it stands.
COLORREF ColourOf(TColor color) {
  switch (color) {
    case clWindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case clBtnFace:
      return GetSysColor(COLOR_BTNFACE);
    default:
      return COLORREF(color);  // 0x00BBGGRR, as the system has it
  }
}

// GetKeyState gives a negative value while the key is held, as of the message being handled rather
// than of this instant. Shift with the keypad's Enter thus gives Keypad | Shift.
int Modifiers(bool keypad) {
  int modifiers = keypad ? keys::Keypad : 0;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= keys::Shift;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= keys::Ctrl;
  if (GetKeyState(VK_MENU) < 0) modifiers |= keys::Alt;
  return modifiers;
}

// Drawn holds a reference to the window and the window holds a list of Drawn, so what needs the
// whole window class is defined below it.
class Win32Window;

// A control the window draws itself: a label or a picture.
class Drawn {
 public:
  // Enters itself in the window's drawing list and leaves it in the destructor, so the window must
  // outlive what it draws.
  Drawn(Win32Window& window, HWND parent, TControl& control);
  virtual ~Drawn();
  virtual void Draw(Canvas& canvas) = 0;
  // Where and whether it shows: its window draws it again where it was and where it is.
  void Place(const Rect& bounds) {
    // The old place first, while bounds_ still has it: otherwise the picture left there would stay
    // on the screen after a move.
    Invalidate();
    bounds_ = bounds;
    Invalidate();
  }
  // Needed for hiding as well: the background is erased there and Win32Window::Paint then skips
  // this item.
  void Show(bool visible) {
    visible_ = visible;
    Invalidate();
  }
  void Invalidate();
  // The handle of the window or of a group box, never of the item itself, which has none. bounds_
  // is in design pixels from this parent's client corner.
  HWND parent_;
  Rect bounds_;
  bool visible_ = true;
  Win32Window& window_;
  // The rules' control behind the item; Accessible reads its caption or description and its place
  // in the form.
  TControl& control_;
};

class Win32Window : public NativeWindow {
 public:
  Win32Window(WindowInput& input, const String& caption)
      : input_(input),
        window_(caption, 0, 0,
                {.press = [this](int x, int y) { input_.Press(x, y); },
                 .release = [this](int x, int y) { input_.Release(x, y); },
                 .doubleClick = [this](int x, int y) { input_.DoubleClick(x, y); },
                 .handCursor = [this](int x, int y) { return input_.HandAt(x, y); },
                 .close = [this] { input_.CloseBox(); },
                 .activated =
                     [this] {
                       GiveFocus();
                       input_.Activated();
                     },
                 .key = [this](UINT key, bool down, bool repeat,
                               bool extended) { return Key(key, down, repeat, extended); },
                 .paint = [this](Canvas& canvas, HWND within) { Paint(canvas, within); },
                 .accessible = [this] { return Accessible(); }}) {}

  win32::Window& Native() { return window_; }

  void SetBounds(const Rect& b) override { SetClientSize(b.width, b.height); }
  void SetVisible(bool visible) override { visible ? Show() : Hide(); }
  void SetEnabled(bool) override {}
  void Focus(bool) override { window_.Focus(); }
  void Repaint() override { window_.Repaint(); }
  void SetCaption(const String& caption) override { window_.SetCaption(caption); }
  void SetClientSize(int width, int height) override { window_.SetClientSize(width, height); }
  Margins Frame() const override { return window_.Frame(); }
  Rect Screen() const override {
    return {0, 0, MulDiv(GetSystemMetrics(SM_CXSCREEN), 96, window_.Dpi()),
            MulDiv(GetSystemMetrics(SM_CYSCREEN), 96, window_.Dpi())};
  }
  void Move(int left, int top) override {
    SetWindowPos(window_.Handle(), nullptr, MulDiv(left, window_.Dpi(), 96),
                 MulDiv(top, window_.Dpi(), 96), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int Left() const override { return Outer().left; }
  int Top() const override { return Outer().top; }
  void Show() override { window_.Show(); }
  void Hide() override { window_.Hide(); }
  bool Visible() const override { return window_.Visible(); }
  void SetInputEnabled(bool enabled) override {
    window_.SetInputEnabled(enabled);
    if (enabled) GiveFocus();
  }
  void SetTabOrder(const std::vector<NativeControl*>&) override {}  // the rules walk it
  // The window's focus is the rules': the system's follows it, and tells of it only where it
  // moves it to a control itself (a press on a button or the memo). Where the system takes
  // the keyboard off a control that is hidden or disabled, the focus stays on it until the
  // rules move it on; a disabled window, or one in the background, gets it when it can.
  NativeControl* Focused() const override { return focus_; }
  void ClearFocus() override { FocusOn(nullptr); }
  void FocusOn(NativeControl* control) {
    Took(control);
    GiveFocus();
  }
  // The system gave the control the keyboard.
  void Took(NativeControl* control) {
    if (control == focus_) return;
    NativeControl* was = std::exchange(focus_, control);
    for (NativeControl* drawn : {was, control}) {  // a label's focus is drawn by the window
      if (drawn != nullptr && HandleOf(drawn) == nullptr) drawn->Repaint();
    }
  }
  // The keyboard to the focus: a button's or the memo's own window, or the window itself for
  // a label it draws or for nothing.
  void GiveFocus() {
    const HWND window = window_.Handle();
    if (GetActiveWindow() != window || !IsWindowEnabled(window)) return;
    HWND target = HandleOf(focus_);
    if (target == nullptr || !IsWindowVisible(target) || !IsWindowEnabled(target)) target = window;
    if (GetFocus() != target) SetFocus(target);
  }
  // The system's controls draw their focus by the window's cues, which it keeps hidden until
  // the player moves the focus with the keys; the labels follow the same state.
  void ShowFocus(bool shown) override {
    if (int(shown) == focusShown_) return;
    focusShown_ = shown;
    SendMessageW(window_.Handle(), WM_CHANGEUISTATE,
                 MAKEWPARAM(shown ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS), 0);
    if (focus_ != nullptr && HandleOf(focus_) == nullptr) focus_->Repaint();
  }
  bool FocusShown() const { return focusShown_ == 1; }

  // A control that goes takes the focus with it.
  void Remove(NativeControl* control) {
    if (focus_ == control) focus_ = nullptr;
  }
  // What the window draws.
  void Add(Drawn* drawn) { drawn_.push_back(drawn); }
  void Remove(Drawn* drawn) { std::erase(drawn_, drawn); }

 private:
  static HWND HandleOf(NativeControl* control);

  // Only the top-left corner is filled in, for Left and Top; right and bottom are 0.
  RECT Outer() const {
    RECT outer;
    GetWindowRect(window_.Handle(), &outer);
    const int dpi = window_.Dpi();
    return {MulDiv(outer.left, 96, dpi), MulDiv(outer.top, 96, dpi), 0, 0};
  }

  bool Key(UINT virtualKey, bool down, bool repeat, bool extended) {
    // Both Enter keys send VK_RETURN, and only the extended flag tells the keypad's from the main
    // one. The result picks the toolkit key and also sets the Keypad modifier.
    const bool keypad = virtualKey == VK_RETURN && extended;
    return input_.Key(win32::KeyOf(virtualKey, keypad), Modifiers(keypad), down, repeat);
  }

  std::vector<win32::AccessibleItem> Accessible() const;

  void Paint(Canvas& canvas, HWND within) {
    for (Drawn* drawn : drawn_) {
      // `within` is nullptr for the window, while parent_ holds its real handle, so the handle is
      // mapped to nullptr before the two are compared. Items are drawn in the order they were
      // made, later ones on top.
      const HWND parent = drawn->parent_ == window_.Handle() ? nullptr : drawn->parent_;
      if (parent == within && drawn->visible_) drawn->Draw(canvas);
    }
  }

  WindowInput& input_;
  win32::Window window_;
  std::vector<Drawn*> drawn_;
  NativeControl* focus_ = nullptr;
  int focusShown_ = -1;  // not yet told
};

// Defined after Win32Text, whose complete type their casts need.
Win32Window& WindowOf(NativeControl& parent);
HWND HandleOfParent(NativeControl& parent);

Drawn::Drawn(Win32Window& window, HWND parent, TControl& control)
    : parent_(parent), window_(window), control_(control) {
  window_.Add(this);
}
Drawn::~Drawn() { window_.Remove(this); }

void Drawn::Invalidate() {
  // A window not yet shown is drawn whole when it shows: marking its parts costs a request to
  // Wine's server each, for nothing.
  if (!IsWindowVisible(parent_)) return;
  const int dpi = window_.Native().Dpi();
  RECT r{MulDiv(bounds_.left, dpi, 96), MulDiv(bounds_.top, dpi, 96),
         MulDiv(bounds_.left + bounds_.width, dpi, 96) + 1,
         MulDiv(bounds_.top + bounds_.height, dpi, 96) + 1};
  InvalidateRect(parent_, &r, TRUE);
}

// ---- Labels and pictures ----------------------------------------------------------------

class Win32Label : public NativeLabel, public Drawn {
 public:
  Win32Label(TControl& control, NativeControl& parent)
      : Drawn(WindowOf(parent), HandleOfParent(parent), control) {}
  ~Win32Label() override { window_.Remove(static_cast<NativeControl*>(this)); }
  void SetBounds(const Rect& b) override { Place(b); }
  void SetVisible(bool visible) override { Show(visible); }
  void SetEnabled(bool) override {}
  void Focus(bool) override { window_.FocusOn(this); }
  void Repaint() override { Invalidate(); }
  void SetLines(std::vector<String> lines) override { lines_ = std::move(lines); }
  void SetLook(TColor color, bool underline) override {
    color_ = color;
    underline_ = underline;
  }
  void SetTabStop(bool) override {}
  void Draw(Canvas& canvas) override {
    const int pitch = win32::WindowFont::LinePitch();
    const int descent = pitch - win32::WindowFont::Ascent();
    int top = bounds_.top;
    for (const String& line : lines_) {
      canvas.Text(bounds_, bounds_.left, top + pitch - descent, line, ColourOf(color_), underline_);
      top += pitch;
    }
    if (window_.Focused() == this && window_.FocusShown()) {
      canvas.FocusRect(bounds_);
    }
  }

 private:
  std::vector<String> lines_;
  TColor color_ = clWindowText;
  bool underline_ = false;
};

// Enters only the drawing list: a picture never takes the focus.
class Win32Image : public NativeImage, public Drawn {
 public:
  Win32Image(TControl& control, NativeControl& parent)
      : Drawn(WindowOf(parent), HandleOfParent(parent), control) {}
  void SetBounds(const Rect& b) override { Place(b); }
  void SetVisible(bool visible) override { Show(visible); }
  void SetEnabled(bool) override {}
  void Focus(bool) override {}
  void Repaint() override { Invalidate(); }
  // The source is kept, not a picture: each Draw calls it with the current pixel ratio, 1.25 at
  // 120 dpi, so it can answer with a size that suits the screen.
  void SetPicture(PictureSource source) override {
    source_ = std::move(source);
    Repaint();
  }
  double PixelRatio() const override { return window_.Native().Dpi() / 96.0; }
  void Draw(Canvas& canvas) override {
    // Without a source, or with an empty picture, nothing is drawn and the background shows.
    if (!source_) return;
    const TJPEGImage& picture = source_(PixelRatio());
    if (picture.Empty()) return;
    canvas.Picture(bounds_, picture.Pixels(), picture.Width(), picture.Height());
  }

 private:
  PictureSource source_;
};

// ---- The system's controls --------------------------------------------------------------

template <class Native>
class Win32Control : public Native {
 public:
  Win32Control(NativeControl& parent, win32::Control::Kind kind,
               std::function<void()> clicked = nullptr)
      : window_(WindowOf(parent)),
        control_(window_.Native(), HandleOfParent(parent), kind, "", std::move(clicked),
                 [this] { window_.Took(this); }) {}
  ~Win32Control() override { window_.Remove(static_cast<NativeControl*>(this)); }
  HWND Handle() const { return control_.Handle(); }
  Win32Window& Window() const { return window_; }
  void SetBounds(const Rect& b) override { control_.SetBounds(b); }
  void SetVisible(bool visible) override { control_.SetVisible(visible); }
  void SetEnabled(bool enabled) override { control_.SetEnabled(enabled); }
  void Focus(bool) override { window_.FocusOn(this); }
  void Repaint() override { InvalidateRect(control_.Handle(), nullptr, TRUE); }

 protected:
  Win32Window& window_;
  win32::Control control_;
};

// One class for buttons, group boxes and memos, told apart only by the kind passed on. A group box
// can be a parent, which is why the parent lookups below cast to this type.
class Win32Text : public Win32Control<NativeText> {
 public:
  using Win32Control::Win32Control;
  void SetText(const String& text) override {
    text_ = text;
    control_.SetText(text);
  }
  // As the program gave it, the memo's line breaks included; no one else changes it (the
  // memo is read-only), and asking the window would wait for its thread.
  String Text() const override { return text_; }

 private:
  String text_;
};

class Win32ProgressBar : public Win32Control<NativeProgressBar> {
 public:
  using Win32Control::Win32Control;
  void SetRange(int min, int max, int position) override { control_.SetRange(min, max, position); }
};

// The labels by their text, links those that answer a click; the pictures by what they show.
std::vector<win32::AccessibleItem> Win32Window::Accessible() const {
  std::vector<win32::AccessibleItem> items;
  for (const Drawn* drawn : drawn_) {
    win32::AccessibleItem item;
    item.place = drawn->control_.BoundsInForm();
    item.shown = drawn->visible_ && window_.Visible();
    if (auto* label = dynamic_cast<const TLabel*>(&drawn->control_)) {
      item.name = label->Caption;
      item.link = bool(label->OnClick);
      item.focused = focus_ == dynamic_cast<const NativeControl*>(drawn);
    } else if (auto* image = dynamic_cast<const TImage*>(&drawn->control_)) {
      item.name = image->Description;
      item.picture = true;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Labels and progress bars give nullptr here. The public win32::HandleOf at the end also knows
// windows and progress bars.
HWND Win32Window::HandleOf(NativeControl* control) {
  if (auto* text = dynamic_cast<Win32Text*>(control)) return text->Handle();
  return nullptr;
}

Win32Window& WindowOf(NativeControl& parent) {
  if (auto* window = dynamic_cast<Win32Window*>(&parent)) return *window;
  // The cast is to a reference, so a parent that is neither a window nor a Win32Text throws
  // std::bad_cast.
  return dynamic_cast<Win32Text&>(parent).Window();  // a group box
}

HWND HandleOfParent(NativeControl& parent) {
  if (auto* window = dynamic_cast<Win32Window*>(&parent)) return window->Native().Handle();
  return dynamic_cast<Win32Text&>(parent).Handle();
}

// ---- Boxes ------------------------------------------------------------------------------

class Win32Box : public ModalWindow {
 public:
  // Keeps its own copy of the request. Result is 0 until Exec has returned.
  explicit Win32Box(const BoxRequest& request) : request_(request) {}
  bool IsOpen() const override { return win32::BoxOpen(box_); }
  int Result() const override { return result_; }
  // Blocks until the box is closed and returns the button's code, which Result keeps.
  int Exec(const std::function<void()>& serve) override {
    HWND owner = nullptr;
    if (request_.ownerWindow != nullptr) {
      // The cast is unchecked and relies on NewWindow making every native window a Win32Window.
      owner = static_cast<Win32Window*>(request_.ownerWindow)->Native().Handle();
    }
    // The classic box has no icon; the text wraps as the system wraps it.
    std::function<void(HWND)> whileOpen;
    // box_ is set before serve runs, so that serve can ask IsOpen. Capturing by reference holds
    // because AskBox returns before Exec does. Without serve the function stays empty, and the box
    // simply waits for the user.
    if (serve) {
      whileOpen = [&](HWND box) {
        box_ = box;
        serve();
      };
    }
    result_ = win32::AskBox(owner, request_.text, request_.caption, request_.type, whileOpen);
    // The handle is dead once the box has closed, and the system may give its value to another
    // window.
    box_ = nullptr;
    return result_;
  }

 private:
  BoxRequest request_;
  HWND box_ = nullptr;
  int result_ = 0;
};

// ---- The natives and the platform -------------------------------------------------------

class Win32Measurer : public TextMeasurer {
 public:
  // The same font figures that labels are drawn with, so the layout and the drawing agree on where
  // text ends.
  int LinePitch() const override { return win32::WindowFont::LinePitch(); }
  int Advance(const String& line) const override { return win32::WindowFont::Advance(line); }
};

class Win32Natives : public Natives {
 public:
  // The title is empty until SetTitle gives one. SetApplication takes both values together, so
  // SetTitle passes the close handler again.
  void Start(TApplication&) override { win32::SetApplication("", CloseMainWindow); }
  void Stop() override {}
  void Quit() override { win32::Quit(); }
  void SetTitle(const String& title) override { win32::SetApplication(title, CloseMainWindow); }
  // The program file's icon is the window class's; the others are PNG files.
  bool SetIcon(std::span<const std::span<const unsigned char>> sizes) override {
    static constexpr unsigned char Png[] = {0x89, 'P', 'N', 'G'};
    // Only reports whether the first picture begins as a PNG file does; no window is changed. The
    // tests run in this order because front() needs a non-empty span and std::equal reads four
    // bytes.
    return !sizes.empty() && sizes.front().size() > 4 &&
           std::equal(std::begin(Png), std::end(Png), sizes.front().begin());
  }
  const TextMeasurer& Measurer() const override { return measurer_; }

  std::unique_ptr<NativeWindow> NewWindow(TForm&, WindowInput& input,
                                          const String& caption) override {
    return std::make_unique<Win32Window>(input, caption);
  }
  std::unique_ptr<NativeLabel> NewLabel(TControl& label, NativeControl& parent) override {
    return std::make_unique<Win32Label>(label, parent);
  }
  std::unique_ptr<NativeText> NewButton(TControl&, NativeControl& parent,
                                        std::function<void()> clicked) override {
    return std::make_unique<Win32Text>(parent, win32::Control::Button, std::move(clicked));
  }
  std::unique_ptr<NativeText> NewGroupBox(TControl&, NativeControl& parent) override {
    return std::make_unique<Win32Text>(parent, win32::Control::GroupBox);
  }
  std::unique_ptr<NativeText> NewMemo(TControl&, NativeControl& parent, bool,
                                      bool verticalScrollBar) override {
    auto memo = std::make_unique<Win32Text>(parent, win32::Control::Memo);
    if (verticalScrollBar) {
      // The present style is read and the one bit added, so that the memo's other styles stay.
      SetWindowLongPtrW(memo->Handle(), GWL_STYLE,
                        GetWindowLongPtrW(memo->Handle(), GWL_STYLE) | WS_VSCROLL);
    }
    return memo;
  }
  std::unique_ptr<NativeProgressBar> NewProgressBar(TControl&, NativeControl& parent) override {
    return std::make_unique<Win32ProgressBar>(parent, win32::Control::ProgressBar);
  }
  std::unique_ptr<NativeImage> NewImage(TControl& image, NativeControl& parent) override {
    return std::make_unique<Win32Image>(image, parent);
  }
  std::unique_ptr<ModalWindow> NewBox(const BoxRequest& request) override {
    return std::make_unique<Win32Box>(request);
  }

 private:
  Win32Measurer measurer_;
};

class Win32Timer : public TimerSlot {
 public:
  // Made stopped: nothing ticks before Start.
  explicit Win32Timer(std::function<void()> tick) : timer_(std::move(tick)) {}
  void Start(int intervalMs) override { timer_.Start(intervalMs); }
  void Stop() override { timer_.Stop(); }

 private:
  win32::Timer timer_;
};

class Win32Platform : public Platform {
 public:
  std::unique_ptr<TimerSlot> NewTimer(std::function<void()> tick) override {
    return std::make_unique<Win32Timer>(std::move(tick));
  }
  void RunLoop() override { win32::RunLoop(); }
  // Passes no serve function, so the call returns only when the user has answered the box.
  int RunModal(ModalWindow& box) override { return box.Exec(nullptr); }
  bool OpenUrl(const std::string& address) override { return win32::OpenUrl(address); }
};

}  // namespace

// Gives an HWND as void*, or nullptr for labels and pictures, which have no window of their own.
// The const_cast is there because Native is not const; only the handle is read.
void* win32::HandleOf(const NativeControl* control) {
  if (auto* window = dynamic_cast<const Win32Window*>(control)) {
    return const_cast<Win32Window*>(window)->Native().Handle();
  }
  if (auto* text = dynamic_cast<const Win32Text*>(control)) return text->Handle();
  if (auto* bar = dynamic_cast<const Win32ProgressBar*>(control)) return bar->Handle();
  return nullptr;
}

// Built at the first call and the same object at each later one; it lives until the program ends,
// so callers may keep the reference. RealPlatform works the same way.
Natives& CurrentNatives() {
  static Win32Natives natives;
  return natives;
}

Platform& RealPlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace toolkit
