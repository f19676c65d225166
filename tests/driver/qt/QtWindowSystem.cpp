// The driver's window system on Qt's offscreen platform: input queued through Qt's window
// system interface, in the screen's own pixels, and the screen read from widgets and the
// backing store.
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "tests/driver/WindowSystem.h"
#include "toolkit/qt/Widgets.h"

namespace driver {
namespace {

using Delivery = QWindowSystemInterface::AsynchronousDelivery;

// Converts first, so that a pixel is one QRgb whatever format the source had. Rows then go packed
// into argb: in an image 3 pixels wide, row 2 starts at index 6. A null QImage has no rows and
// gives an image of 0 x 0.
Image ImageOf(const QImage& from) {
  const QImage argb = from.convertToFormat(QImage::Format_ARGB32);
  Image image(argb.width(), argb.height());
  // Asked of the source, because the converted copy has an alpha channel in either case.
  image.alpha = from.hasAlphaChannel();
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::copy(row, row + argb.width(), image.argb.begin() + std::ptrdiff_t(y) * argb.width());
  }
  return image;
}

// The way back from ImageOf. RGB32 makes Qt ignore the top byte of a pixel, so an image without
// alpha stays opaque when it is scaled or saved, whatever that byte holds.
QImage QImageOf(const Image& image) {
  QImage result(image.width, image.height,
                image.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.argb.begin() + std::ptrdiff_t(y) * image.width, image.width,
                reinterpret_cast<QRgb*>(result.scanLine(y)));
  }
  return result;
}

// A modal widget counts as a box when it carries the property "message", from which TopBox also
// takes the text. Another modal widget, or none, gives nullptr.
QWidget* TopBoxWidget() {
  QWidget* box = QApplication::activeModalWidget();
  return box != nullptr && box->property("message").isValid() ? box : nullptr;
}

// In the coordinates of the widget's window, as QueueMouse expects them. A button of 80 x 24 at
// (100, 60) gives (139, 71), as QRect's centre rounds down.
QPoint CentreOf(const QWidget* widget) {
  return widget->mapTo(widget->window(), widget->rect().center());
}

// The window system reports the pointer in the screen's own pixels, which on a dense screen
// are smaller than the window's.
void QueueMouse(QWindow* window, QPoint at, int presses, long long time) {
  // With a scale factor of 2, the client point (10, 20) becomes (20, 40). The global position is
  // mapped in the window's units first and scaled afterwards.
  const QPointF local = QHighDpi::toNativeLocalPosition(QPointF(at), window);
  const QPointF global = QHighDpi::toNativeGlobalPosition(QPointF(window->mapToGlobal(at)), window);
  // Two presses at time 1000 are stamped 1000 and 1002, their releases 1001 and 1003. Qt tells a
  // double click by the time between presses, so these count as one. The caller's next time must
  // lie beyond the last release for time to keep rising.
  for (int i = 0; i < presses; ++i) {
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, ulong(time + 2 * i), local, global,
                                                       Qt::LeftButton, Qt::LeftButton,
                                                       QEvent::MouseButtonPress);
    // The first button argument is what is still held after the event, hence NoButton here; the
    // second is the button that changed.
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, ulong(time + 2 * i + 1), local,
                                                       global, Qt::NoButton, Qt::LeftButton,
                                                       QEvent::MouseButtonRelease);
  }
}

// What the keyboard sends: the key, and the text it types; a held key, its repeats between.
void QueueKey(QWindow* window, int key, int modifiers, int repeats) {
  const Qt::KeyboardModifiers mods = toolkit::QtModifiersOf(modifiers);
  QString text;
  if (key == keys::Return || key == keys::Enter) {
    text = QStringLiteral("\r");
  } else if (key == keys::Escape) {
    text = QString(QChar(27));
  } else if (key == keys::Tab) {
    // Codes from Space up to 0xFFFF are taken as the character itself, which fits one QChar.
    // Higher codes leave the text empty, so such a key arrives without typing anything.
    text = QStringLiteral("\t");
  } else if (key >= keys::Space && key < 0x10000) {
    text = QString(QChar(key));
    // Letters have the codes of their capitals: 65 types "a" without Shift and "A" with it.
    // Characters without case stay as they are.
    if (!(mods & Qt::ShiftModifier)) text = text.toLower();
  }
  const int qtKey = toolkit::QtKeyOf(key);
  QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyPress, qtKey, mods, text);
  // The last argument marks the pair as auto-repeat. With 2 repeats the window gets six events,
  // three of them presses; the first press and the last release are unmarked, as from a real held
  // key.
  for (int i = 0; i < repeats; ++i) {
    for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
      QWindowSystemInterface::handleKeyEvent<Delivery>(window, type, qtKey, mods, text, true);
    }
  }
  QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyRelease, qtKey, mods, text);
}

// The window of a form, or of the box on top for nullptr.
QWindow* WindowOf(TForm* form) {
  // windowHandle() is null until the widget has a native window, so callers can get nullptr for a
  // form too.
  if (form != nullptr) return WidgetOf(form)->windowHandle();
  QWidget* box = TopBoxWidget();
  return box != nullptr ? box->windowHandle() : nullptr;
}

