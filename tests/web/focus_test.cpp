// The page's focus and the rules' are one. Where the program hides or disables the control
// with the focus, the page tells that its focus has gone, and the rules have moved it on to
// the next control before that news is read: the news must not take the focus from there.
// The page's own: a desktop's window system tells of its focus as it moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/driver/Driver.h"
#include "toolkit/Toolkit.h"

using driver::Program;

namespace {

class TFocusForm : public TForm {
 public:
  explicit TFocusForm(TComponent* Owner)
      : TForm(Owner, {.Caption = "Фокус",
                      .ClientWidth = 200,
                      .ClientHeight = 80,
                      .OnClick = &TFocusForm::FormClick}) {}

  TButton* Button = new TButton(this, {.Left = 8,
                                       .Top = 8,
                                       .Width = 75,
                                       .Height = 25,
                                       .Caption = "Кнопка",
                                       .TabOrder = 0,
                                       .OnClick = &TFocusForm::ButtonClick});
  TLabel* First = new TLabel(
      this, {.Left = 8, .Top = 48, .Caption = "Первая", .OnClick = &TFocusForm::FirstClick});
  TLabel* Second = new TLabel(
      this, {.Left = 100, .Top = 48, .Caption = "Вторая", .OnClick = &TFocusForm::SecondClick});

  int formClicks = 0, buttonClicks = 0, firstClicks = 0, secondClicks = 0;
  std::function<void()> onButton = [] {}, onFirst = [] {};
  void FormClick(TObject*) { ++formClicks; }
  void ButtonClick(TObject*) {
    ++buttonClicks;
    onButton();
  }
  void FirstClick(TObject*) {
    ++firstClicks;
    onFirst();
  }
  void SecondClick(TObject*) { ++secondClicks; }
};

TFocusForm* Probe;

int RunFocusProgram() {
  TApplication App;
  Application->CreateForm(&Probe);
  Application->Run();
  return 0;
}

std::string Name(const TControl* control) {
  if (control == Probe->Button) return "Button";
  if (control == Probe->First) return "First";
  if (control == Probe->Second) return "Second";
  return control == nullptr ? "nothing" : "?";
}

TEST(PageFocus, ControlGoingOutOfReachHandsItsFocusOnAndEnterClicksWhereItWent) {
  const struct {
    const char* what;
    std::function<void(Program&)> act;  // from the button, the first tab stop
    std::string to;                     // where the focus goes
  } cases[] = {
      {"a button that its own press disables",
       [](Program& p) {
         p.On([] { Probe->onButton = [] { Probe->Button->Enabled = false; }; });
         p.Key(Probe, keys::Space);
       },
       "First"},
      {"a button that its own press hides",
       [](Program& p) {
         p.On([] { Probe->onButton = [] { Probe->Button->Visible = false; }; });
         p.Key(Probe, keys::Return);
       },
       "First"},
      // As the prologue's level-up does: the window too takes no input meanwhile.
      {"a button disabled with its window",
       [](Program& p) {
         p.On([] {
           Probe->onButton = [] {
             Probe->Enabled = false;
             Probe->Button->Enabled = false;
           };
         });
         p.Key(Probe, keys::Space);
         p.Write(Probe->Enabled, true);
       },
       "First"},
      {"a label that its own click hides",
       [](Program& p) {
         p.On([] { Probe->onFirst = [] { Probe->First->Visible = false; }; });
         p.Key(Probe, keys::Tab);
         p.Key(Probe, keys::Return);
       },
       "Second"},
  };
  for (const auto& c : cases) {
    Program p(RunFocusProgram);
    ASSERT_EQ(Name(p.Focused(Probe)), "Button") << c.what;
    c.act(p);
    EXPECT_EQ(Name(p.Focused(Probe)), c.to) << c.what << ": the page's focus";
    EXPECT_EQ(Name(p.On([] { return Probe->Focused(); })), c.to) << c.what << ": the rules'";
    const int first = p.Read(Probe->firstClicks), second = p.Read(Probe->secondClicks);
    p.Key(Probe, keys::Return);
    EXPECT_EQ(p.Read(Probe->formClicks), 0) << c.what << ": Enter clicked the window";
    EXPECT_EQ(p.Read(Probe->firstClicks) - first, c.to == "First" ? 1 : 0) << c.what;
    EXPECT_EQ(p.Read(Probe->secondClicks) - second, c.to == "Second" ? 1 : 0) << c.what;
  }
}

}  // namespace
