#include "Controls.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Forms.h"
#include "Platform.h"
#include "Widgets.h"

using toolkit::ControlWidget;
using toolkit::FromQString;
using toolkit::Scaled;
using toolkit::ToQString;

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { delete widget_; }

QWidget* WidgetOf(const TControl* control) { return control->widget_; }

TForm* TControl::Form() const { return dynamic_cast<TForm*>(Owner()); }

void TControl::Attach(QWidget* widget, TControl* Parent, int Left, int Top, int Width, int Height,
                      bool Visible, bool Enabled) {
  widget_ = widget;
  toolkit::detail::SetControlOf(widget_, this);
  if (TControl* parent = Parent ? Parent : Form()) widget_->setParent(parent->widget_);
  widget_->setGeometry(Scaled(Left), Scaled(Top), Scaled(Width), Scaled(Height));
  widget_->setEnabled(Enabled);
  widget_->setVisible(Visible);
}

int TControl::GetLeft() const { return widget_->x(); }
void TControl::SetLeft(const int& value) { widget_->move(value, widget_->y()); }
int TControl::GetTop() const { return widget_->y(); }
void TControl::SetTop(const int& value) { widget_->move(widget_->x(), value); }
int TControl::GetWidth() const { return widget_->width(); }
void TControl::SetWidth(const int& value) { widget_->resize(value, widget_->height()); }
int TControl::GetHeight() const { return widget_->height(); }
void TControl::SetHeight(const int& value) { widget_->resize(widget_->width(), value); }
bool TControl::GetVisible() const { return !widget_->isHidden(); }
void TControl::SetVisible(const bool& value) { widget_->setVisible(value); }
bool TControl::GetEnabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(const bool& value) { widget_->setEnabled(value); }

// ---- Clicks -----------------------------------------------------------------------------

namespace toolkit {

bool ClickTracker::Feed(const QMouseEvent* event, const QWidget* widget) {
  if (event->button() != Qt::LeftButton) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      pressed_ = true;
      return false;
    case QEvent::MouseButtonDblClick:
      pressed_ = false;
      return false;
    case QEvent::MouseButtonRelease: {
      const bool click = pressed_ && widget->rect().contains(event->position().toPoint());
      pressed_ = false;
      return click;
    }
    default:
      return false;
  }
}

// ---- Label ------------------------------------------------------------------------------

LabelWidget::LabelWidget(QWidget* parent) : ControlWidget<QWidget>(parent) {}

void LabelWidget::SetText(const QString& value) {
  if (value == text) return;
  text = value;
  TellNameChanged(this);
}

void LabelWidget::SetClickable(std::function<void()> handler) {
  onClick = std::move(handler);
  setFocusPolicy(onClick ? Qt::TabFocus : Qt::NoFocus);
}

QFont LabelWidget::Font() const {
  QFont font = WindowFont();
  font.setUnderline(underline);
  return font;
}

void LabelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFont font = Font();
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(ToQColor(color, this));
  painter.setClipRect(rect());
  int top = 0;
  for (const QString& line : Lines()) {
    painter.drawText(0, top + LinePitch() - metrics.descent(), line);
    top += LinePitch();
  }
  // The focus shows as the window's buttons show it: once the player moves it with the keys.
  if (ShowsFocus(this)) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

const QStringList& LabelWidget::Lines() {
  const int lineWidth = wordWrap ? width() : INT_MAX;
  if (lineWidth != linesWidth_ || text != linesText_) {
    lines_ = WrapLines(text, QFontMetrics(Font()), lineWidth);
    linesText_ = text;
    linesWidth_ = lineWidth;
  }
  return lines_;
}

void LabelWidget::mousePressEvent(QMouseEvent* event) { tracker_.Feed(event, this); }

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (tracker_.Feed(event, this)) Click(this);
}

void LabelWidget::mouseDoubleClickEvent(QMouseEvent* event) { tracker_.Feed(event, this); }

}  // namespace toolkit

