/*
 * Keeps the state of a form's controls in plain fields and mirrors it to the system's own
 * controls, which are made later, when first needed. A constructor fills the fields from its
 * Design, calls Attach and then tells the form through Placed. MakeNative builds the system's
 * control with NewNative, gives it the stored bounds and flags, and lets Made hand over what
 * remains. Setters store a value first and pass it on if the native exists, so a change before
 * creation is not lost. Labels put off measuring their text until Settle, which the getters and
 * setters of the bounds call first.
 */
#include "Controls.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "Forms.h"
#include "Platform.h"
#include "Text.h"

using toolkit::CurrentNatives;
using toolkit::Scaled;

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() = default;

// Null when the owner is not a form, so callers test the result before telling the form anything.
TForm* TControl::Form() const { return dynamic_cast<TForm*>(Owner()); }

// Takes design units and scales them once, here; SetBounds takes its numbers as they are. Without
// a Parent the control sits on the form itself.
void TControl::Attach(TControl* Parent, int Left, int Top, int Width, int Height, bool Visible,
                      bool Enabled) {
  parent_ = Parent != nullptr ? Parent : Form();
  bounds_ = {Scaled(Left), Scaled(Top), Scaled(Width), Scaled(Height)};
  visible_ = Visible;
  enabled_ = Enabled;
}

// The base makes nothing, yet MakeNative uses the result unchecked: a control that goes through
// MakeNative has to override this.
std::unique_ptr<toolkit::NativeControl> TControl::NewNative(toolkit::NativeControl&) {
  return nullptr;
}

// The parent's native must exist already, so parents are made before their children. Settle runs
// first because a label's NewNative passes on lines that the layout fills, and Made runs last,
// when native_ is set and has its bounds.
void TControl::MakeNative() {
  Settle();
  native_ = NewNative(*parent_->native_);
  native_->SetBounds(bounds_);
  native_->SetEnabled(enabled_);
  native_->SetVisible(visible_);
  Made();
}

// Asking for one control's native makes the whole form's, the form being this object itself or its
// owner. With no form behind the control the answer stays null.
toolkit::NativeControl* TControl::Native() const {
  if (native_ == nullptr) {
    auto* form = dynamic_cast<TForm*>(const_cast<TControl*>(this));
    if (form == nullptr) form = Form();
    if (form != nullptr) form->MakeNatives();
  }
  return native_.get();
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  // A pending label layout has to run before the new bounds are stored; run afterwards, it would
  // overwrite the size just set.
  Settle();
  bounds_ = {Left, Top, std::max(0, Width), std::max(0, Height)};
  if (native_) native_->SetBounds(bounds_);
}

// Adds up the corners of the parents but stops before the form, whose own position does not count.
// A control at 16, 20 in a box at 264, 16 gives 280, 36.
toolkit::Rect TControl::BoundsInForm() const {
  Settle();
  toolkit::Rect r = bounds_;
  for (const TControl* p = parent_; p != nullptr && p->parent_ != nullptr; p = p->parent_) {
    r.left += p->bounds_.left;
    r.top += p->bounds_.top;
  }
  return r;
}

// Walks up to the form but leaves the form's own flag out: a control on a hidden form can still
// count as showing.
bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr && c->parent_ != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

// One hidden or disabled parent is enough to make what it holds unusable, whatever the control's
// own flags say.
bool TControl::Usable() const {
  for (const TControl* c = this; c != nullptr && c->parent_ != nullptr; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
  }
  return true;
}

