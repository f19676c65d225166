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
class TForm : public TControl {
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

 protected:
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
  void Loaded();  // after the controls exist: tab order, then OnCreate
  bool shownBefore_ = false;
};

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
  void SetTitle(const String& value) { title_ = value; }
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
  struct QtState;
  std::unique_ptr<QtState> qt_;
  String title_;
  TPictureBytes icon_;
  bool terminated_ = false;
  TForm* mainForm_ = nullptr;
  std::vector<std::function<void()>> references_;
};

extern TApplication* Application;