TLabel::TLabel(TComponent* AOwner, const Design& design)
    : TControl(AOwner),
      OnClick(design.OnClick),
      autoSize_(design.AutoSize),
      wordWrap_(design.WordWrap) {
  auto* label = new toolkit::LabelWidget(nullptr);
  label->text = ToQString(design.Caption);
  label->color = design.Font.Color;
  label->underline = design.Font.Underline;
  label->wordWrap = design.WordWrap;
  if (design.Cursor == crHandPoint) label->setCursor(Qt::PointingHandCursor);
  if (design.OnClick) {
    label->SetClickable([this] {
      if (OnClick) toolkit::RunHandler([this] { OnClick(Owner(), this); });
    });
  }
  Attach(label, design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  AdjustBounds();
}

String TLabel::GetCaption() const {
  return FromQString(static_cast<toolkit::LabelWidget*>(Widget())->text);
}

void TLabel::SetCaption(const String& value) {
  auto* label = static_cast<toolkit::LabelWidget*>(Widget());
  label->SetText(ToQString(value));
  AdjustBounds();
  label->update();
}

// An auto-sized label fits its text and keeps its left edge; an empty one keeps the width
// of a space, as the system's text measuring gives it.
void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  auto* label = static_cast<toolkit::LabelWidget*>(Widget());
  const QStringList& lines = label->Lines();
  int width = label->width();  // a wrapped label keeps its width and fits its height
  if (!wordWrap_) {
    const QFontMetrics metrics(label->Font());
    width = 0;
    for (const QString& line : lines) {
      width =
          std::max(width, metrics.horizontalAdvance(line.isEmpty() ? QStringLiteral(" ") : line));
    }
  }
  label->resize(width, int(lines.size()) * toolkit::LinePitch());
}

// ---- Button -----------------------------------------------------------------------------

namespace toolkit {
// The keys reach the game through WindowKey; the pointer through Qt's own click.
ButtonWidget::ButtonWidget(const QString& text) : ControlWidget(text) {
  connect(this, &QPushButton::clicked, [this] { Click(this); });
}

// The focus shows once the player moves it with the keys, whatever the style's own habit.
void ButtonWidget::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (!ShowsFocus(this)) option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_PushButton, option);
}
}  // namespace toolkit

TButton::TButton(TComponent* AOwner, const Design& design)
    : TControl(AOwner), OnClick(design.OnClick) {
  tabOrder_ = design.TabOrder;
  auto* button = new toolkit::ButtonWidget(ToQString(design.Caption));
  button->onClick = [this] {
    if (OnClick) toolkit::RunHandler([this] { OnClick(Owner(), this); });
  };
  Attach(button, design.Parent, design.Left, design.Top, design.Width, design.Height,
         design.Visible, design.Enabled);
}

String TButton::GetCaption() const {
  return FromQString(static_cast<QPushButton*>(Widget())->text());
}

void TButton::SetCaption(const String& value) {
  static_cast<QPushButton*>(Widget())->setText(ToQString(value));
}

// ---- Group box --------------------------------------------------------------------------

namespace {
// The classic group box: its frame runs through the middle of its caption, which leaves the
// controls inside the room the design gives them. One style for the whole program, owned by
// the application object so that it outlives every control.
QStyle* GroupBoxStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = QStyleFactory::create(QStringLiteral("Windows"));
    if (style) style->setParent(qApp);
  }
  return style;
}
}  // namespace