int TControl::GetLeft() const {
  Settle();
  return bounds_.left;
}
void TControl::SetLeft(const int& value) {
  // The Settle inside SetBounds would come too late here: the other three bounds are read as
  // arguments before that call begins.
  Settle();
  SetBounds(value, bounds_.top, bounds_.width, bounds_.height);
}
int TControl::GetTop() const {
  Settle();
  return bounds_.top;
}
void TControl::SetTop(const int& value) {
  Settle();
  SetBounds(bounds_.left, value, bounds_.width, bounds_.height);
}
int TControl::GetWidth() const {
  Settle();
  return bounds_.width;
}
void TControl::SetWidth(const int& value) {
  Settle();
  SetBounds(bounds_.left, bounds_.top, value, bounds_.height);
}
int TControl::GetHeight() const {
  Settle();
  return bounds_.height;
}
void TControl::SetHeight(const int& value) {
  Settle();
  SetBounds(bounds_.left, bounds_.top, bounds_.width, value);
}
bool TControl::GetVisible() const { return visible_; }
void TControl::SetVisible(const bool& value) {
  // An unchanged value stops here, so the form hears of real changes only, and by then the field
  // and the native already agree.
  if (value == visible_) return;
  visible_ = value;
  if (native_) native_->SetVisible(value);
  if (TForm* form = Form()) form->ControlChanged(this);
}
bool TControl::GetEnabled() const { return enabled_; }
void TControl::SetEnabled(const bool& value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (native_) native_->SetEnabled(value);
  if (TForm* form = Form()) form->ControlChanged(this);
}

