// The frame around a window's client area: the one the window system declares, or the tool
// window's that the window draws itself where the window system leaves frames to programs.
#include <xcb/xcb.h>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <optional>

#include "toolkit/qt/Widgets.h"

namespace toolkit {
namespace {

constexpr QMargins ToolWindowFrame{3, 22, 3, 3};

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The frame the X window manager says it has put around the window (_NET_FRAME_EXTENTS), in
// window pixels. Without it Qt measures the window it was reparented into, which may be far
// larger than what is drawn (a frame window with its shadow, as XWayland's weston has it).
std::optional<QMargins> DeclaredX11Frame(const QWindow* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  static const xcb_atom_t extents = [connection] {
    static const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
  }();
  if (extents == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, xcb_window_t(window->winId()), extents,
                                              XCB_ATOM_CARDINAL, 0, 4),
                             nullptr);
  std::optional<QMargins> frame;
  if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
      xcb_get_property_value_length(reply) == 16) {
    const auto* side = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // Left, right, top, bottom in screen pixels; rounded to window pixels as Qt rounds.
    const qreal ratio = window->devicePixelRatio();
    const auto pixels = [ratio](uint32_t value) { return qRound(qreal(value) / ratio); };
    frame = QMargins(pixels(side[0]), pixels(side[2]), pixels(side[1]), pixels(side[3]));
  }
  free(reply);
  return frame;
}

}  // namespace

// The rules count in a window's outer size the frame that is drawn around it: the one the
// window system declares, or the tool window's where it declares none, or where the window
// draws its own. A frame measured from the window system's own windows is no measure of what
// is drawn.
QMargins FrameOf(const QWidget* window) {
  if (DrawnFrame::Of(window) != nullptr) return ToolWindowFrame;
  const QWindow* handle = window->windowHandle();
  if (handle == nullptr) return ToolWindowFrame;
  if (OnX11()) return DeclaredX11Frame(handle).value_or(ToolWindowFrame);
  const QMargins margins = handle->frameMargins();
  return margins.isNull() ? ToolWindowFrame : margins;
}

// ---- The frame a window draws itself ------------------------------------------------------

namespace {
constexpr int Border = 3;
constexpr int TitleHeight = 19;
constexpr QSize CloseBoxSize{16, 14};
constexpr char FrameProperty[] = "toolkitDrawnFrame";
}  // namespace

// Wayland leaves the frame to the program unless the compositor offers to draw one; then it
// would draw its own boxes (minimise among them) and keep the size of its frame to itself.
bool DrawnFrame::Wanted() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QMargins DrawnFrame::Margins() { return ToolWindowFrame; }

DrawnFrame::DrawnFrame(QWidget* window) : QObject(window), window_(window) {
  // Of its type alone: Qt keeps a window with a close box's hint framed.
  window->setWindowFlags((window->windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
  window->setProperty(FrameProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  window->installEventFilter(this);
}

const DrawnFrame* DrawnFrame::Of(const QWidget* window) {
  return qobject_cast<const DrawnFrame*>(window->property(FrameProperty).value<QObject*>());
}

bool DrawnFrame::OnFrame(QPointF at) const {
  return !window_->rect().marginsRemoved(ToolWindowFrame).contains(at.toPoint());
}

QRect DrawnFrame::CloseBox() const {
  const int right = window_->width() - Border - 2;
  return {QPoint(right - CloseBoxSize.width(), Border + (TitleHeight - CloseBoxSize.height()) / 2),
          CloseBoxSize};
}

QRect DrawnFrame::TitleBar() const {
  return {Border, Border, window_->width() - 2 * Border, TitleHeight};
}

bool DrawnFrame::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      Paint();
      return false;  // the window paints its client area on
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowTitleChange:
      window_->update(TitleBar());
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      return Mouse(static_cast<QMouseEvent*>(event));
    default:
      return false;
  }
}

// The title bar moves the window; the close box, pressed and released over it, asks the
// window to close, as the window system's close box would.
bool DrawnFrame::Mouse(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->type() == QEvent::MouseMove) {
    if (closePressed_) SetCloseDown(CloseBox().contains(at.toPoint()));
    return closePressed_ || OnFrame(at);
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    if (!closePressed_ || event->button() != Qt::LeftButton) return OnFrame(at);
    closePressed_ = false;
    SetCloseDown(false);
    if (CloseBox().contains(at.toPoint())) window_->close();
    return true;
  }
  if (!OnFrame(at)) return false;
  if (event->button() != Qt::LeftButton) return true;
  if (event->type() == QEvent::MouseButtonPress) {
    if (CloseBox().contains(at.toPoint())) {
      closePressed_ = true;
      SetCloseDown(true);
    } else if (TitleBar().contains(at.toPoint()) && window_->windowHandle() != nullptr) {
      window_->windowHandle()->startSystemMove();
    }
  }
  return true;  // a double click on the title bar does nothing: the window keeps its size
}