TGroupBox::TGroupBox(TComponent* AOwner, const Design& design) : TControl(AOwner) {
  tabOrder_ = design.TabOrder;
  auto* box = new toolkit::GroupBoxWidget(ToQString(design.Caption));
  if (QStyle* style = GroupBoxStyle()) box->setStyle(style);
  Attach(box, design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
}

String TGroupBox::GetCaption() const {
  return FromQString(static_cast<QGroupBox*>(Widget())->title());
}

void TGroupBox::SetCaption(const String& value) {
  static_cast<QGroupBox*>(Widget())->setTitle(ToQString(value));
}

// ---- Memo -------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner, const Design& design) : TControl(AOwner) {
  tabOrder_ = design.TabOrder;
  auto* memo = new ControlWidget<QTextEdit>();
  memo->setAcceptRichText(false);
  memo->setReadOnly(design.ReadOnly);
  memo->setLineWrapMode(QTextEdit::WidgetWidth);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(design.ScrollBars == ssVertical ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
  memo->document()->setDocumentMargin(1);
  Attach(memo, design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  SetText(design.Text);
}

String TMemo::GetText() const {
  return FromQString(static_cast<QTextEdit*>(Widget())->toPlainText());
}

void TMemo::SetText(const String& value) {
  auto* memo = static_cast<QTextEdit*>(Widget());
  memo->setPlainText(ToQString(value));
  // Lines 13 px apart, as in the rest of the window.
  QTextBlockFormat format;
  format.setLineHeight(toolkit::LinePitch(), QTextBlockFormat::FixedHeight);
  QTextCursor cursor(memo->document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
  memo->verticalScrollBar()->setValue(0);
}

// ---- Image ------------------------------------------------------------------------------

namespace {
class ImageWidget : public ControlWidget<QWidget> {
 public:
  using ControlWidget::ControlWidget;
  // The picture for a device pixel ratio, made when it is first painted at that ratio.
  std::function<QPixmap(qreal)> draw;

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    if (draw && ratio != ratio_) {
      pixmap_ = draw(ratio);
      ratio_ = ratio;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
  }

 private:
  QPixmap pixmap_;
  qreal ratio_ = 0;
};

// A picture the program carries is broken: a build fault. The window goes on without it.
void ReportBrokenPicture(const EJPEG& e) { std::fprintf(stderr, "%s\n", e.what()); }

// The screen pixels a picture of `pixels` covers at `ratio` screen pixels to a pixel.
int ScreenPixels(int pixels, double ratio) { return int(std::ceil(pixels * ratio - 1e-6)); }
}  // namespace

TImage::TImage(TComponent* AOwner, const Design& design)
    : TControl(AOwner), Description(design.Description) {
  auto* image = new ImageWidget();
  Attach(image, design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  if (design.Picture.empty()) return;
  try {
    TJPEGImage::ReadSize(design.Picture, width_, height_);
  } catch (const EJPEG& e) {
    ReportBrokenPicture(e);
    return;
  }
  bytes_ = design.Picture;
  if (design.AutoSize) image->resize(width_, height_);
  image->draw = [this](qreal ratio) {
    const TJPEGImage& picture = Picture();
    if (picture.Empty()) return QPixmap();
    QImage rgb(picture.Pixels().data(), picture.Width(), picture.Height(), picture.Width() * 3,
               QImage::Format_RGB888);
    // Pixel for pixel where the file fits the screen; otherwise scaled smoothly to it, never
    // by repeating pixels. Qt scales 32-bit pixels best: each one the average of all it covers.
    const QSize screen(ScreenPixels(width_, ratio), ScreenPixels(height_, ratio));
    if (rgb.size() != screen) {
      rgb = rgb.convertToFormat(QImage::Format_RGB32)
                .scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pixmap = QPixmap::fromImage(rgb);  // a deep copy
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
  };
}

// The smallest size that covers the screen pixels the picture takes, or where none does,
// the largest. A size whose header cannot be read is passed over.
std::size_t TImage::SizeFor(double ratio) const {
  const std::span<const TPictureBytes::Bytes> sizes = bytes_.Sizes();
  const int wanted = ScreenPixels(width_, ratio), wantedHeight = ScreenPixels(height_, ratio);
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
    if (width >= wanted && height >= wantedHeight && (smallest == None || width < smallestWidth)) {
      smallest = i;
      smallestWidth = width;
    }
    if (largest == None || width > largestWidth) {
      largest = i;
      largestWidth = width;
    }
  }
  return smallest != None ? smallest : largest != None ? largest : 0;
}

const TJPEGImage& TImage::Picture() const {
  if (bytes_.empty()) return picture_;
  const std::size_t size = SizeFor(WidgetOf(this)->devicePixelRatioF());
  if (size != decoded_) {
    decoded_ = size;
    try {
      picture_.LoadFromBytes(bytes_.Sizes()[size]);  // the size decoded before is let go
    } catch (const EJPEG& e) {
      ReportBrokenPicture(e);
    }
  }
  return picture_;
}

// ---- Progress bar -----------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner, const Design& design)
    : TControl(AOwner), min_(design.Min), max_(design.Max), position_(design.Position) {
  tabOrder_ = design.TabOrder;
  auto* bar = new ControlWidget<QProgressBar>();
  bar->setTextVisible(false);
  Attach(bar, design.Parent, design.Left, design.Top, design.Width, design.Height, design.Visible,
         design.Enabled);
  Update();
}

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
  position_ = std::max(min_, std::min(position_, max_));
  auto* bar = static_cast<QProgressBar*>(Widget());
  bar->setRange(min_, std::max(min_, max_));
  bar->setValue(position_);
}
