// The credits window: the author, his web address, and the two ways out.
#include <gtest/gtest.h>

#include "shell/Zulmara.h"
#include "tests/game_steps.h"

using driver::Program;
using namespace steps;

namespace {

// The credits as the victory leaves them: the only window on screen.
void ToTheCredits(Program& game) {
  game.On([] {
    Form4->Show();
    Form1->Hide();
  });
}

TEST(Credits, NameTheAuthorAndThankTheInternet) {
  Program game(RunGame);
  ToTheCredits(game);
  EXPECT_EQ(game.Read(Form4->Label1->Caption), "Автор игры:");
  EXPECT_EQ(game.Read(Form4->Label2->Caption), "Мельвигор");
  EXPECT_EQ(game.Read(Form4->Label3->Caption), "Special for:");
  EXPECT_EQ(game.Read(Form4->Label5->Caption), "Спасибо Интернету за картинки и загадки!");
  EXPECT_EQ(game.Read(Form4->Button1->Caption), "GAME OVER");
  EXPECT_EQ(game.Read(Form4->Image1->Width), 150);
  EXPECT_EQ(game.Read(Form4->Image1->Height), 145);
  // The address fits on the window.
  EXPECT_LE(game.Read(Form4->Label4->Left) + game.Read(Form4->Label4->Width),
            game.Read(Form4->ClientWidth));
}

TEST(Credits, EachClickOnTheAddressAsksTheDesktopToOpenItAgain) {
  Program game(RunGame);
  ToTheCredits(game);
  const std::string address = game.Read(Form4->Label4->Caption);
  EXPECT_TRUE(address.starts_with("http://") || address.starts_with("https://")) << address;
  EXPECT_TRUE(game.OpenedUrls().empty());
  game.Click(Form4->Label4);
  EXPECT_EQ(game.OpenedUrls(), std::vector<std::string>{address});
  game.DoubleClick(Form4->Label4);  // one click, as a double click on a label is
  game.Click(Form4->Label4);
  EXPECT_EQ(game.OpenedUrls(), std::vector<std::string>(3, address));
  EXPECT_FALSE(game.BoxOpen());
  EXPECT_TRUE(game.Read(Form4->Visible));
  EXPECT_FALSE(game.Ended());
}

TEST(Credits, GameOverAndTheCloseBoxBothEndTheProgram) {
  const struct {
    const char* what;
    void (*end)(Program&);
  } ways[] = {
      {"GAME OVER", [](Program& game) { game.Click(Form4->Button1); }},
      {"the close box", [](Program& game) { game.CloseBox(Form4); }},
  };
  for (const auto& way : ways) {
    Program game(RunGame);
    ToTheCredits(game);
    way.end(game);
    EXPECT_TRUE(game.Ended()) << way.what;
    EXPECT_EQ(game.ExitCode(), 0) << way.what;
  }
}

}  // namespace
