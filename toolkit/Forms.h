#pragma once
// Windows and the application object.
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Controls.h"

class TForm;
using HWND = TForm*;  // a window's handle is the window

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<TObject*, TCloseAction&>;

// A fixed-size tool window with a caption and a close box, in the button-face colour.
// Width and Height are its outer size, frame and title bar included; setting them keeps
// the top-left corner. It is centred on the primary screen the first time it is shown.
// Its input comes from its native window as plain facts, which the rules here judge: who
// takes a click, the keys, the tab order and the focus.
class TForm : public TControl, private toolkit::WindowInput {
 public:
  struct Design {
    String Caption{};
    int ClientWidth = 0, ClientHeight = 0;
    TNotifyEvent OnClick{};
    TNotifyEvent OnCreate{};
    TCloseEvent OnClose{};
  };
  TForm(TComponent* AOwner, const Design& design);
  ~TForm() override;

  void Show();   // make visible, bring to the front and activate
  void Hide();   // make invisible; nothing else changes
  void Close();  // OnClose, then hide; closing the main form ends the program

  // Whether the window takes the player's input now: shown, enabled, and no modal box keeps
  // it from the player.
  bool TakesInput() const;
  // The control that has the keyboard, or nullptr.
  TControl* Focused() const;
  // What a press at the point of the client area reaches: the topmost control shown and
  // enabled there (whether or not it reacts to clicks), or nullptr for the bare area.
  TControl* ControlAt(int x, int y) const;
  // A control was shown, hidden, enabled or disabled.
  void ControlChanged(TControl* control);
  // A control of the window has been placed: where the window's natives are made, its own is
  // made at once.
  void Placed(TControl* control);

 protected:
  int GetLeft() const override;
  void SetLeft(const int& value) override;
  int GetTop() const override;
  void SetTop(const int& value) override;
  int GetWidth() const override;
  void SetWidth(const int& value) override;
  int GetHeight() const override;
  void SetHeight(const int& value) override;
  bool GetVisible() const override;
  void SetVisible(const bool& value) override;
  bool GetEnabled() const override;
  void SetEnabled(const bool& value) override;

 private:
  String GetCaption() const;
  void SetCaption(const String& value);
  int GetClientWidth() const;
  void SetClientWidth(const int& value);
  int GetClientHeight() const;
  void SetClientHeight(const int& value);
  HWND GetHandle() const { return const_cast<TForm*>(this); }

 public:
  Property<&TForm::GetCaption, &TForm::SetCaption> Caption{this};
  Property<&TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidth{this};
  Property<&TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeight{this};
  Property<&TForm::GetHandle> Handle{this};
  TNotifyEvent OnClick;
  TNotifyEvent OnCreate;
  TCloseEvent OnClose;

 private:
  friend class TApplication;
  friend class TControl;
  void Loaded();  // after the controls exist: tab order, then OnCreate
  // The window's native, its controls' in the order they were made, and its tab order, all
  // as the rules hold them now; once.
  void MakeNatives();
  toolkit::NativeWindow& Window() const;      // made if it was not
  toolkit::NativeWindow* MadeWindow() const;  // nullptr: not made yet
  void SetNativeTabOrder();

  // What the window reports.
  void Press(int x, int y) override;
  void Release(int x, int y) override;
  void DoubleClick(int x, int y) override;
  bool HandAt(int x, int y) override;
  bool Key(int key, int modifiers, bool press, bool autoRepeat) override;
  bool MoveFocus(bool forward) override;
  bool Walk(bool forward, bool byKeys);
  void CloseBox() override;
  void Activated() override;

  // The tab stops in their order: the designed ones, then the labels that react to clicks.
  std::vector<TControl*> stops_;
  bool loaded_ = false;
  String caption_;
  bool shownBefore_ = false;
  bool inputEnabled_ = true;
  // A press waiting for its release to make a click: on this control, or on the window.
  TControl* pressed_ = nullptr;
  bool pressedWindow_ = false;
};

namespace toolkit {
// The one way a click reaches the game, whether from the mouse, a key or an assistive tool:
// the window must take input, and a control be shown, enabled and in view. False when the
// click reached nothing.
bool Click(TControl* control);
bool CanClick(const TControl* control);
// Whether the player can reach the control: shown, enabled, and with some of it inside its
// window's client area as it stands (a window that grows uncovers what lies beyond its edges).
bool InView(const TControl* control);
bool InClientArea(const TControl* control);  // some of it, whether shown or not
// Whether the player's last press in a window of the program was a key rather than a mouse
// button; keys that answer a box do not count. A mouse press anywhere tells it so.
bool KeysInUse();
void MousePressed();
// A modal box is open: modal to its owner, or without one, to the whole program.
void BoxOpened(const TForm* owner);
void BoxClosed(const TForm* owner);
}  // namespace toolkit

class TApplication : public TComponent {
 public:
  // The program loads: unit variables are zeroed and the window system is set up.
  TApplication();
  ~TApplication() override;

  // Creates a form owned by the application; the first form created is the main form.
  template <class F>
  void CreateForm(F** Reference) {
    F* form = new F(this);
    *Reference = form;
    references_.push_back([Reference] { *Reference = nullptr; });
    Adopt(form);
  }

  // Shows the main form and handles input until Terminate.
  void Run();
  // Asks the event loop to end; the calling handler runs on to its end first. Exit code 0.
  void Terminate();
  void ShowException(const std::exception& E);

 private:
  String GetTitle() const { return title_; }
  void SetTitle(const String& value);
  TPictureBytes GetIcon() const { return icon_; }
  void SetIcon(const TPictureBytes& value);
  bool GetTerminated() const { return terminated_; }
  TForm* GetMainForm() const { return mainForm_; }
  void Adopt(TForm* form);

 public:
  Property<&TApplication::GetTitle, &TApplication::SetTitle> Title{this};
  // The icon of the application and of every window and box it opens: picture bytes (PNG)
  // carried by the program, at one size or several; every window offers the window system
  // all of them, the first at once and the others from the first window's first paint on.
  // Bytes whose first size is no picture raise Exception and change nothing.
  Property<&TApplication::GetIcon, &TApplication::SetIcon> Icon{this};
  Property<&TApplication::GetTerminated> Terminated{this};
  Property<&TApplication::GetMainForm> MainForm{this};

 private:
  String title_;
  TPictureBytes icon_;
  bool terminated_ = false;
  TForm* mainForm_ = nullptr;
  std::vector<std::function<void()>> references_;
};

extern TApplication* Application;
