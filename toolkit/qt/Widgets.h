#pragma once
// The toolkit drawn with Qt 6 Widgets: each native window or control is a widget that mirrors
// what the rules hold and reports the player's input to them.
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <functional>

#include "toolkit/Controls.h"
#include "toolkit/Forms.h"
#include "toolkit/Native.h"
#include "toolkit/Platform.h"

// The Qt widget that draws a control or form; for the Qt side and its tests only.
QWidget* WidgetOf(const TControl* control);

namespace toolkit {

// ---- Text -------------------------------------------------------------------------------
// The window font stands in for the design's 8-point "MS Sans Serif" (13 px a line):
// Liberation Sans at 11 px, embedded in the program, laid out at a 13 px line pitch.
int LoadWindowFont();  // at program load; returns the font's id
void UnloadWindowFont(int id);
const QFont& WindowFont();
int LinePitch();
QColor ToQColor(TColor color, const QWidget* widget);
QString ToQString(const String& text);
String FromQString(const QString& text);

class QtMeasurer : public TextMeasurer {
 public:
  int LinePitch() const override { return toolkit::LinePitch(); }
  int Advance(const String& line) const override;
};

// ---- Keys -------------------------------------------------------------------------------
// The toolkit's keys (Keys.h) and modifier flags in Qt's words, and back.
int QtKeyOf(int key);
int KeyOfQt(int qtKey);
Qt::KeyboardModifiers QtModifiersOf(int modifiers);
int ModifiersOfQt(Qt::KeyboardModifiers modifiers);

// The frame around a window's client area, as the rules count it in the outer size: the one
// the window system declares, else a tool window's (3 px, with a 22 px title bar), which is
// also the one a window draws itself (DrawnFrame).
QMargins FrameOf(const QWidget* window);

// The tool window's frame, drawn by the window itself around its client area where the window
// system leaves frames to programs: a 3 px border and a 19 px title bar with the caption (in
// colour while the window has the keyboard) and a close box. Dragging the title bar moves the
// window; the close box asks the window to close. The window's client area is inset by the
// frame's Margins; nothing of a child may cover the frame, so that the frame takes the
// presses on it.
class DrawnFrame : public QObject {
  Q_OBJECT

 public:
  static bool Wanted();  // on this window system
  static QMargins Margins();
  explicit DrawnFrame(QWidget* window);                // owned by the window
  static const DrawnFrame* Of(const QWidget* window);  // nullptr: the window system's frame
  bool OnFrame(QPointF at) const;                      // in window coordinates

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect CloseBox() const;
  QRect TitleBar() const;
  bool Mouse(QMouseEvent* event);
  void SetCloseDown(bool down);
  void Paint();

  QWidget* window_;
  bool closePressed_ = false;
  bool closeDown_ = false;
};

// Places a control in its parent: where the parent is a window that draws its frame, inside
// its client area, cut at the client area's edges.
void PlaceControl(QWidget* control, const Rect& bounds);

// The control a widget draws, or nullptr.
TControl* ControlOf(const QObject* widget);

// ---- Widgets ----------------------------------------------------------------------------
// A control the rules hold: its place, visibility and enabled state come from them. What the
// window draws itself lets the pointer through to the window, whose rules tell what lies at
// a point; a system control takes the presses on it while it is enabled.
enum class Pointer { ToWindow, Own };

template <class Base, class Native>
class ControlWidget : public Base, public Native {
 public:
  template <class... Args>
  ControlWidget(TControl& control, NativeControl& parent, Pointer pointer, Args&&... args)
      : Base(std::forward<Args>(args)...), pointer_(pointer) {
    this->setProperty("toolkitControl", QVariant::fromValue(static_cast<void*>(&control)));
    this->setParent(dynamic_cast<QWidget*>(&parent));
    this->setAttribute(Qt::WA_TransparentForMouseEvents, pointer == Pointer::ToWindow);
    if (pointer == Pointer::Own) this->setAttribute(Qt::WA_NoMousePropagation);
  }
  void SetBounds(const Rect& b) override { PlaceControl(this, b); }
  void SetVisible(bool visible) override { this->setVisible(visible); }
  void SetEnabled(bool enabled) override {
    this->setEnabled(enabled);
    if (pointer_ == Pointer::Own) this->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  }
  void Focus(bool byKeys) override {
    this->setFocus(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
  }
  void Repaint() override { this->update(); }

 private:
  Pointer pointer_;
};

class LabelWidget : public ControlWidget<QWidget, NativeLabel> {
 public:
  LabelWidget(TControl& control, NativeControl& parent)
      : ControlWidget(control, parent, Pointer::ToWindow) {}
  void SetLines(std::vector<String> lines) override;
  void SetLook(TColor color, bool underline) override;
  void SetTabStop(bool tabStop) override;
  void NameChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList lines_;
  TColor color_ = clWindowText;
  bool underline_ = false;
};

// A button of its own class, so that assistive tools get the toolkit's account of it
// rather than Qt's (which would let them press it in a disabled window).
class ButtonWidget : public ControlWidget<QPushButton, NativeText> {
  Q_OBJECT

