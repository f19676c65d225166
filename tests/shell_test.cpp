// The program's start and its window set.
#include <gtest/gtest.h>

#include "credits/Unit4.h"
#include "hub/Unit2.h"
#include "prologue/Unit1.h"
#include "shell/Zulmara.h"
#include "tasks/Unit3.h"
#include "tests/driver/Driver.h"

using driver::Program;

namespace {

// The order checked is the index in Components, so a form created earlier or later than its
// neighbours lands on another index and fails that row. Form1 is the one window expected to be
// visible at the start.
TEST(Shell, CreatesTheFourWindowsInOrderAndShowsOnlyThePrologue) {
  Program game(RunGame);
  EXPECT_EQ(game.Read(Application->Title), "Зульмара");
  EXPECT_EQ(game.Read(Application->MainForm), Form1);
  const struct {
    TForm* form;
    const char* caption;
    int clientWidth, clientHeight;
    bool shown;
  } windows[] = {{Form1, "Тарвенод", 261, 86, true},
                 {Form2, "Zurozadaviza zi", 315, 218, false},
                 {Form3, "Задания", 258, 164, false},
                 {Form4, "Титры", 302, 161, false}};
  for (int i = 0; i < 4; ++i) {
    const auto& w = windows[i];
    EXPECT_EQ(game.On([&] { return Application->Components(i); }), w.form) << w.caption;
    EXPECT_EQ(game.Read(w.form->Caption), w.caption);
    EXPECT_EQ(game.Read(w.form->ClientWidth), w.clientWidth) << w.caption;
    EXPECT_EQ(game.Read(w.form->ClientHeight), w.clientHeight) << w.caption;
    EXPECT_EQ(game.Read(w.form->Visible), w.shown) << w.caption;
  }
  // The prologue strip: 267 x 111 with its frame, centred on the screen.
  EXPECT_EQ(game.Read(Form1->Width), 267);
  EXPECT_EQ(game.Read(Form1->Height), 111);
  // The halves are cut to whole pixels: (1024 - 267) / 2 is 757 / 2 = 378, and the next line gives
  // 657 / 2 = 328.
  EXPECT_EQ(game.Read(Form1->Left), (1024 - 267) / 2);
  EXPECT_EQ(game.Read(Form1->Top), (768 - 111) / 2);
}

TEST(Shell, ClosingThePrologueWindowEndsTheProgramWithCodeZeroAndNoBox) {
  Program game(RunGame);
  game.CloseBox(Form1);
  EXPECT_TRUE(game.Ended());
  EXPECT_EQ(game.ExitCode(), 0);
}

TEST(Shell, ASecondProgramStartsAfreshWithItsOwnWindows) {
  TForm1* first = nullptr;
  {
    // The inner scope is needed: the first program has to be destroyed before Form1 is checked for
    // null and before the second program starts, because both use the same Form1 variable.
    Program game(RunGame);
    first = Form1;
    game.CloseBox(Form1);
  }
  EXPECT_EQ(Form1, nullptr);
  Program again(RunGame);
  EXPECT_NE(Form1, nullptr);
  EXPECT_TRUE(again.Read(Form1->Visible));
  (void)first;
}

}  // namespace
