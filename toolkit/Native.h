#pragma once
// The seam between the toolkit's rules and the window system that draws them. The rules
// (Forms.cpp, Controls.cpp, Dialogs.cpp) hold every window's and control's state and decide
// what input does; a platform (toolkit/qt/, toolkit/win32/) makes the native windows and
// controls, mirrors that state, measures text and reports input as plain facts. Positions
// and sizes are the window's own pixels; the platform scales them to the screen's density.
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Core.h"
#include "Geometry.h"

class TApplication;
class TControl;
class TForm;
class TJPEGImage;
enum TColor : std::uint32_t;

namespace toolkit {

// The window font's measures: the line pitch and the advance of one line of text.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int LinePitch() const = 0;
  virtual int Advance(const String& line) const = 0;
};

// What a window reports to the rules, in its client coordinates.
class WindowInput {
 public:
  virtual ~WindowInput() = default;
  // The left button; the second press of a double click comes as DoubleClick.
  virtual void Press(int x, int y) = 0;
  virtual void Release(int x, int y) = 0;
  virtual void DoubleClick(int x, int y) = 0;
  // Whether the pointer there shows the hand of a link.
  virtual bool HandAt(int x, int y) = 0;
  // A key (Keys.h) pressed or released while the window has the keyboard, wherever its focus
  // is, Tab included. True when the rules took it; otherwise the focused control handles it.
  virtual bool Key(int key, int modifiers, bool press, bool autoRepeat) = 0;
  // The window system moves the focus off a control that went out of reach: true when it
  // found one to move to.
  virtual bool MoveFocus(bool forward) = 0;
  virtual void CloseBox() = 0;
  // The window came to the front with the keyboard; its focus is wherever the platform put it.
  virtual void Activated() = 0;
};

class NativeControl {
 public:
  virtual ~NativeControl() = default;
  virtual void SetBounds(const Rect& bounds) = 0;  // in the parent's client coordinates
  virtual void SetVisible(bool visible) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void Focus(bool byKeys) = 0;
  virtual void Repaint() = 0;
  // Tells assistive tools that its name or state changed.
  virtual void NameChanged() {}
  virtual void StateChanged() {}
};

// A text the window draws itself, line by line, 'LinePitch' apart.
class NativeLabel : public NativeControl {
 public:
  virtual void SetLines(std::vector<String> lines) = 0;
  virtual void SetLook(TColor color, bool underline) = 0;
  virtual void SetTabStop(bool tabStop) = 0;
};

class NativeText : public NativeControl {  // a button's, a group box's or a memo's
 public:
  virtual void SetText(const String& text) = 0;
  virtual String Text() const = 0;
};

class NativeProgressBar : public NativeControl {
 public:
  virtual void SetRange(int min, int max, int position) = 0;
};

// The picture for a density: of its sizes, the one for `ratio` screen pixels to a pixel,
// decoded; the platform scales it to the screen pixels the control takes.
using PictureSource = std::function<const TJPEGImage&(double ratio)>;
// The screen pixels a picture of `pixels` covers at `ratio` screen pixels to a pixel.
int ScreenPixels(int pixels, double ratio);

class NativeImage : public NativeControl {
 public:
  virtual void SetPicture(PictureSource source) = 0;
  virtual double PixelRatio() const = 0;
};

class NativeWindow : public NativeControl {
 public:
  virtual void SetCaption(const String& caption) = 0;
  virtual void SetClientSize(int width, int height) = 0;  // the top-left corner stays
  virtual Margins Frame() const = 0;                      // around the client area
  virtual Rect Screen() const = 0;                        // the primary screen
  virtual void Move(int left, int top) = 0;               // the outer top-left corner
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual void Show() = 0;  // to the front, with the keyboard
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual void SetInputEnabled(bool enabled) = 0;
  virtual void SetTabOrder(const std::vector<NativeControl*>& stops) = 0;
  virtual NativeControl* Focused() const = 0;  // nullptr: nothing
  virtual void ClearFocus() = 0;
  // Draws the focus where it is (a label's rectangle, a button's own): on once the player
  // moves it with the keys.
  virtual void ShowFocus(bool shown) = 0;
};

// A message box as the platform shows it.
struct BoxRequest {
  String caption, text;
  unsigned type = 0;       // MB_ buttons and icon, as MessageBoxA takes them
  bool classic = false;    // ShowMessage's own box: the text wrapped at half the screen's width
  TForm* owner = nullptr;  // modal to this window only; nullptr: to the whole program
  NativeWindow* ownerWindow = nullptr;  // the owner's
};

// The Close of the program's own taskbar button: it closes the main window, shown or not.
void CloseMainWindow();

class ModalWindow;

// Makes the native windows and controls. A control's parent is its form's window or a group
// box's native; each native reports to the control it draws.
class Natives {
 public:
  virtual ~Natives() = default;
  // Sets up the window system for a program; the application lives until the program ends.
  virtual void Start(TApplication& application) = 0;
  virtual void Stop() = 0;
  virtual void Quit() = 0;  // the event loop ends once the running handler returns
  // The program's own taskbar button, where the platform has one: its title, and its Close,
  // which closes the main window.
  virtual void SetTitle(const String&) {}
  // The icon of every window, PNG files at one size or several, the first at once; false
  // when the first is no picture.
  virtual bool SetIcon(std::span<const std::span<const unsigned char>> sizes) = 0;
  virtual const TextMeasurer& Measurer() const = 0;

  virtual std::unique_ptr<NativeWindow> NewWindow(TForm& form, WindowInput& input,
                                                  const String& caption) = 0;
  virtual std::unique_ptr<NativeLabel> NewLabel(TControl& label, NativeControl& parent) = 0;
  virtual std::unique_ptr<NativeText> NewButton(TControl& button, NativeControl& parent,
                                                std::function<void()> clicked) = 0;
  virtual std::unique_ptr<NativeText> NewGroupBox(TControl& box, NativeControl& parent) = 0;
  virtual std::unique_ptr<NativeText> NewMemo(TControl& memo, NativeControl& parent, bool readOnly,
                                              bool verticalScrollBar) = 0;
  virtual std::unique_ptr<NativeProgressBar> NewProgressBar(TControl& bar,
                                                            NativeControl& parent) = 0;
  virtual std::unique_ptr<NativeImage> NewImage(TControl& image, NativeControl& parent) = 0;
  virtual std::unique_ptr<ModalWindow> NewBox(const BoxRequest& request) = 0;
};

// The platform's natives: Qt's on Linux, the Windows API's on Windows.
Natives& CurrentNatives();

}  // namespace toolkit