// Drops Qt's remarks about what the offscreen platform cannot do.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support"))) return;
  // An installed handler replaces Qt's own output, so what is not dropped has to be passed on
  // here.
  qt_message_output(type, context, message);
}

// Prepare sets the environment that the QApplication in Serve reads as it starts, so it has to
// come first. Apart from ResizeByWindowManager, the input methods just queue: what they cause can
// be seen after Flush. TopBox, AnswerBox and the calls with a nullptr form find the box through
// TopBoxWidget.
class QtWindowSystem : public WindowSystem {
 public:
  void Prepare() override {
    // A dense screen (QT_SCALE_FACTOR) has as many more pixels, so that it holds as much.
    const double density = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                               : 1.0;
    // The process id keeps suites that run at the same time from writing over one another's
    // screen.
    const std::string config = QDir::tempPath().toStdString() + "/zulmara-offscreen-" +
                               std::to_string(QCoreApplication::applicationPid()) + ".json";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Qt opens it. At a density of 1.5 the screen gets 1536 x 1152 pixels, which Qt's
    // scaling turns back into 1024 x 768. "dpr" stays 1 so that the density is not applied twice.
    std::ofstream(config) << R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
    "screens": [{"name": "screen", "x": 0, "y": 0, "width": )"
                          << std::lround(1024 * density) << R"(, "height": )"
                          << std::lround(768 * density) << R"(,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    // Qt reads this while QApplication is constructed; setting it later has no effect. The 1
    // replaces a platform chosen outside.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    const std::string runtime = QDir::tempPath().toStdString() + "/zulmara-runtime";
    QDir().mkpath(QString::fromStdString(runtime));
    // Qt warns about a runtime directory that others can enter, so its permissions are narrowed to
    // the owner.
    QFile::setPermissions(QString::fromStdString(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Installed before QApplication exists, so remarks made while it starts are filtered as well.
    qInstallMessageHandler(QuietOffscreen);
  }

  // One QApplication for all programs, which each program's TApplication takes up as its
  // own. A program's end (QCoreApplication::exit) leaves Qt's quit flag set for good, so
  // nothing may wait in a QEventLoop: the driver serves the loops itself.
  void Serve(const std::function<void()>& programs) override {
    // QApplication keeps references to argc and argv, so they are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "zulmara";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    programs();
  }

  void Flush() override {
    // Does not wait once nothing is left. The second call delivers events that handlers posted
    // during the first.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
  }

  void Press(TForm* form, int x, int y, int presses, long long time) override {
    QueueMouse(WindowOf(form), QPoint(x, y), presses, time);
  }

  void Key(TForm* form, int key, int modifiers, int repeats) override {
    // Without a window, such as nullptr while no box is up, the key is dropped.
    if (QWindow* window = WindowOf(form)) QueueKey(window, key, modifiers, repeats);
  }

  void CloseBox(TForm* form) override {
    // A request, as from a window manager: the widget's close handling may still refuse it.
    if (QWindow* window = WindowOf(form))
      QWindowSystemInterface::handleCloseEvent<Delivery>(window);
  }

  void Activate(TForm* form) override {
    // A null window tells Qt that none of its windows is active. WindowOf must not be asked for
    // nullptr here, as it would answer with the box on top.
    QWindowSystemInterface::handleWindowActivated<Delivery>(
        form != nullptr ? WindowOf(form) : nullptr, Qt::ActiveWindowFocusReason);
  }

  void ResizeByWindowManager(TForm* form, int wider, int taller) override {
    QWindow* window = WindowOf(form);
    // The platform window's geometry is in the screen's own pixels, and so are wider and taller: a
    // window 300 wide made 40 wider becomes 340, its top left corner staying in place.
    QRect real = window->handle()->geometry();
    real.setSize(real.size() + QSize(wider, taller));
    // Delivered before the call returns, unlike the other input.
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        window, real);
  }

  bool Shown(TForm* form) override { return WidgetOf(form)->isVisible(); }

  Rect Bounds(TControl* control) override {
    const QWidget* widget = WidgetOf(control);
    // Relative to the window, not the screen, so a window itself starts at (0, 0). A control at
    // (5, 8) in a panel at (10, 20) gives (15, 28).
    const QPoint at = widget->isWindow() ? QPoint() : widget->mapTo(widget->window(), QPoint());
    return {at.x(), at.y(), widget->width(), widget->height()};
  }

  bool Usable(TControl* control) override { return control->Usable(); }

  TControl* Parent(TControl* control) override { return control->Parent(); }

  // Who takes a press is the toolkit's rule, not Qt's.
  TControl* ControlAt(TForm* form, int x, int y) override { return form->ControlAt(x, y); }

  TControl* Focused(TForm* form) override {
    // The window remembers this widget even while it is not active, so a form behind another still
    // has an answer.
    const QWidget* focus = WidgetOf(form)->focusWidget();
    return focus != nullptr ? toolkit::ControlOf(focus) : nullptr;
  }

  // grab() draws the widget afresh with its children, so whatever covers it on screen is left out.
  // The image is in device pixels: at density 2, a control 80 wide gives 160.
  Image Look(TControl* control) override { return ImageOf(WidgetOf(control)->grab().toImage()); }

  Image LookWithoutFocus(TControl* control) override {
    QWidget* widget = WidgetOf(control);
    // The picture has to be taken between the two focus changes. Afterwards the control has the
    // window's focus, whether or not it had it before.
    widget->clearFocus();
    const Image image = ImageOf(widget->grab().toImage());
    widget->setFocus(Qt::ActiveWindowFocusReason);
    return image;
  }

  // The pixels the window system holds for the window.
  Image Screen(TForm* form) override {
    // Holds what was last painted, so repaints still waiting need a Flush first. The form must
    // have been shown, or there is no backing store to read. RGB32 makes the image report no
    // alpha.
    return ImageOf(
        WidgetOf(form)->backingStore()->handle()->toImage().convertToFormat(QImage::Format_RGB32));
  }

  double Density(TForm* form) override { return WidgetOf(form)->devicePixelRatioF(); }

  std::vector<Size> WindowIconSizes(TForm* form) override {
    std::vector<Size> sizes;
    for (const QSize& size : IconOf(form).availableSizes()) {
      sizes.push_back({size.width(), size.height()});
    }
    return sizes;
  }

  Image WindowIcon(TForm* form, int size) override {
    const QIcon icon = IconOf(form);
    // The pixmap can be smaller than asked when the icon has no picture that large, so its size
    // should be checked. No icon gives an empty image.
    return icon.isNull() ? Image() : ImageOf(icon.pixmap(size, size).toImage());
  }

  std::optional<Box> TopBox() override {
    QWidget* widget = TopBoxWidget();
    if (widget == nullptr) return std::nullopt;
    Box box;
    box.caption = widget->windowTitle().toStdString();
    box.text = widget->property("message").toString().toStdString();
    for (const QPushButton* button : widget->findChildren<QPushButton*>()) {
      box.buttons.push_back(button->text().toStdString());
    }
    // A box of another widget class, or a message box without one of these icons, leaves the icon
    // at its default.
    if (const auto* message = qobject_cast<QMessageBox*>(widget)) {
      switch (message->icon()) {
        case QMessageBox::Question:
          box.icon = "question";
          break;
        case QMessageBox::Critical:
          box.icon = "critical";
          break;
        case QMessageBox::Warning:
          box.icon = "warning";
          break;
        case QMessageBox::Information:
          box.icon = "information";
          break;
        default:
          break;
      }
    }
    // A window-modal box blocks the form it belongs to, which is its parent widget; the form is
    // found by comparing widgets. For a box modal to the whole application, owner keeps its
    // default.
    if (widget->windowModality() == Qt::WindowModal) {
      for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(Application->Components(i));
        if (form != nullptr && WidgetOf(form) == widget->parentWidget()) box.owner = form;
      }
    }
    return box;
  }

  bool AnswerBox(int result, long long time) override {
    QWidget* box = TopBoxWidget();
    QAbstractButton* button = nullptr;
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
      // Any result other than these three asks for Cancel. button() gives nullptr when the box
      // lacks that button, and the answer is then false.
      const auto standard = result == IDYES  ? QMessageBox::Yes
                            : result == IDNO ? QMessageBox::No
                            : result == IDOK ? QMessageBox::Ok
                                             : QMessageBox::Cancel;
      button = message->button(standard);
    } else if (result == IDOK) {
      // A box that is no QMessageBox can be answered with IDOK alone, through the first push
      // button found in it.
      button = box->findChild<QPushButton*>();
    }
    if (button == nullptr) return false;
    // A queued click takes the same path as a user's, so the box is still up on return and closes
    // during Flush.
    QueueMouse(box->windowHandle(), CentreOf(button), 1, time);
    return true;
  }

