#include "Forms.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "Dialogs.h"
#include "KeyRules.h"
#include "Keys.h"
#include "Platform.h"

TApplication* Application = nullptr;

namespace toolkit {
namespace {

bool keysInUse = false;

// The boxes open now, newest last, each with its owner (nullptr: modal to the whole program).
std::vector<const TForm*> openBoxes;

bool Intersects(const Rect& a, const Rect& b) {
  return std::max(a.left, b.left) < std::min(a.left + a.width, b.left + b.width) &&
         std::max(a.top, b.top) < std::min(a.top + a.height, b.top + b.height);
}

}  // namespace

bool KeysInUse() { return keysInUse; }

void CloseMainWindow() {
  if (Application != nullptr && Application->MainForm != nullptr) {
    RunHandler([] { Application->MainForm()->Close(); });
  }
}
void MousePressed() { keysInUse = false; }

void BoxOpened(const TForm* owner) { openBoxes.push_back(owner); }
void BoxClosed(const TForm* owner) {
  const auto found = std::find(openBoxes.rbegin(), openBoxes.rend(), owner);
  if (found != openBoxes.rend()) openBoxes.erase(std::next(found).base());
}

bool InClientArea(const TControl* control) {
  const TForm* form = control->Form();
  if (form == nullptr) return false;
  Rect seen = control->BoundsInForm();
  // Cut by every group box it sits in, then by the client area.
  for (const TControl* p = control->Parent(); p != nullptr && p != form; p = p->Parent()) {
    const Rect box = p->BoundsInForm();
    if (!Intersects(seen, box)) return false;
  }
  return Intersects(seen, {0, 0, form->ClientWidth, form->ClientHeight});
}

bool InView(const TControl* control) { return control->Usable() && InClientArea(control); }

bool CanClick(const TControl* control) {
  if (const auto* form = dynamic_cast<const TForm*>(control)) return form->TakesInput();
  return control->Form() != nullptr && control->Form()->TakesInput() && InView(control);
}

bool Click(TControl* control) {
  if (control == nullptr || !CanClick(control)) return false;
  if (auto* form = dynamic_cast<TForm*>(control)) {
    if (!form->OnClick) return false;
    RunHandler([form] { form->OnClick(form, form); });
  } else if (auto* label = dynamic_cast<TLabel*>(control)) {
    if (!label->OnClick) return false;
    RunHandler([label] { label->OnClick(label->Owner(), label); });
  } else if (auto* button = dynamic_cast<TButton*>(control)) {
    if (button->OnClick) RunHandler([button] { button->OnClick(button->Owner(), button); });
  } else {
    return false;
  }
  return true;
}

}  // namespace toolkit

using toolkit::CurrentNatives;

// ---- TForm ------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner, const Design& design)
    : TControl(AOwner),
      OnClick(design.OnClick),
      OnCreate(design.OnCreate),
      OnClose(design.OnClose),
      caption_(design.Caption) {
  Attach(nullptr, 0, 0, design.ClientWidth, design.ClientHeight, false, true);
}

// The controls go first: their natives are children of the window's.
TForm::~TForm() { DestroyComponents(); }

toolkit::NativeWindow& TForm::Window() const {
  return static_cast<toolkit::NativeWindow&>(*Native());
}

toolkit::NativeWindow* TForm::MadeWindow() const {
  return static_cast<toolkit::NativeWindow*>(MadeNative());
}

void TForm::MakeNatives() {
  if (MadeNative() != nullptr) return;
  native_ = CurrentNatives().NewWindow(*this, *this, caption_);
  native_->SetBounds(bounds_);
  native_->SetEnabled(true);
  native_->SetVisible(false);
  if (!inputEnabled_) MadeWindow()->SetInputEnabled(false);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    if (control != nullptr && control->parent_ != nullptr) control->MakeNative();
  }
  if (loaded_) SetNativeTabOrder();
}

void TForm::Placed(TControl* control) {
  if (MadeNative() != nullptr) control->MakeNative();
}

void TForm::SetNativeTabOrder() {
  std::vector<toolkit::NativeControl*> natives;
  for (TControl* stop : stops_) natives.push_back(stop->MadeNative());
  MadeWindow()->SetTabOrder(natives);
}

// The tab order: the designed tab stops first, by their TabOrder where they have one, then
// in the order they were made; the labels that react to clicks after them, likewise.
void TForm::Loaded() {
  stops_.clear();
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    const auto* label = dynamic_cast<TLabel*>(control);
    const bool designed =
        dynamic_cast<TButton*>(control) != nullptr || dynamic_cast<TMemo*>(control) != nullptr;
    if (designed || (label != nullptr && label->OnClick)) stops_.push_back(control);
  }
  std::stable_sort(stops_.begin(), stops_.end(), [](TControl* a, TControl* b) {
    const auto place = [](TControl* c) {
      const bool label = dynamic_cast<TLabel*>(c) != nullptr;
      return std::pair(label, c->TabOrder() < 0 ? INT_MAX : c->TabOrder());
    };
    return place(a) < place(b);
  });
  loaded_ = true;
  if (MadeWindow() != nullptr) SetNativeTabOrder();
  if (OnCreate) toolkit::RunHandler([this] { OnCreate(this, this); });
}

