// The natives drawn with Qt 6 Widgets, and the Qt application they live in.
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>

#include "toolkit/Dialogs.h"
#include "toolkit/Picture.h"
#include "toolkit/Text.h"
#include "toolkit/qt/Display.h"
#include "toolkit/qt/Widgets.h"

QWidget* WidgetOf(const TControl* control) { return dynamic_cast<QWidget*>(control->Native()); }

namespace toolkit {

int QtMeasurer::Advance(const String& line) const {
  return QFontMetrics(WindowFont()).horizontalAdvance(ToQString(line));
}

TControl* ControlOf(const QObject* widget) {
  return static_cast<TControl*>(widget->property("toolkitControl").value<void*>());
}

bool ShowsFocus(const QWidget* widget) {
  return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// ---- Label ------------------------------------------------------------------------------

void LabelWidget::SetLines(std::vector<String> lines) {
  lines_.clear();
  for (const String& line : lines) lines_ << ToQString(line);
}

void LabelWidget::SetLook(TColor color, bool underline) {
  color_ = color;
  underline_ = underline;
}

void LabelWidget::SetTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus); }

void LabelWidget::NameChanged() { TellNameChanged(this); }

void LabelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont font = WindowFont();
  font.setUnderline(underline_);
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(ToQColor(color_, this));
  painter.setClipRect(rect());
  int top = 0;
  for (const QString& line : lines_) {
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

// ---- Button -----------------------------------------------------------------------------

// The pointer's click comes through Qt's own; the keys through the rules.
ButtonWidget::ButtonWidget(TControl& control, NativeControl& parent, std::function<void()> clicked)
    : ControlWidget(control, parent, Pointer::Own) {
  connect(this, &QPushButton::clicked, std::move(clicked));
}

// The focus shows once the player moves it with the keys, whatever the style's own habit.
void ButtonWidget::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (!ShowsFocus(this)) option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_PushButton, option);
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

GroupBoxWidget::GroupBoxWidget(TControl& control, NativeControl& parent)
    : ControlWidget(control, parent, Pointer::ToWindow) {
  if (QStyle* style = GroupBoxStyle()) setStyle(style);
}

// ---- Memo -------------------------------------------------------------------------------

MemoWidget::MemoWidget(TControl& control, NativeControl& parent, bool readOnly,
                       bool verticalScrollBar)
    : ControlWidget(control, parent, Pointer::Own) {
  setAcceptRichText(false);
  setReadOnly(readOnly);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(1);
}

void MemoWidget::SetText(const String& text) {
  setPlainText(ToQString(text));
  // Lines 13 px apart, as in the rest of the window.
  QTextBlockFormat format;
  format.setLineHeight(LinePitch(), QTextBlockFormat::FixedHeight);
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
  verticalScrollBar()->setValue(0);
}

// ---- Progress bar -----------------------------------------------------------------------

ProgressBarWidget::ProgressBarWidget(TControl& control, NativeControl& parent)
    : ControlWidget(control, parent, Pointer::ToWindow) {
  setTextVisible(false);
}

void ProgressBarWidget::SetRange(int min, int max, int position) {
  setRange(min, max);
  setValue(position);
}

// ---- Image ------------------------------------------------------------------------------

void ImageWidget::SetPicture(PictureSource source) {
  source_ = std::move(source);
  ratio_ = 0;
  update();
}

void ImageWidget::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  if (source_ && ratio != ratio_) {
    ratio_ = ratio;
    pixmap_ = QPixmap();
    const TJPEGImage& picture = source_(ratio);
    if (!picture.Empty()) {
      QImage rgb(picture.Pixels().data(), picture.Width(), picture.Height(), picture.Width() * 3,
                 QImage::Format_RGB888);
      // Pixel for pixel where the file fits the screen; otherwise scaled smoothly to it, never
      // by repeating pixels. Qt scales 32-bit pixels best: each one the average of all it
      // covers.
      const QSize screen(ScreenPixels(width(), ratio), ScreenPixels(height(), ratio));
      if (rgb.size() != screen) {
        rgb = rgb.convertToFormat(QImage::Format_RGB32)
                  .scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      }
      pixmap_ = QPixmap::fromImage(rgb);  // a deep copy
      pixmap_.setDevicePixelRatio(ratio);
    }
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, pixmap_);
}

// ---- Window -----------------------------------------------------------------------------

FormWidget::FormWidget(TForm& form, WindowInput& input, const String& caption)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      input_(input) {
  setProperty("toolkitControl", QVariant::fromValue(static_cast<void*>(&form)));
  setWindowTitle(ToQString(caption));
  setAutoFillBackground(true);
  setMouseTracking(true);  // for the hand over links
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(clBtnFace, this));
  setPalette(palette);
  if (DrawnFrame::Wanted()) frame_ = new DrawnFrame(this);  // owned by the window
}

