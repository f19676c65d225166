#pragma once
// Inside the toolkit: the Qt widgets that draw the forms and controls, and the rules they
// share for text, clicks and disabled windows.
#include <QFont>
#include <QFontMetrics>
#include <QMargins>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "Controls.h"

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

// A visible, enabled control takes every press on it, whether or not it reacts to clicks;
// a disabled one lets the press through to what lies beneath, as a hidden one does.
template <class Base>
class ControlWidget : public Base {
 public:
  template <class... Args>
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

// The frame around a window's client area: the window system's, or where it reports none,
// the frame of a tool window (3 px, with a 22 px title bar).
QMargins FrameOf(const QWidget* window);

// ---- Widgets ----------------------------------------------------------------------------
class LabelWidget : public ControlWidget<QWidget> {
 public:
  explicit LabelWidget(QWidget* parent);
  QString text;
  TColor color = clWindowText;
  bool underline = false;
  bool wordWrap = false;
  std::function<void()> onClick;
  QFont Font() const;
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

// The client area of a form. Input to a disabled form, its close box included, is eaten
// by the application's input gate while its controls keep their look.
class FormWidget : public QWidget {
 public:
  FormWidget();
  bool inputEnabled = true;
  std::function<void()> onClick;
  std::function<void()> onClose;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  ClickTracker tracker_;
};

// Eats mouse and keyboard input meant for a disabled form.
class InputGate : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace toolkit
