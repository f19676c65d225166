#include "Forms.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTextEdit>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <cassert>
#include <climits>

#include "Dialogs.h"
#include "Display.h"
#include "KeyRules.h"
#include "Platform.h"
#include "Widgets.h"

TApplication* Application = nullptr;

namespace toolkit {

bool keysInUse = false;

// ---- Form widget ------------------------------------------------------------------------

FormWidget::FormWidget()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(clBtnFace, this));
  setPalette(palette);
}

QMargins FrameOf(const QWidget* window) {
  if (const QWindow* handle = window->windowHandle()) {
    const QMargins margins = handle->frameMargins();
    if (!margins.isNull()) return margins;
  }
  return {3, 22, 3, 3};
}

void FormWidget::SetInputEnabled(bool value) {
  if (value == inputEnabled_) return;
  inputEnabled_ = value;
  TellStateChanged(this);
}

void FormWidget::mousePressEvent(QMouseEvent* event) { tracker_.Feed(event, this); }

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (tracker_.Feed(event, this)) Click(this);
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* event) { tracker_.Feed(event, this); }

bool FormWidget::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // A window that comes up while the player uses the keys shows where its focus is at
    // once, as one does after a Tab.
    setAttribute(Qt::WA_KeyboardFocusChange, keysInUse);
    // Qt gives an activated window's focus to its first tab stop when it has none, even to a
    // label beyond its edges: once it has done so, the focus moves on to one in view.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (focusWidget() != nullptr && !InView(focusWidget())) focusNextPrevChild(true);
          if (focusWidget() != nullptr) focusWidget()->update();
        },
        Qt::QueuedConnection);
  }
  return QWidget::event(event);
}

// The window never closes itself: the form decides (its OnClose, then hide or the end of
// the program). The close box of a disabled form does nothing.
void FormWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (event->spontaneous() && !inputEnabled_) return;
  if (onClose) onClose();
}

// Qt's own walk along the tab order, less the controls the player cannot see: those beyond
// the edges of a window that has not yet grown over them.
bool FormWidget::focusNextPrevChild(bool next) {
  QWidget* from = focusWidget() != nullptr ? focusWidget() : this;
  for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (!isAncestorOf(w) || w->focusProxy() != nullptr || !(w->focusPolicy() & Qt::TabFocus) ||
        !InView(w)) {
      continue;
    }
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  // Nowhere to go: a control that has gone out of reach does not keep the focus.
  if (focusWidget() != nullptr && !InView(focusWidget())) focusWidget()->clearFocus();
  return false;
}

bool ShowsFocus(const QWidget* widget) {
  return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// The memo keeps every key but Tab to itself: it scrolls, or does nothing. Elsewhere Enter
// clicks the focused label or button, Space the focused button; both click the window's bare
// area where no control takes them. A held key clicks once, as a held mouse button does, and
// a key with Ctrl, Alt or Shift clicks nothing.
bool WindowKey(QWidget* window, const QKeyEvent* event) {
  QWidget* focus = window->focusWidget();
  const FocusKind kind = focus == nullptr                                ? FocusKind::Nothing
                         : qobject_cast<QTextEdit*>(focus) != nullptr    ? FocusKind::Text
                         : dynamic_cast<LabelWidget*>(focus) != nullptr  ? FocusKind::Label
                         : dynamic_cast<ButtonWidget*>(focus) != nullptr ? FocusKind::Button
                                                                         : FocusKind::Other;
  switch (toolkit::WindowKey(KeyOfQt(event->key()), ModifiersOfQt(event->modifiers()),
                             event->type() == QEvent::KeyPress, event->isAutoRepeat(), kind)) {
    case KeyEffect::PassOn:
      return false;
    case KeyEffect::Swallow:
      break;
    case KeyEffect::ClickFocus:
      Click(focus);
      break;
    case KeyEffect::ClickWindow:
      Click(window);
      break;
  }
  return true;
}

bool CanClick(const QWidget* widget) {
  return TakesInput(widget) && (widget->isWindow() || InView(widget));
}

bool Click(QWidget* widget) {
  auto* target = dynamic_cast<ClickTarget*>(widget);
  if (target == nullptr || !target->onClick || !CanClick(widget)) return false;
  target->onClick();
  return true;
}

bool InClientArea(const QWidget* widget) {
  QRect seen = widget->rect();
  for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
    seen = seen.translated(w->pos()) & w->parentWidget()->rect();
  }
  return !seen.isEmpty();
}

bool InView(const QWidget* widget) {
  return widget->isVisibleTo(widget->window()) && widget->isEnabled() && InClientArea(widget);
}