int TForm::GetLeft() const { return Window().Left(); }
void TForm::SetLeft(const int& value) { Window().Move(value, Window().Top()); }
int TForm::GetTop() const { return Window().Top(); }
void TForm::SetTop(const int& value) { Window().Move(Window().Left(), value); }

int TForm::GetWidth() const {
  const toolkit::Margins frame = Window().Frame();
  return ClientWidth + frame.left + frame.right;
}

void TForm::SetWidth(const int& value) {
  const toolkit::Margins frame = Window().Frame();
  ClientWidth = value - frame.left - frame.right;
}

int TForm::GetHeight() const {
  const toolkit::Margins frame = Window().Frame();
  return ClientHeight + frame.top + frame.bottom;
}

void TForm::SetHeight(const int& value) {
  const toolkit::Margins frame = Window().Frame();
  ClientHeight = value - frame.top - frame.bottom;
}

// The size the rules set. On a dense screen the window manager may cut the real one by part
// of a window pixel; the rules go on from the size they set.
int TForm::GetClientWidth() const { return bounds_.width; }
int TForm::GetClientHeight() const { return bounds_.height; }

// A fixed-size window is resized by fixing its size again; its top-left corner stays.
void TForm::SetClientWidth(const int& value) {
  bounds_.width = std::max(0, value);
  if (MadeWindow() != nullptr) MadeWindow()->SetClientSize(bounds_.width, bounds_.height);
}

void TForm::SetClientHeight(const int& value) {
  bounds_.height = std::max(0, value);
  if (MadeWindow() != nullptr) MadeWindow()->SetClientSize(bounds_.width, bounds_.height);
}

String TForm::GetCaption() const { return caption_; }

void TForm::SetCaption(const String& value) {
  caption_ = value;
  if (MadeWindow() != nullptr) MadeWindow()->SetCaption(value);
}

// A window never shown has no native yet.
bool TForm::GetVisible() const { return MadeWindow() != nullptr && MadeWindow()->Visible(); }

void TForm::SetVisible(const bool& value) {
  if (value) {
    Show();
  } else {
    Hide();
  }
}

bool TForm::GetEnabled() const { return inputEnabled_; }

void TForm::SetEnabled(const bool& value) {
  if (value == inputEnabled_) return;
  inputEnabled_ = value;
  if (MadeWindow() == nullptr) return;
  MadeWindow()->SetInputEnabled(value);
  MadeWindow()->StateChanged();
}

void TForm::Show() {
  if (!shownBefore_) {
    // Centred on the primary screen by its outer size, the first time only.
    shownBefore_ = true;
    const toolkit::Rect screen = Window().Screen();
    Window().Move(screen.left + std::max(0, (screen.width - Width) / 2),
                  screen.top + std::max(0, (screen.height - Height) / 2));
  }
  Window().Show();
}

void TForm::Hide() {
  if (MadeWindow() != nullptr) MadeWindow()->Hide();
}

void TForm::Close() {
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, this, action);
  if (action == caNone) return;
  if (Application != nullptr && Application->MainForm == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

bool TForm::TakesInput() const {
  if (!Visible || !inputEnabled_) return false;
  return std::none_of(toolkit::openBoxes.begin(), toolkit::openBoxes.end(),
                      [this](const TForm* owner) { return owner == nullptr || owner == this; });
}

TControl* TForm::Focused() const {
  const toolkit::NativeControl* focus = MadeWindow() != nullptr ? MadeWindow()->Focused() : nullptr;
  if (focus == nullptr) return nullptr;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    if (control != nullptr && control->MadeNative() == focus) return control;
  }
  return nullptr;
}

// Later controls lie above earlier ones, and a group box's controls, made after it, above
// the box.
TControl* TForm::ControlAt(int x, int y) const {
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    if (control == nullptr || !control->Usable() || !control->BoundsInForm().Contains(x, y)) {
      continue;
    }
    bool inside = true;  // and inside every box it sits in
    for (const TControl* p = control->Parent(); p != this; p = p->Parent()) {
      inside = inside && p->BoundsInForm().Contains(x, y);
    }
    if (inside) return control;
  }
  return nullptr;
}

void TForm::ControlChanged(TControl* control) {
  // A control that goes out of reach does not keep the focus.
  if (Focused() == control && !toolkit::InView(control)) Walk(true, false);
}

// ---- Input ------------------------------------------------------------------------------
// A click is a left press and release on the same control, or the bare area, released
// inside it. The second press of a double click makes no click of its own.

void TForm::Press(int x, int y) {
  toolkit::MousePressed();
  Window().ShowFocus(false);
  pressed_ = ControlAt(x, y);
  pressedWindow_ = pressed_ == nullptr;
}

void TForm::Release(int x, int y) {
  TControl* target = pressed_;
  const bool window = pressedWindow_;
  pressed_ = nullptr;
  pressedWindow_ = false;
  if (window) {
    if (x >= 0 && y >= 0 && x < ClientWidth && y < ClientHeight) toolkit::Click(this);
  } else if (target != nullptr && target->BoundsInForm().Contains(x, y)) {
    toolkit::Click(target);
  }
}