 public:
  ButtonWidget(TControl& control, NativeControl& parent, std::function<void()> clicked);
  void SetText(const String& text) override { setText(ToQString(text)); }
  String Text() const override { return FromQString(text()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Likewise a group box: assistive tools learn when it lies beyond the window's edges.
class GroupBoxWidget : public ControlWidget<QGroupBox, NativeText> {
  Q_OBJECT

 public:
  GroupBoxWidget(TControl& control, NativeControl& parent);
  void SetText(const String& text) override { setTitle(ToQString(text)); }
  String Text() const override { return FromQString(title()); }
};

class MemoWidget : public ControlWidget<QTextEdit, NativeText> {
 public:
  MemoWidget(TControl& control, NativeControl& parent, bool readOnly, bool verticalScrollBar);
  void SetText(const String& text) override;
  String Text() const override { return FromQString(toPlainText()); }
};

class ProgressBarWidget : public ControlWidget<QProgressBar, NativeProgressBar> {
 public:
  ProgressBarWidget(TControl& control, NativeControl& parent);
  void SetRange(int min, int max, int position) override;
};

class ImageWidget : public ControlWidget<QWidget, NativeImage> {
 public:
  ImageWidget(TControl& control, NativeControl& parent)
      : ControlWidget(control, parent, Pointer::ToWindow) {}
  void SetPicture(PictureSource source) override;
  double PixelRatio() const override { return devicePixelRatioF(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PictureSource source_;
  QPixmap pixmap_;
  qreal ratio_ = 0;
};

// The client area of a form. Input to a disabled form, its close box included, is eaten
// by the application's input gate while its controls keep their look.
class FormWidget : public QWidget, public NativeWindow {
 public:
  FormWidget(TForm& form, WindowInput& input, const String& caption);
  bool InputEnabled() const { return inputEnabled_; }
  WindowInput& Input() const { return input_; }
  // The client area's top-left corner in the window, and the size the rules gave it.
  QPoint ClientOrigin() const;
  QSize ClientSize() const { return client_; }
  // Whether the frame the window draws itself takes a press there (window coordinates).
  bool OnDrawnFrame(QPointF at) const { return frame_ != nullptr && frame_->OnFrame(at); }

  void SetBounds(const Rect& b) override { SetClientSize(b.width, b.height); }
  void SetVisible(bool visible) override { visible ? Show() : Hide(); }
  void SetEnabled(bool) override {}
  void Focus(bool) override { activateWindow(); }
  void Repaint() override { update(); }
  void StateChanged() override;
  void SetCaption(const String& caption) override { setWindowTitle(ToQString(caption)); }
  void SetClientSize(int width, int height) override;
  Margins Frame() const override;
  Rect Screen() const override;
  void Move(int left, int top) override { move(left, top); }
  int Left() const override { return x(); }
  int Top() const override { return y(); }
  void Show() override;
  void Hide() override { hide(); }
  bool Visible() const override { return isVisible(); }
  void SetInputEnabled(bool enabled) override { inputEnabled_ = enabled; }
  void SetTabOrder(const std::vector<NativeControl*>& stops) override;
  NativeControl* Focused() const override;
  void ClearFocus() override;
  void ShowFocus(bool shown) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPoint ClientPoint(const QMouseEvent* event) const;

  WindowInput& input_;
  bool inputEnabled_ = true;
  DrawnFrame* frame_ = nullptr;  // where the window draws its own
  QSize client_;
};

// Whether the control draws its focus: it has it, and the player moved it with the keys.
bool ShowsFocus(const QWidget* widget);

// Gives the toolkit's own controls and windows their names, roles, states and actions for
// assistive tools (screen readers); once per process.
void InstallAccessibility();
// Tells assistive tools that the object's name, or the window's state, changed.
void TellNameChanged(QWidget* widget);
void TellStateChanged(QWidget* widget);

// The text of a message box, as the classic box draws it: wrapped lines, no frame.
class BoxTextWidget : public QWidget {
 public:
  BoxTextWidget(QWidget* parent, QString text, QStringList lines);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QStringList lines_;
};

// Eats mouse and keyboard input meant for a disabled form, and hands the keys in a form to
// the rules first.
class InputGate : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace toolkit