namespace {
// A box modal to the whole program keeps the player from every other window; one modal to
// its owner, from that window only.
bool BlockedByBox(const QWidget* window) {
  for (const QWidget* box : QApplication::topLevelWidgets()) {
    if (box == window || !box->isVisible()) continue;
    if (box->windowModality() == Qt::ApplicationModal) return true;
    if (box->windowModality() == Qt::WindowModal && box->parentWidget() != nullptr &&
        box->parentWidget()->window() == window) {
      return true;
    }
  }
  return false;
}
}  // namespace

bool TakesInput(const QWidget* widget) {
  const QWidget* window = widget->window();
  const auto* form = dynamic_cast<const FormWidget*>(window);
  return window->isVisible() && (form == nullptr || form->InputEnabled()) && !BlockedByBox(window);
}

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
    keysInUse = false;
    if (form != nullptr) form->setAttribute(Qt::WA_KeyboardFocusChange, false);
  }
  if (form == nullptr) return false;  // a box: its keys are its own
  if (!form->InputEnabled()) return true;
  if (event->type() == QEvent::KeyPress) keysInUse = true;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    return WindowKey(form, static_cast<QKeyEvent*>(event));
  }
  return false;
}

}  // namespace toolkit

using toolkit::FormWidget;

// ---- TForm ------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner, const Design& design)
    : TControl(AOwner),
      OnClick(design.OnClick),
      OnCreate(design.OnCreate),
      OnClose(design.OnClose) {
  auto* form = new FormWidget();
  form->setWindowTitle(toolkit::ToQString(design.Caption));
  form->onClick = [this] {
    if (OnClick) toolkit::RunHandler([this] { OnClick(this, this); });
  };
  form->onClose = [this] { toolkit::RunHandler([this] { Close(); }); };
  Attach(form, nullptr, 0, 0, design.ClientWidth, design.ClientHeight, false, true);
  form->setFixedSize(form->size());
}

// The controls go first: their widgets are children of the form's.
TForm::~TForm() { DestroyComponents(); }

// The tab order: the designed tab stops first, by their TabOrder where they have one, then
// in the order they were made; the labels that react to clicks after them, likewise.
void TForm::Loaded() {
  // Qt leaves out of the chain what takes no focus at all.
  std::vector<TControl*> stops;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    if (control != nullptr && WidgetOf(control)->focusPolicy() != Qt::NoFocus) {
      stops.push_back(control);
    }
  }
  std::stable_sort(stops.begin(), stops.end(), [](TControl* a, TControl* b) {
    const auto place = [](TControl* c) {
      const bool label = dynamic_cast<TLabel*>(c) != nullptr;
      return std::pair(label, c->TabOrder() < 0 ? INT_MAX : c->TabOrder());
    };
    return place(a) < place(b);
  });
  // Chained from the window itself: Qt 6.4 does not move a widget after the last one in the
  // chain, and takes no window that refuses the focus as the first of a pair.
  QWidget* previous = WidgetOf(this);
  previous->setFocusPolicy(Qt::TabFocus);
  for (TControl* stop : stops) {
    QWidget::setTabOrder(previous, WidgetOf(stop));
    previous = WidgetOf(stop);
  }
  WidgetOf(this)->setFocusPolicy(Qt::NoFocus);
  if (OnCreate) toolkit::RunHandler([this] { OnCreate(this, this); });
}

static FormWidget* FormWidgetOf(const TForm* form) {
  return static_cast<FormWidget*>(WidgetOf(form));
}

int TForm::GetWidth() const {
  const QMargins frame = toolkit::FrameOf(WidgetOf(this));
  return ClientWidth + frame.left() + frame.right();
}

void TForm::SetWidth(const int& value) {
  const QMargins frame = toolkit::FrameOf(WidgetOf(this));
  ClientWidth = value - frame.left() - frame.right();
}

int TForm::GetHeight() const {
  const QMargins frame = toolkit::FrameOf(WidgetOf(this));
  return ClientHeight + frame.top() + frame.bottom();
}

void TForm::SetHeight(const int& value) {
  const QMargins frame = toolkit::FrameOf(WidgetOf(this));
  ClientHeight = value - frame.top() - frame.bottom();
}

// The size the window is fixed at. On a dense screen the window manager may cut the real one
// by part of a window pixel: Qt asks it for sizes in steps of one window pixel, at 150 % two
// screen pixels, and an odd number of screen pixels comes out one short. The rules go on from
// the size they set.
int TForm::GetClientWidth() const { return FormWidgetOf(this)->minimumWidth(); }
int TForm::GetClientHeight() const { return FormWidgetOf(this)->minimumHeight(); }