void TForm::DoubleClick(int, int) {
  toolkit::MousePressed();
  pressed_ = nullptr;
  pressedWindow_ = false;
}

bool TForm::HandAt(int x, int y) {
  const auto* label = dynamic_cast<const TLabel*>(ControlAt(x, y));
  return label != nullptr && label->Hand();
}

bool TForm::Key(int key, int modifiers, bool press, bool autoRepeat) {
  if (press) toolkit::keysInUse = true;
  // Tab and Shift+Tab walk the tab order; with Ctrl or Alt they are the focus's.
  const bool tab = key == toolkit::keys::Tab || key == toolkit::keys::Backtab;
  if (tab && (modifiers & (toolkit::keys::Ctrl | toolkit::keys::Alt)) == 0) {
    if (press) Walk(key == toolkit::keys::Tab && (modifiers & toolkit::keys::Shift) == 0, true);
    return true;
  }
  TControl* focus = Focused();
  using toolkit::FocusKind;
  const FocusKind kind = focus == nullptr                           ? FocusKind::Nothing
                         : dynamic_cast<TMemo*>(focus) != nullptr   ? FocusKind::Text
                         : dynamic_cast<TLabel*>(focus) != nullptr  ? FocusKind::Label
                         : dynamic_cast<TButton*>(focus) != nullptr ? FocusKind::Button
                                                                    : FocusKind::Other;
  switch (toolkit::WindowKey(key, modifiers, press, autoRepeat, kind)) {
    case toolkit::KeyEffect::PassOn:
      return false;
    case toolkit::KeyEffect::Swallow:
      break;
    case toolkit::KeyEffect::ClickFocus:
      toolkit::Click(focus);
      break;
    case toolkit::KeyEffect::ClickWindow:
      toolkit::Click(this);
      break;
  }
  return true;
}

// The walk along the tab order, past the controls the player cannot reach: hidden, disabled,
// or beyond the edges of a window that has not yet grown over them.
bool TForm::MoveFocus(bool forward) { return Walk(forward, false); }

bool TForm::Walk(bool forward, bool byKeys) {
  TControl* from = Focused();
  const auto at = std::find(stops_.begin(), stops_.end(), from);
  const int count = int(stops_.size());
  const int start = at == stops_.end() ? (forward ? -1 : count) : int(at - stops_.begin());
  for (int step = 1; step <= count; ++step) {
    const int i = ((start + (forward ? step : -step)) % count + count) % count;
    TControl* stop = stops_[std::size_t(i)];
    if (stop == from || !toolkit::InView(stop)) continue;
    if (byKeys) Window().ShowFocus(true);
    stop->Native()->Focus(byKeys);
    return true;
  }
  // Nowhere to go: a control that has gone out of reach does not keep the focus.
  if (from != nullptr && !toolkit::InView(from)) Window().ClearFocus();
  return false;
}

// The window never closes itself: the rules decide (its OnClose, then hide or the end of
// the program). The close box of a disabled form does nothing.
void TForm::CloseBox() {
  if (!inputEnabled_) return;
  toolkit::RunHandler([this] { Close(); });
}

// A window that comes up while the player uses the keys shows where its focus is at once, as
// one does after a Tab. Where the window system leaves its focus on nothing, or on a tab stop
// beyond its edges, the focus moves on to the first one in view.
void TForm::Activated() {
  Window().ShowFocus(toolkit::KeysInUse());
  TControl* focus = Focused();
  if (focus == nullptr || !toolkit::InView(focus)) Walk(true, false);
}

// ---- TApplication -----------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {
  assert(Application == nullptr);
  toolkit::detail::ResetUnitVars();
  toolkit::keysInUse = false;
  toolkit::openBoxes.clear();
  Application = this;
  CurrentNatives().Start(*this);
}

TApplication::~TApplication() {
  DestroyComponents();
  for (const auto& reset : references_) reset();
  CurrentNatives().Stop();
  Application = nullptr;
}

// The title of the program's taskbar button, where the window system has one for it.
void TApplication::SetTitle(const String& value) {
  title_ = value;
  CurrentNatives().SetTitle(value);
}

// Bytes whose first size is no picture raise Exception and change nothing.
void TApplication::SetIcon(const TPictureBytes& value) {
  if (!CurrentNatives().SetIcon(value.Sizes())) {
    throw Exception("The application icon is not a picture");
  }
  icon_ = value;
}

void TApplication::Adopt(TForm* form) {
  form->Loaded();
  if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::Run() {
  if (terminated_) return;
  if (mainForm_ != nullptr) mainForm_->Show();
  toolkit::CurrentPlatform().RunLoop();
}

void TApplication::Terminate() {
  terminated_ = true;
  CurrentNatives().Quit();
}

void TApplication::ShowException(const std::exception& E) {
  String message = E.what();
  if (!message.empty() && message.back() != '.') message += '.';
  MessageBoxA(nullptr, message.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}