void DrawnFrame::SetCloseDown(bool down) {
  if (closeDown_ == down) return;
  closeDown_ = down;
  window_->update(CloseBox());
}

namespace {
// A raised edge of two lines, light above and to the left, dark below and to the right; a
// pressed one the other way round.
void Edge(QPainter& painter, QRect r, const QPalette& palette, bool sunken) {
  const QColor outerLight =
      sunken ? palette.color(QPalette::Shadow) : palette.color(QPalette::Button);
  const QColor innerLight = sunken ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
  const QColor outerDark =
      sunken ? palette.color(QPalette::Light) : palette.color(QPalette::Shadow);
  const QColor innerDark = sunken ? palette.color(QPalette::Button) : palette.color(QPalette::Dark);
  for (const auto& [light, dark] :
       {std::pair(outerLight, outerDark), std::pair(innerLight, innerDark)}) {
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, light);
    painter.fillRect(r.left(), r.top(), 1, r.height() - 1, light);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, dark);
    painter.fillRect(r.right(), r.top(), 1, r.height(), dark);
    r.adjust(1, 1, -1, -1);
  }
}
}  // namespace

void DrawnFrame::Paint() {
  QPainter painter(window_);
  const QPalette& palette = window_->palette();
  const QRect all = window_->rect();
  painter.fillRect(QRect(all.left(), all.top(), all.width(), TitleHeight + Border),
                   palette.color(QPalette::Button));
  painter.fillRect(QRect(all.left(), all.bottom() - Border + 1, all.width(), Border),
                   palette.color(QPalette::Button));
  painter.fillRect(QRect(all.left(), all.top(), Border, all.height()),
                   palette.color(QPalette::Button));
  painter.fillRect(QRect(all.right() - Border + 1, all.top(), Border, all.height()),
                   palette.color(QPalette::Button));
  Edge(painter, all, palette, false);

  // The title bar: the window with the keyboard in colour, the others in grey.
  const QRect title = TitleBar();
  const bool active = window_->isActiveWindow();
  QLinearGradient shade(title.topLeft(), title.topRight());
  shade.setColorAt(0, active ? QColor(0x0a, 0x24, 0x6a) : QColor(0x80, 0x80, 0x80));
  shade.setColorAt(1, active ? QColor(0x3a, 0x6e, 0xa5) : QColor(0xb5, 0xb5, 0xb5));
  painter.fillRect(title, shade);
  QFont font = WindowFont();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(active ? QColor(Qt::white) : QColor(0xd4, 0xd0, 0xc8));
  const QRect caption(title.left() + 3, title.top(), CloseBox().left() - title.left() - 5,
                      title.height());
  painter.setClipRect(caption);
  painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, window_->windowTitle());
  painter.setClipping(false);

  // The close box: a small button with a cross, pressed while the pointer holds it.
  const QRect box = CloseBox();
  painter.fillRect(box, palette.color(QPalette::Button));
  Edge(painter, box, palette, closeDown_);
  const QPointF centre = QRectF(box).center() + (closeDown_ ? QPointF(1, 1) : QPointF(0, 0));
  QPen cross(palette.color(QPalette::ButtonText), 1.5);
  cross.setCapStyle(Qt::FlatCap);
  painter.setPen(cross);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawLine(centre + QPointF(-3.5, -3), centre + QPointF(3.5, 4));
  painter.drawLine(centre + QPointF(-3.5, 4), centre + QPointF(3.5, -3));
}

}  // namespace toolkit