// A fixed-size window is resized by fixing its size again; its top-left corner stays.
void TForm::SetClientWidth(const int& value) {
  FormWidgetOf(this)->setFixedWidth(std::max(0, value));
}

void TForm::SetClientHeight(const int& value) {
  FormWidgetOf(this)->setFixedHeight(std::max(0, value));
}

String TForm::GetCaption() const { return toolkit::FromQString(FormWidgetOf(this)->windowTitle()); }

void TForm::SetCaption(const String& value) {
  FormWidgetOf(this)->setWindowTitle(toolkit::ToQString(value));
}

bool TForm::GetVisible() const { return FormWidgetOf(this)->isVisible(); }

void TForm::SetVisible(const bool& value) {
  if (value) {
    Show();
  } else {
    Hide();
  }
}

bool TForm::GetEnabled() const { return FormWidgetOf(this)->InputEnabled(); }
void TForm::SetEnabled(const bool& value) { FormWidgetOf(this)->SetInputEnabled(value); }

void TForm::Show() {
  FormWidget* form = FormWidgetOf(this);
  if (!shownBefore_) {
    // Centred on the primary screen by its outer size, the first time only.
    shownBefore_ = true;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    form->move(screen.left() + std::max(0, (screen.width() - Width) / 2),
               screen.top() + std::max(0, (screen.height() - Height) / 2));
  }
  form->show();
  form->raise();
  form->activateWindow();
}

void TForm::Hide() { FormWidgetOf(this)->hide(); }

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

// ---- TApplication -----------------------------------------------------------------------

struct TApplication::QtState {
  int argc = 1;
  char name[8] = "zulmara";
  char* argv[2] = {name, nullptr};
  // The game takes no command line; Qt gets none either. A process that runs many programs
  // (the tests) keeps one QApplication for all of them: starting Qt is most of a start.
  std::unique_ptr<QApplication> app;
  QTranslator translator;
  toolkit::InputGate gate;
  int font = -1;
  std::unique_ptr<QObject> otherIconSizes;
};

TApplication::TApplication() : TComponent(nullptr) {
  assert(Application == nullptr);
  toolkit::detail::ResetUnitVars();
  toolkit::keysInUse = false;
  Application = this;
  qt_ = std::make_unique<QtState>();
  if (QCoreApplication::instance() == nullptr) {
    qt_->app = toolkit::StartQt(qt_->argc, qt_->argv);
  } else {
    QApplication::setWindowIcon(QIcon());  // nothing of an earlier program's
  }
  QApplication::setQuitOnLastWindowClosed(false);
  qt_->font = toolkit::LoadWindowFont();
  // The boxes' own words (Yes, No) follow the desktop's language.
  if (qt_->translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qt_->translator);
  }
  qApp->installEventFilter(&qt_->gate);
  toolkit::InstallAccessibility();
}

TApplication::~TApplication() {
  DestroyComponents();
  for (const auto& reset : references_) reset();
  toolkit::UnloadWindowFont(qt_->font);
  qt_.reset();
  Application = nullptr;
}

namespace {

// One size of the icon. Read as PNG and nothing else: guessing the format would load every
// image plugin first, which is a good part of the program's start-up.
QImage ReadIcon(TPictureBytes::Bytes file) {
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
  OtherIconSizes(QIcon icon, std::span<const TPictureBytes::Bytes> files)
      : icon_(std::move(icon)), files_(files) {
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
    for (const TPictureBytes::Bytes& file : files_) {
      const QImage picture = ReadIcon(file);
      if (!picture.isNull()) icon_.addPixmap(QPixmap::fromImage(picture));
    }
    QApplication::setWindowIcon(icon_);
  }

  QIcon icon_;
  std::span<const TPictureBytes::Bytes> files_;
};

}  // namespace

void TApplication::SetIcon(const TPictureBytes& value) {
  const std::span<const TPictureBytes::Bytes> sizes = value.Sizes();
  const QImage picture = ReadIcon(sizes.front());
  if (picture.isNull()) throw Exception("The application icon is not a picture");
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(picture));
  icon_ = value;
  // Windows without an icon of their own show it.
  QApplication::setWindowIcon(icon);
  qt_->otherIconSizes.reset();
  if (sizes.size() > 1) {
    qt_->otherIconSizes = std::make_unique<OtherIconSizes>(icon, sizes.subspan(1));
  }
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
  QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::exception& E) {
  String message = E.what();
  if (!message.empty() && message.back() != '.') message += '.';
  MessageBoxA(nullptr, message.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}