 private:
  static QIcon IconOf(TForm* form) {
    return form != nullptr ? WidgetOf(form)->windowIcon() : QApplication::windowIcon();
  }
};

}  // namespace

WindowSystem& TheWindowSystem() {
  static QtWindowSystem qt;
  return qt;
}

// Reads PNG alone: naming the format keeps Qt from trying others. Bytes that do not decode give an
// empty image.
Image DecodePng(std::span<const unsigned char> bytes) {
  const QImage image = QImage::fromData(bytes.data(), int(bytes.size()), "PNG");
  return image.isNull() ? Image() : ImageOf(image);
}

std::vector<unsigned char> EncodePng(const Image& image) {
  QByteArray png;
  // QBuffer writes straight into png, so the bytes are there to return without closing it first.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageOf(image).save(&buffer, "PNG");
  return {png.begin(), png.end()};
}

// Gives exactly the size asked, even if that distorts: 40 x 20 scaled to 30 x 30 is stretched in
// height. Smooth blends neighbouring pixels; otherwise pixels are picked unblended, so no new
// colours appear.
Image Scaled(const Image& image, int width, int height, Scaling scaling) {
  return ImageOf(QImageOf(image).scaled(
      width, height, Qt::IgnoreAspectRatio,
      scaling == Scaling::Smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
}

}  // namespace driver