QPoint FormWidget::ClientOrigin() const {
  return frame_ != nullptr ? QPoint(DrawnFrame::Margins().left(), DrawnFrame::Margins().top())
                           : QPoint();
}

namespace {
// What of a control lies beyond its window's client area is not drawn and takes no press: the
// frame the window draws is there.
void CutAtClientArea(QWidget* control, const FormWidget& form) {
  const QRect client(form.ClientOrigin(), form.ClientSize());
  const QRect bounds = control->geometry();
  if (client.contains(bounds)) {
    if (!control->mask().isEmpty()) control->clearMask();
    return;
  }
  const QRect seen = client.intersected(bounds).translated(-bounds.topLeft());
  control->setMask(seen.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(seen));  // empty: no mask
}
}  // namespace

void PlaceControl(QWidget* control, const Rect& b) {
  const auto* form = dynamic_cast<const FormWidget*>(control->parentWidget());
  const QPoint origin = form != nullptr ? form->ClientOrigin() : QPoint();
  control->setGeometry(origin.x() + b.left, origin.y() + b.top, b.width, b.height);
  if (form != nullptr && DrawnFrame::Of(form) != nullptr) CutAtClientArea(control, *form);
}

void FormWidget::SetClientSize(int width, int height) {
  client_ = QSize(width, height);
  if (frame_ == nullptr) {
    setFixedSize(client_);
    return;
  }
  setFixedSize(client_.grownBy(DrawnFrame::Margins()));
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    CutAtClientArea(control, *this);
  }
}

QPoint FormWidget::ClientPoint(const QMouseEvent* event) const {
  return event->position().toPoint() - ClientOrigin();
}

void FormWidget::StateChanged() { TellStateChanged(this); }

Margins FormWidget::Frame() const {
  const QMargins frame = FrameOf(this);
  return {frame.left(), frame.top(), frame.right(), frame.bottom()};
}

Rect FormWidget::Screen() const {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  return {screen.left(), screen.top(), screen.width(), screen.height()};
}

void FormWidget::Show() {
  show();
  raise();
  activateWindow();
}

// Chained from the window itself: Qt 6.4 does not move a widget after the last one in the
// chain, and takes no window that refuses the focus as the first of a pair.
void FormWidget::SetTabOrder(const std::vector<NativeControl*>& stops) {
  QWidget* previous = this;
  setFocusPolicy(Qt::TabFocus);
  for (NativeControl* stop : stops) {
    auto* widget = dynamic_cast<QWidget*>(stop);
    QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  setFocusPolicy(Qt::NoFocus);
}

NativeControl* FormWidget::Focused() const { return dynamic_cast<NativeControl*>(focusWidget()); }

void FormWidget::ClearFocus() {
  if (focusWidget() != nullptr) focusWidget()->clearFocus();
}

void FormWidget::ShowFocus(bool shown) {
  if (testAttribute(Qt::WA_KeyboardFocusChange) == shown) return;
  setAttribute(Qt::WA_KeyboardFocusChange, shown);
  if (focusWidget() != nullptr) focusWidget()->update();
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = ClientPoint(event);
    input_.Press(at.x(), at.y());
  }
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = ClientPoint(event);
    input_.Release(at.x(), at.y());
  }
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = ClientPoint(event);
    input_.DoubleClick(at.x(), at.y());
  }
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = ClientPoint(event);
  if (input_.HandAt(at.x(), at.y())) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

bool FormWidget::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // Once Qt has put the activated window's focus where it puts it.
    QMetaObject::invokeMethod(
        this, [this] { input_.Activated(); }, Qt::QueuedConnection);
  }
  return QWidget::event(event);
}

void FormWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  input_.CloseBox();
}

// Qt moves the focus off a control it hides or disables; the keys walk through the rules.
bool FormWidget::focusNextPrevChild(bool next) { return input_.MoveFocus(next); }

// ---- Input gate -------------------------------------------------------------------------

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      break;
    default:
      return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  auto* form = dynamic_cast<FormWidget*>(widget->window());
  if (event->type() == QEvent::MouseButtonPress) {
    MousePressed();
    if (form != nullptr) form->ShowFocus(false);
  }
  if (form == nullptr) return false;  // a box: its keys are its own
  // The frame a window draws moves even a disabled window by its title bar, as a window
  // manager's frame does; its close box asks the rules, which refuse for a disabled window.
  const bool mouse =
      event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
      event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseMove;
  if (mouse && widget == form && form->OnDrawnFrame(static_cast<QMouseEvent*>(event)->position())) {
    return false;
  }
  if (!form->InputEnabled()) return true;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    return form->Input().Key(KeyOfQt(key->key()), ModifiersOfQt(key->modifiers()),
                             event->type() == QEvent::KeyPress, key->isAutoRepeat());
  }
  return false;
}