// ---- Label ------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner, const Design& design)
    : TControl(AOwner),
      OnClick(design.OnClick),
      caption_(design.Caption),
      font_(design.Font),
      autoSize_(design.AutoSize),
      wordWrap_(design.WordWrap),
      hand_(design.Cursor == crHandPoint) {
  Attach(design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  // No native exists yet, so this only marks the layout as pending; the text is measured when the
  // bounds are first asked for or the native is made.
  Layout();
  if (TForm* form = Form()) form->Placed(this);
}

std::unique_ptr<toolkit::NativeControl> TLabel::NewNative(toolkit::NativeControl& parent) {
  auto label = CurrentNatives().NewLabel(*this, parent);
  label->SetLook(font_.Color, font_.Underline);
  // Only a label that has a click handler when its native is made becomes a stop for the Tab key.
  label->SetTabStop(bool(OnClick));
  label->SetLines(lines_);
  return label;
}

toolkit::NativeLabel* TLabel::Label() const {
  return static_cast<toolkit::NativeLabel*>(MadeNative());
}

String TLabel::GetCaption() const { return caption_; }

void TLabel::SetCaption(const String& value) {
  if (value == caption_) return;
  caption_ = value;
  Layout();
  // The name is announced after Layout, so the native already has the new lines by then.
  if (Label() != nullptr) Label()->NameChanged();
}

void TLabel::SetWidth(const int& value) {
  TControl::SetWidth(value);
  // Only a wrapped label breaks its lines by width. Otherwise the new width just stands, until the
  // next layout of an auto-sized label replaces it.
  if (wordWrap_) Layout();
}

// Before the native exists several changes cost one layout, done at the first Settle; afterwards
// the text on the screen has to follow at once.
void TLabel::Layout() {
  laidOut_ = false;
  if (MadeNative() != nullptr) LayOutNow();
}

void TLabel::Settle() const {
  // The cast lets const getters such as GetWidth finish a pending layout before they answer.
  if (!laidOut_) const_cast<TLabel*>(this)->LayOutNow();
}

// An auto-sized label fits its text and keeps its left edge; an empty one keeps the width
// of a space, as the system's text measuring gives it. A wrapped one keeps its width.
void TLabel::LayOutNow() {
  // Set before the work, because TControl::SetBounds below calls Settle, which would otherwise
  // start this layout again without end.
  laidOut_ = true;
  const toolkit::TextMeasurer& measure = CurrentNatives().Measurer();
  lines_ = toolkit::WrapLines(caption_, measure, wordWrap_ ? bounds_.width : INT_MAX);
  if (autoSize_) {
    int width = bounds_.width;
    if (!wordWrap_) {
      width = 0;
      for (const String& line : lines_) {
        width = std::max(width, measure.Advance(line.empty() ? String(" ") : line));
      }
    }
    // Two unwrapped lines with advances of 40 and 65 and a pitch of 13 make the label 65 by 26.
    TControl::SetBounds(bounds_.left, bounds_.top, width, int(lines_.size()) * measure.LinePitch());
  }
  // Without a native the lines simply wait in lines_ for NewNative.
  if (Label() == nullptr) return;
  Label()->SetLines(lines_);
  Label()->Repaint();
}

// ---- Button -----------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner, const Design& design)
    : TControl(AOwner), OnClick(design.OnClick), caption_(design.Caption) {
  tabOrder_ = design.TabOrder;
  Attach(design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  if (TForm* form = Form()) form->Placed(this);
}

std::unique_ptr<toolkit::NativeControl> TButton::NewNative(toolkit::NativeControl& parent) {
  // The callback keeps a bare pointer to this button, which owns the native through native_.
  auto button = CurrentNatives().NewButton(*this, parent, [this] { toolkit::Click(this); });
  button->SetText(caption_);
  return button;
}

String TButton::GetCaption() const { return caption_; }
void TButton::SetCaption(const String& value) {
  caption_ = value;
  // The native may not be made yet; NewNative then picks up the stored caption.
  if (auto* text = static_cast<toolkit::NativeText*>(MadeNative())) text->SetText(value);
}

// ---- Group box --------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner, const Design& design)
    : TControl(AOwner), caption_(design.Caption) {
  tabOrder_ = design.TabOrder;
  Attach(design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  if (TForm* form = Form()) form->Placed(this);
}

std::unique_ptr<toolkit::NativeControl> TGroupBox::NewNative(toolkit::NativeControl& parent) {
  auto box = CurrentNatives().NewGroupBox(*this, parent);
  box->SetText(caption_);
  return box;
}

String TGroupBox::GetCaption() const { return caption_; }
void TGroupBox::SetCaption(const String& value) {
  caption_ = value;
  if (auto* text = static_cast<toolkit::NativeText*>(MadeNative())) text->SetText(value);
}

// ---- Memo -------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner, const Design& design)
    : TControl(AOwner),
      text_(design.Text),
      readOnly_(design.ReadOnly),
      verticalScrollBar_(design.ScrollBars == ssVertical) {
  tabOrder_ = design.TabOrder;
  Attach(design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  if (TForm* form = Form()) form->Placed(this);
}

std::unique_ptr<toolkit::NativeControl> TMemo::NewNative(toolkit::NativeControl& parent) {
  return CurrentNatives().NewMemo(*this, parent, readOnly_, verticalScrollBar_);
}

// The text goes in here rather than in NewNative, so the memo already has its bounds when it
// receives it.
void TMemo::Made() { static_cast<toolkit::NativeText*>(MadeNative())->SetText(text_); }

String TMemo::GetText() const { return text_; }
void TMemo::SetText(const String& value) {
  text_ = value;
  if (auto* memo = static_cast<toolkit::NativeText*>(MadeNative())) memo->SetText(value);
}

// ---- Image ------------------------------------------------------------------------------

namespace {
// A picture the program carries is broken: a build fault. The window goes on without it.
void ReportBrokenPicture(const EJPEG& e) { std::fprintf(stderr, "%s\n", e.what()); }
}  // namespace

int toolkit::ScreenPixels(int pixels, double ratio) {
  // The small subtraction keeps rounding noise from adding a pixel: 100 at 1.1 comes out a hair
  // above 110 and must stay 110, while 75 at 1.5 is 112.5 and becomes 113.
  return int(std::ceil(pixels * ratio - 1e-6));
}

TImage::TImage(TComponent* AOwner, const Design& design)
    : TControl(AOwner), Description(design.Description) {
  Attach(design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  if (!design.Picture.empty()) {
    try {
      TJPEGImage::ReadSize(design.Picture, width_, height_);
      // Stored only once the header has been read: if ReadSize throws, bytes_ stays empty, and
      // Made and PictureFor take that as no picture.
      bytes_ = design.Picture;
      if (design.AutoSize) SetBounds(bounds_.left, bounds_.top, width_, height_);
    } catch (const EJPEG& e) {
      ReportBrokenPicture(e);
    }
  }
  if (TForm* form = Form()) form->Placed(this);
}

std::unique_ptr<toolkit::NativeControl> TImage::NewNative(toolkit::NativeControl& parent) {
  return CurrentNatives().NewImage(*this, parent);
}

// A picture that could not be read leaves the control empty.
void TImage::Made() {
  if (bytes_.empty()) return;
  // Nothing is decoded here; the native calls back with its pixel ratio, and the fitting size is
  // decoded then.
  static_cast<toolkit::NativeImage*>(MadeNative())
      ->SetPicture([this](double ratio) -> const TJPEGImage& { return PictureFor(ratio); });
}

// The smallest size that covers the screen pixels the picture takes, or where none does,
// the largest. A size whose header cannot be read is passed over.
std::size_t TImage::SizeFor(double ratio) const {
  const std::span<const TPictureBytes::Bytes> sizes = bytes_.Sizes();
  const int wanted = toolkit::ScreenPixels(width_, ratio);
  const int wantedHeight = toolkit::ScreenPixels(height_, ratio);
  std::size_t smallest = None, largest = None;
  int smallestWidth = 0, largestWidth = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    int width = 0, height = 0;
    try {
      TJPEGImage::ReadSize(sizes[i], width, height);
    } catch (const EJPEG& e) {
      ReportBrokenPicture(e);
      continue;
    }
    // Both dimensions must cover the target, but candidates are ranked by width alone; of equal
    // widths the first stays.
    if (width >= wanted && height >= wantedHeight && (smallest == None || width < smallestWidth)) {
      smallest = i;
      smallestWidth = width;
    }
    if (largest == None || width > largestWidth) {
      largest = i;
      largestWidth = width;
    }
  }
  // For a picture 100 wide with sizes of 100, 200 and 300 in proportion, a ratio of 1.5 wants 150
  // and takes 200, while a ratio of 4 takes 300. If no header could be read, index 0 is left for
  // PictureFor to try.
  return smallest != None ? smallest : largest != None ? largest : 0;
}

// Holds one decoded size at a time. The reference returned is to picture_ itself, so a later call
// with another ratio can change what it shows.
const TJPEGImage& TImage::PictureFor(double ratio) const {
  if (bytes_.empty()) return picture_;
  const std::size_t size = SizeFor(ratio);
  if (size != decoded_) {
    // Noted before loading, so a size that fails to decode is not tried and reported again at each
    // call for the same size.
    decoded_ = size;
    try {
      picture_.LoadFromBytes(bytes_.Sizes()[size]);  // the size decoded before is let go
    } catch (const EJPEG& e) {
      ReportBrokenPicture(e);
    }
  }
  return picture_;
}

const TJPEGImage& TImage::Picture() const {
  // The ratio comes from the native, so this call may make the form's natives, and it needs a form
  // behind the control.
  return PictureFor(static_cast<toolkit::NativeImage*>(Native())->PixelRatio());
}

// ---- Progress bar -----------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner, const Design& design)
    : TControl(AOwner), min_(design.Min), max_(design.Max), position_(design.Position) {
  tabOrder_ = design.TabOrder;
  Attach(design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  Update();
  if (TForm* form = Form()) form->Placed(this);
}

std::unique_ptr<toolkit::NativeControl> TProgressBar::NewNative(toolkit::NativeControl& parent) {
  return CurrentNatives().NewProgressBar(*this, parent);
}

// The constructor's Update could only clamp the position; this one hands range and position to the
// new native.
void TProgressBar::Made() { Update(); }

// Raising Min can move the position for good: with the position at 60, a Min of 70 makes it 70,
// and lowering Min again does not bring 60 back.
void TProgressBar::SetMin(const int& value) {
  min_ = value;
  Update();
}

void TProgressBar::SetMax(const int& value) {
  max_ = value;
  Update();
}

void TProgressBar::SetPosition(const int& value) {
  position_ = value;
  Update();
}

// The bar keeps its position within Min..Max: a position outside is stored as the nearest end.
void TProgressBar::Update() {
  // Min wins when the ends are crossed: Min 50, Max 20 and position 30 give 20, then 50, and the
  // native gets the range 50 to 50.
  position_ = std::max(min_, std::min(position_, max_));
  if (auto* bar = static_cast<toolkit::NativeProgressBar*>(MadeNative())) {
    bar->SetRange(min_, std::max(min_, max_), position_);
  }
}
