#pragma once
// Inside the toolkit: the Qt widgets that draw the forms and controls, and the rules they
// share for text, clicks and disabled windows.
#include <QAbstractButton>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMargins>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "Controls.h"
#include "Platform.h"

namespace toolkit {

// ---- Text -------------------------------------------------------------------------------
// The window font stands in for the design's 8-point "MS Sans Serif" (13 px a line):
// Liberation Sans at 11 px, embedded in the program, laid out at a 13 px line pitch.
constexpr int DesignLinePitch = 13;
int LoadWindowFont();  // at program load; returns the font's id
void UnloadWindowFont(int id);
const QFont& WindowFont();
int LinePitch();
// Design pixels to screen pixels: the ratio of the font's line pitch to the design's.
int Scaled(int designPixels);
// Breaks the text into lines no wider than `width` at spaces and line breaks, as the
// system's text drawing does; a word wider than the line stands alone and is cut off.
QStringList WrapLines(const QString& text, const QFontMetrics& metrics, int width);
QColor ToQColor(TColor color, const QWidget* widget);
QString ToQString(const String& text);
String FromQString(const QString& text);

// ---- Clicks -----------------------------------------------------------------------------
// A click is a left press and release on the same widget, released inside it. The second
// press of a double click arrives as a double click, which makes no click of its own.
class ClickTracker {
 public:
  // True when this event completes a click.
  bool Feed(const QMouseEvent* event, const QWidget* widget);

 private:
  bool pressed_ = false;
};

// What a window or control does when it is clicked: set where it reacts to clicks.
class ClickTarget {
 public:
  virtual ~ClickTarget() = default;
  std::function<void()> onClick;
};

// The one way a click reaches the game, whether it comes from the mouse, a key or an
// assistive tool: the window must take input, and a control be shown, enabled and in view.
// False when the click reached nothing.
bool Click(QWidget* widget);
bool CanClick(const QWidget* widget);

// Whether the window takes the player's input now: it is enabled and no modal box keeps it
// from the player.
bool TakesInput(const QWidget* widget);

// Whether the player can reach the control: shown, enabled, and with some of it inside its
// window's client area as it stands (a window that grows uncovers what lies beyond its edges).
bool InView(const QWidget* widget);
bool InClientArea(const QWidget* widget);  // some of it, whether shown or not

// The toolkit's keys (Keys.h) and modifier flags in Qt's words, and back.
int QtKeyOf(int key);
int KeyOfQt(int qtKey);
Qt::KeyboardModifiers QtModifiersOf(int modifiers);
int ModifiersOfQt(Qt::KeyboardModifiers modifiers);

// What Enter and Space do in a window, as the mouse would: one press, one click, plain keys
// only. True when the key is the rule's (it goes no further).
bool WindowKey(QWidget* window, const QKeyEvent* event);

// A visible, enabled control takes every press on it, whether or not it reacts to clicks;
// a disabled one lets the press through to what lies beneath, as a hidden one does.
template <class Base>
class ControlWidget : public Base {
 public:
  template <class... Args>
  requires std::is_constructible_v<Base, Args&&...>
  explicit ControlWidget(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->setAttribute(Qt::WA_NoMousePropagation);
  }

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) {
      this->setAttribute(Qt::WA_TransparentForMouseEvents, !this->isEnabled());
    }
    Base::changeEvent(event);
  }
};

// Whether the window draws where its focus is: only once the player moves it with the keys.
bool ShowsFocus(const QWidget* widget);

// The frame around a window's client area: the window system's, or where it reports none,
// the frame of a tool window (3 px, with a 22 px title bar).
QMargins FrameOf(const QWidget* window);

// ---- Widgets ----------------------------------------------------------------------------
// A label that reacts to clicks is a tab stop.
class LabelWidget : public ControlWidget<QWidget>, public ClickTarget {
 public:
  explicit LabelWidget(QWidget* parent);
  QString text;
  TColor color = clWindowText;
  bool underline = false;
  bool wordWrap = false;
  QFont Font() const;
  void SetText(const QString& value);  // tells assistive tools
  void SetClickable(std::function<void()> handler);
  bool Clickable() const { return bool(onClick); }
  // The text broken into the lines it is drawn in; kept until the text or the width changes.
  const QStringList& Lines();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  ClickTracker tracker_;
  QString linesText_;
  int linesWidth_ = -1;
  QStringList lines_;
};

// A button of its own class, so that assistive tools get the toolkit's account of it
// rather than Qt's (which would let them press it in a disabled window).
class ButtonWidget : public ControlWidget<QPushButton>, public ClickTarget {
  Q_OBJECT

 public:
  explicit ButtonWidget(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Likewise a group box: assistive tools learn when it lies beyond the window's edges.
class GroupBoxWidget : public ControlWidget<QGroupBox> {
  Q_OBJECT

 public:
  using ControlWidget::ControlWidget;
};

// The client area of a form. Input to a disabled form, its close box included, is eaten
// by the application's input gate while its controls keep their look. Tab and Shift+Tab
// stop only where the player can see.
class FormWidget : public QWidget, public ClickTarget {
 public:
  FormWidget();
  bool InputEnabled() const { return inputEnabled_; }
  void SetInputEnabled(bool value);  // tells assistive tools
  std::function<void()> onClose;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  ClickTracker tracker_;
  bool inputEnabled_ = true;
};

// The control a widget draws, or nullptr.
TControl* ControlOf(const QObject* widget);
namespace detail {
void SetControlOf(QWidget* widget, TControl* control);
}

// A Qt dialog as the platform runs a modal window.
class ModalDialog : public ModalWindow {
 public:
  explicit ModalDialog(QDialog& dialog) : dialog_(dialog) {}
  void Show() override { dialog_.show(); }
  void Hide() override { dialog_.hide(); }
  bool IsOpen() const override { return dialog_.isVisible(); }
  int Result() const override { return dialog_.result(); }
  int Exec() override { return dialog_.exec(); }

 private:
  QDialog& dialog_;
};

// Gives the toolkit's own controls and windows their names, roles, states and actions for
// assistive tools (screen readers); once per process.
void InstallAccessibility();
// Tells assistive tools that the object's name, or the window's state, changed.
void TellNameChanged(QWidget* widget);
void TellStateChanged(QWidget* widget);

// Whether the player's last press in a window of the program was a key rather than a mouse
// button; keys that answer a box do not count.
extern bool keysInUse;

// Eats mouse and keyboard input meant for a disabled form, keeps keysInUse, and hands Enter
// and Space in a form to WindowKey.
class InputGate : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace toolkit