// ---- Boxes ------------------------------------------------------------------------------

BoxTextWidget::BoxTextWidget(QWidget* parent, QString text, QStringList lines)
    : QWidget(parent), text_(std::move(text)), lines_(std::move(lines)) {}

void BoxTextWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(WindowFont());
  painter.setFont(WindowFont());
  painter.setPen(palette().color(QPalette::WindowText));
  int top = 0;
  for (const QString& line : lines_) {
    painter.drawText(0, top + LinePitch() - metrics.descent(), line);
    top += LinePitch();
  }
}

namespace {

// The text exactly as the program gave it, kept on the box for whoever reads it back.
constexpr char MessageProperty[] = "message";

int MulDiv(int number, int numerator, int denominator) {
  return (number * numerator + denominator / 2) / denominator;
}

// The classic message dialog: measured in dialog units of the window font, the text
// wrapped at half the screen's width, one OK button centred below it, the whole box
// centred on the screen.
class MessageDialog : public QDialog {
 public:
  explicit MessageDialog(const String& text)
      : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint) {
    const QFontMetrics metrics(WindowFont());
    const int unitX = metrics.horizontalAdvance(
                          QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      52;
    const int unitY = LinePitch();
    const int horzMargin = MulDiv(8, unitX, 4);
    const int vertMargin = MulDiv(8, unitY, 8);
    const int vertSpacing = MulDiv(10, unitY, 8);
    const int buttonWidth = MulDiv(50, unitX, 4);
    const int buttonHeight = MulDiv(14, unitY, 8);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QStringList lines;
    int textWidth = 0;
    for (const String& line : WrapLines(text, CurrentNatives().Measurer(), screen.width() / 2)) {
      lines << ToQString(line);
      textWidth = std::max(textWidth, metrics.horizontalAdvance(lines.back()));
    }
    const int textHeight = int(lines.size()) * unitY;
    // Where the box draws its own frame, its client area lies inside it.
    if (DrawnFrame::Wanted()) new DrawnFrame(this);
    const QMargins frame = DrawnFrame::Of(this) != nullptr ? DrawnFrame::Margins() : QMargins();
    const QPoint origin(frame.left(), frame.top());
    auto* label = new BoxTextWidget(this, ToQString(text), lines);
    label->setGeometry(
        QRect(origin + QPoint(horzMargin, vertMargin), QSize(textWidth, textHeight)));

    const int clientWidth = std::max(textWidth, buttonWidth) + horzMargin * 2;
    const int clientHeight = textHeight + buttonHeight + vertSpacing + vertMargin * 2;
    auto* ok = new QPushButton(QCoreApplication::translate("QPlatformTheme", "OK"), this);
    ok->setDefault(true);  // Enter; Esc and the close box reject, which dismisses it too
    ok->setGeometry(QRect(
        origin + QPoint((clientWidth - buttonWidth) / 2, textHeight + vertMargin + vertSpacing),
        QSize(buttonWidth, buttonHeight)));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(QSize(clientWidth, clientHeight).grownBy(frame));

    const QMargins counted = FrameOf(this);
    move(screen.left() + (screen.width() - (clientWidth + counted.left() + counted.right())) / 2,
         screen.top() + (screen.height() - (clientHeight + counted.top() + counted.bottom())) / 2);
  }
};

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButtons ButtonsOf(unsigned type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

// A box as the platform waits on it; its result in the system's words (IDOK, IDYES...).
class Box : public ModalWindow {
 public:
  explicit Box(const BoxRequest& request) {
    if (request.classic) {
      dialog_ = std::make_unique<MessageDialog>(request.text);
    } else {
      auto box = std::make_unique<QMessageBox>(dynamic_cast<QWidget*>(request.ownerWindow));
      box->setTextFormat(Qt::PlainText);
      box->setText(ToQString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
      box->setIcon(IconOf(request.type));
      box->setStandardButtons(ButtonsOf(request.type));
      if (DrawnFrame::Wanted()) {
        new DrawnFrame(box.get());
        box->setContentsMargins(DrawnFrame::Margins());
      }
      dialog_ = std::move(box);
    }
    dialog_->setWindowTitle(ToQString(request.caption));
    dialog_->setProperty(MessageProperty, ToQString(request.text));
    dialog_->setWindowModality(request.owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  }
  bool IsOpen() const override { return dialog_->isVisible(); }
  int Result() const override { return Id(dialog_->result()); }
  int Exec(const std::function<void()>& serve) override {
    if (!serve) return Id(dialog_->exec());
    dialog_->show();
    serve();
    dialog_->hide();
    return Result();
  }

 private:
  int Id(int result) const {
    if (qobject_cast<QMessageBox*>(dialog_.get()) == nullptr) return IDOK;
    switch (result) {
      case QMessageBox::Ok:
        return IDOK;
      case QMessageBox::Yes:
        return IDYES;
      case QMessageBox::No:
        return IDNO;
      default:
        return IDCANCEL;
    }
  }
  std::unique_ptr<QDialog> dialog_;
};

// ---- The application --------------------------------------------------------------------

// One size of the icon. Read as PNG and nothing else: guessing the format would load every
// image plugin first, which is a good part of the program's start-up.
QImage ReadIcon(std::span<const unsigned char> file) {
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// The icon's other sizes, for dense screens and large taskbars, come once the first window
// has been painted: decoding them all before would hold up the first window by a fifth.
class OtherIconSizes : public QObject {
 public:
  OtherIconSizes(QIcon icon, std::span<const std::span<const unsigned char>> files)
      : icon_(std::move(icon)), files_(files.begin(), files.end()) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      qApp->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this, [this] { Add(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Add() {
    for (const auto& file : files_) {
      QImage picture = ReadIcon(file);  // converted in place, not copied
      if (!picture.isNull()) icon_.addPixmap(QPixmap::fromImage(std::move(picture)));
    }
    QApplication::setWindowIcon(icon_);
  }

  QIcon icon_;
  std::vector<std::span<const unsigned char>> files_;
};

class QtNatives : public Natives {
 public:
  void Start(TApplication&) override {
    // The game takes no command line; Qt gets none either. A process that runs many programs
    // (the tests) keeps one QApplication for all of them: starting Qt is most of a start.
    if (QCoreApplication::instance() == nullptr) {
      app_ = StartQt(argc_, argv_);
    } else {
      QApplication::setWindowIcon(QIcon());  // nothing of an earlier program's
    }
    QApplication::setQuitOnLastWindowClosed(false);
    font_ = LoadWindowFont();
    // The boxes' own words (Yes, No) follow the desktop's language.
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QApplication::installTranslator(translator_.get());
    }
    gate_ = std::make_unique<InputGate>();
    qApp->installEventFilter(gate_.get());
    InstallAccessibility();
  }

  void Stop() override {
    otherIconSizes_.reset();
    gate_.reset();
    translator_.reset();
    UnloadWindowFont(font_);
    app_.reset();
  }

  void Quit() override { QCoreApplication::exit(0); }

  bool SetIcon(std::span<const std::span<const unsigned char>> sizes) override {
    QImage picture = ReadIcon(sizes.front());
    if (picture.isNull()) return false;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(std::move(picture)));
    // Windows without an icon of their own show it.
    QApplication::setWindowIcon(icon);
    otherIconSizes_.reset();
    if (sizes.size() > 1)
      otherIconSizes_ = std::make_unique<OtherIconSizes>(icon, sizes.subspan(1));
    return true;
  }

  const TextMeasurer& Measurer() const override { return measurer_; }

  std::unique_ptr<NativeWindow> NewWindow(TForm& form, WindowInput& input,
                                          const String& caption) override {
    return std::make_unique<FormWidget>(form, input, caption);
  }
  std::unique_ptr<NativeLabel> NewLabel(TControl& label, NativeControl& parent) override {
    return std::make_unique<LabelWidget>(label, parent);
  }
  std::unique_ptr<NativeText> NewButton(TControl& button, NativeControl& parent,
                                        std::function<void()> clicked) override {
    return std::make_unique<ButtonWidget>(button, parent, std::move(clicked));
  }
  std::unique_ptr<NativeText> NewGroupBox(TControl& box, NativeControl& parent) override {
    return std::make_unique<GroupBoxWidget>(box, parent);
  }
  std::unique_ptr<NativeText> NewMemo(TControl& memo, NativeControl& parent, bool readOnly,
                                      bool verticalScrollBar) override {
    return std::make_unique<MemoWidget>(memo, parent, readOnly, verticalScrollBar);
  }
  std::unique_ptr<NativeProgressBar> NewProgressBar(TControl& bar, NativeControl& parent) override {
    return std::make_unique<ProgressBarWidget>(bar, parent);
  }
  std::unique_ptr<NativeImage> NewImage(TControl& image, NativeControl& parent) override {
    return std::make_unique<ImageWidget>(image, parent);
  }
  std::unique_ptr<ModalWindow> NewBox(const BoxRequest& request) override {
    return std::make_unique<Box>(request);
  }

 private:
  int argc_ = 1;
  char name_[8] = "zulmara";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QTranslator> translator_;
  std::unique_ptr<InputGate> gate_;
  std::unique_ptr<OtherIconSizes> otherIconSizes_;
  QtMeasurer measurer_;
  int font_ = -1;
};

}  // namespace

Natives& CurrentNatives() {
  static QtNatives natives;
  return natives;
}

}  // namespace toolkit
