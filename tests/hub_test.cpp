// The hub: its introduction, its growth timer, closing it, and its three actions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/Zulmara.h"
#include "tests/game_steps.h"

using driver::Program;
using namespace steps;

namespace {

// In button order, so a failed comparison shows which of the four differs.
std::vector<bool> ButtonsEnabled(Program& game) {
  return {game.Read(Form2->Button1->Enabled), game.Read(Form2->Button2->Enabled),
          game.Read(Form2->Button3->Enabled), game.Read(Form2->Button4->Enabled)};
}

TEST(Hub, OpensCentredWithTheGreetingTheStartingStatsAndItsButtonsLocked) {
  Program game(RunGame);
  ArriveInTheHub(game);
  // 315 x 218 inside the tool window frame.
  EXPECT_EQ(game.Read(Form2->Width), 321);
  EXPECT_EQ(game.Read(Form2->Height), 243);
  // Centred on a screen of 1024 by 768, with the half pixel dropped: 703 / 2 gives 351 and 525 / 2
  // gives 262.
  EXPECT_EQ(game.Read(Form2->Left), (1024 - 321) / 2);
  EXPECT_EQ(game.Read(Form2->Top), (768 - 243) / 2);
  EXPECT_EQ(game.Read(Form2->Image1->Width), 91);
  EXPECT_EQ(game.Read(Form2->Image1->Height), 117);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Greeting);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "20"}));
  EXPECT_EQ(ButtonsEnabled(game), (std::vector<bool>{false, false, false, false}));

  // A click on a locked button must have no effect at all: no message, no task window, no change
  // to the stats.
  for (TButton* button : {Form2->Button1, Form2->Button2, Form2->Button3, Form2->Button4}) {
    game.Click(button);
  }
  EXPECT_FALSE(game.BoxOpen());
  EXPECT_FALSE(game.Read(Form3->Visible));
  EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "20"}));
}

TEST(Introduction, ShowsOnePagePerClickAndTheFourthUnlocksTheButtons) {
  const char* pages[] = {
      "Чтобы достать такую важную персону, тебе нужно заработать уважение грешников и ламеров. "
      "Для этого выполняй задания и гоняй чертей.",
      "На всё это расходуется энергия, которую можно восстановить, поспав в гостинице или поев в "
      "столовке.",
      "Также на всё нужны деньги, которые даются за задания и зарабатываются на жизнеопасных "
      "работах.",
      "Давай я тебе подкину заданьице. Отправил месседж."};
  Program game(RunGame);
  ArriveInTheHub(game);
  // The greeting is already up on arrival, so the table starts with the page the first click
  // brings. On the fourth, Label2 disappears and the four buttons unlock together.
  for (int page = 0; page < 4; ++page) {
    game.Click(Form2->Label2);
    EXPECT_EQ(game.Read(Form2->Label1->Caption), pages[page]) << "page " << page;
    const bool last = page == 3;
    EXPECT_EQ(game.Read(Form2->Label2->Visible), !last) << "page " << page;
    EXPECT_EQ(ButtonsEnabled(game), std::vector<bool>(4, last)) << "page " << page;
    // Left out on the last page, where Button2 is live and the click would start a showdown.
    if (!last) {
      game.Click(Form2->Button2);  // still locked: the click goes to the bare window
      EXPECT_FALSE(game.BoxOpen()) << "page " << page;
    }
  }
  EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "20"}));
  EXPECT_FALSE(game.BoxOpen());
}

// The frame adds 25 to the client height. A client of 218 is 243 outside, so the first tick
// changes nothing and stops the timer. A client of 190 is 215 outside: the first tick makes it
// 220, and the second finds that enough and stops.
TEST(Introduction, TheGrowthTimerStopsAtItsFirstTickOnceTheWindowIsTallEnough) {
  const struct {
    const char* what;
    int clientHeight;      // before the first page
    int heightAfterFirst;  // outer height after the tick at 80 ms
    int ticksToStop;
  } cases[] = {
      {"as designed, the frame makes it 243 high", 218, 243, 1},
      {"a window of 215 grows by 5, then stops", 190, 220, 2},
  };
  for (const auto& c : cases) {
    Program game(RunGame);
    ArriveInTheHub(game);
    game.Write(Form2->ClientHeight, c.clientHeight);
    game.Click(Form2->Label2);
    EXPECT_TRUE(game.Read(Form2->Timer1->Enabled)) << c.what;
    // One millisecond short of the interval, to show that the height does not move before the
    // first tick.
    game.Advance(79);
    EXPECT_EQ(game.Read(Form2->Height), c.clientHeight + 25) << c.what;
    game.Advance(1);
    EXPECT_EQ(game.Read(Form2->Height), c.heightAfterFirst) << c.what;
    // Runs the remaining ticks: none for the first case, one more of 80 ms for the second.
    game.Advance(80 * (c.ticksToStop - 1));
    EXPECT_FALSE(game.Read(Form2->Timer1->Enabled)) << c.what;

    // The other pages do not start it again.
    ReadTheIntroduction(game);
    // Time enough for twelve ticks, had a later page started the timer again. One page was read
    // before, so three of the four clicks turned pages and the last found Label2 hidden.
    game.Advance(1000);
    EXPECT_FALSE(game.Read(Form2->Timer1->Enabled)) << c.what;
    EXPECT_EQ(game.Read(Form2->Height), c.heightAfterFirst) << c.what;
    EXPECT_EQ(game.Read(Form2->Left), (1024 - 321) / 2) << c.what;
  }
}

// Each case gets a fresh program and differs only in how far the player has come. The game must
// end with exit code 0 in all three.
TEST(Hub, ClosingItEndsTheGameWhateverElseIsOpen) {
  const struct {
    const char* what;
    std::function<void(Program&)> before;
  } cases[] = {
      {"on arrival", [](Program&) {}},
      {"after the introduction", [](Program& game) { ReadTheIntroduction(game); }},
      {"with the task window open", [](Program& game) { ReadyToPlay(game); }},
  };
  for (const auto& c : cases) {
    Program game(RunGame);
    ArriveInTheHub(game);
    c.before(game);
    game.CloseBox(Form2);
    EXPECT_TRUE(game.Ended()) << c.what;
    EXPECT_EQ(game.ExitCode(), 0) << c.what;
  }
}

// ---- Showdowns ---------------------------------------------------------------------------

// "Разборки" takes the clicks on its own pixels, 136..200 by 144..160, and not one beyond
// them: a click one pixel outside its edge is a click on the bare window.
TEST(Showdown, StartsOnlyAtAClickOnTheButtonsOwnPixels) {
  const struct {
    const char* what;
    int x, y;
    bool fought;
  } cases[] = {
      {"its top left pixel", 136, 144, true},  {"its bottom right pixel", 200, 160, true},
      {"one pixel above it", 137, 143, false}, {"one pixel left of it", 135, 150, false},
      {"one pixel below it", 150, 161, false}, {"one pixel right of it", 201, 150, false},
  };
  for (const auto& c : cases) {
    Program game(RunGame);
    ArriveInTheHub(game);
    ReadTheIntroduction(game);
    game.ClickAt(Form2, c.x, c.y);
    EXPECT_EQ(game.BoxOpen(), c.fought) << c.what;
    EXPECT_EQ(game.Read(Form2->Label8->Caption), c.fought ? "15" : "20") << c.what;
  }
}

TEST(Showdown, NeedsFiveEnergyAndARefusedOneChangesNothing) {
  {
    Program game(RunGame);
    ReadyToPlay(game);
    // The stats live in the labels' captions, so writing a caption sets the energy itself. Exactly
    // 5 is enough and leaves 0.
    game.Write(Form2->Label8->Caption, "5");
    game.Click(Form2->Button2);
    ASSERT_TRUE(game.BoxOpen());
    EXPECT_EQ(game.OpenBox().text, Fought);
    EXPECT_EQ(game.OpenBox().caption, "Зульмара");
    // While the box is up the action is halted halfway, which makes its order visible: the energy
    // is already spent, but the news and the task stage wait for OK.
    EXPECT_EQ(game.Read(Form2->Label8->Caption), "0") << "spent before the message";
    EXPECT_EQ(game.Read(Form2->Label1->Caption), LastPage) << "the news comes after it";
    game.Answer(IDOK);
    EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "0"}));
    EXPECT_EQ(game.Read(Form2->Label1->Caption), Noticed);
    EXPECT_EQ(game.Read(Form3->TaskStage), 1);
  }
  {
    Program game(RunGame);
    ReadyToPlay(game);
    game.Write(Form2->Label8->Caption, "4");
    game.Click(Form2->Button2);
    Acknowledge(game, "Не хватает энергии!");
    EXPECT_FALSE(game.BoxOpen());
    // A refusal keeps the 4 energy, the last page's text and the task stage as they were.
    EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "4"}));
    EXPECT_EQ(game.Read(Form2->Label1->Caption), LastPage);
    EXPECT_EQ(game.Read(Form3->TaskStage), 0);
    EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Билли:");

    // Not counted: the next showdown is still the first.
    game.Write(Form2->Label8->Caption, "5");
    Showdown(game);
    EXPECT_EQ(game.Read(Form2->Label1->Caption), Noticed);
    EXPECT_EQ(game.Read(Form3->TaskStage), 1);
  }
}

TEST(Showdown, FromTheTenthOnEveryShowdownWritesThePraise) {
  Program game(RunGame);
  ReadyToPlay(game);
  // Enough for the eleven showdowns below at 5 each: 100 - 55 leaves the 45 checked at the end.
  game.Write(Form2->Label8->Caption, "100");
  for (int fight = 1; fight <= 9; ++fight) {
    Showdown(game);
    EXPECT_EQ(game.Read(Form2->Label1->Caption), Noticed) << "showdown " << fight;
  }
  // The tenth is played step by step instead of through the helper, to look at the text while the
  // box is still open.
  game.Click(Form2->Button2);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Noticed) << "the confirmation comes first";
  Acknowledge(game, Fought);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Praise);

  // Emptied so that the eleventh showdown has to write the praise itself; otherwise the text left
  // from the tenth would pass.
  game.Write(Form2->Label1->Caption, "");
  Showdown(game);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Praise);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "45"}));
  EXPECT_EQ(game.Read(Form3->TaskStage), 1) << "only the first showdown moves the chain";
}

// ---- Food and sleep, work ----------------------------------------------------------------

TEST(Questions, AreTheHubsOwnYesNoBoxes) {
  // The buttons are given as pointers to members because the table is built before the game runs;
  // each is resolved on Form2 once the program is up.
  const struct {
    TButton* TForm2::*button;
    const char* caption;
    const char* text;
  } cases[] = {
      {&TForm2::Button3, "Поесть/поспать",
       "Ночь в гостинице стоит 40 рублей, а обед - 10 рублей.\r\nХотите заплатить 50 рублей за "
       "восстановление 30 энергии?"},
      {&TForm2::Button4, "Работа",
       "За работу Вы получите 30 рублей, но угробахаете здоровье на 10 пунктов."},
  };
  for (const auto& c : cases) {
    Program game(RunGame);
    ReadyToPlay(game);
    game.Click(Form2->*c.button);
    ASSERT_TRUE(game.BoxOpen()) << c.caption;
    const driver::Box box = game.OpenBox();
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.icon, "question");
    EXPECT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.owner, Form2);

    // The hub waits for the answer.
    game.Click(Form2->Button2);
    // Neither the click on Button2 nor the hub's close box may get past the open question: energy
    // stays at 20, where a showdown would leave 15, and the same box is still on top.
    game.CloseBox(Form2);
    EXPECT_FALSE(game.Ended()) << c.caption;
    EXPECT_EQ(game.OpenBox().caption, c.caption);
    EXPECT_EQ(game.Read(Form2->Label8->Caption), "20") << c.caption;
    game.Answer(IDNO);
  }
}

TEST(Questions, AnyAnswerButYesChangesNothingAndShowsNothingMore) {
  const struct {
    const char* what;
    std::function<void(Program&)> answer;
  } answers[] = {
      {"No", [](Program& game) { game.Answer(IDNO); }},
      {"Esc", [](Program& game) { game.KeyToBox(keys::Escape); }},
      {"the close box", [](Program& game) { game.CloseOpenBox(); }},
  };
  for (const auto& a : answers) {
    for (TButton* TForm2::*button : {&TForm2::Button3, &TForm2::Button4}) {
      Program game(RunGame);
      ReadyToPlay(game);
      // Enough money for the meal, so an answer wrongly taken for yes would show: 50 money and 50
      // energy after food and sleep, 90 health and 130 money after work.
      game.Write(Form2->Label10->Caption, "100");
      game.Click(Form2->*button);
      ASSERT_TRUE(game.BoxOpen()) << a.what;
      // A box that reports no close box cannot be answered that way, so this combination is passed
      // over.
      if (std::string(a.what) == "the close box" && !game.OpenBox().closeBox) continue;
      a.answer(game);
      EXPECT_FALSE(game.BoxOpen()) << a.what;
      EXPECT_EQ(StatsOf(game), (Stats{"100", "100", "20"})) << a.what;
    }
  }
}

// The price is 50 for 30 energy: 50 money becomes 0 and 20 energy becomes 50, while 49 is refused
// with nothing changed. The 170 shows that the price is subtracted and the rest kept.
TEST(FoodAndSleep, NeedsFiftyMoneyAndTellsSoOnlyAfterTheAnswerYes) {
  const struct {
    const char* money;
    const char* refusal;  // nullptr: it goes through
    Stats after;
  } cases[] = {
      {"50", nullptr, {"100", "0", "50"}},
      {"49", "Недостаточно денег!", {"100", "49", "20"}},
      {"170", nullptr, {"100", "120", "50"}},
  };
  for (const auto& c : cases) {
    Program game(RunGame);
    ReadyToPlay(game);
    game.Write(Form2->Label10->Caption, c.money);
    // The helper answers yes, so a refusal can only turn up after it. A failed ASSERT inside it
    // leaves the helper alone, and the checks below still run.
    EatAndSleep(game);
    if (c.refusal != nullptr) Acknowledge(game, c.refusal);
    EXPECT_FALSE(game.BoxOpen()) << c.money;
    EXPECT_EQ(StatsOf(game), c.after) << c.money;
  }
}

TEST(Work, PaysBeforeItHurtsNeedsNothingAndTheTenthShiftKills) {
  Program game(RunGame);
  ReadyToPlay(game);
  // No energy at all, to show that work does not ask for any.
  game.Write(Form2->Label8->Caption, "0");
  for (int shift = 1; shift <= 9; ++shift) {
    Work(game);
    EXPECT_FALSE(game.BoxOpen()) << "shift " << shift;
    // Each shift takes 10 health and pays 30: after the third the hub shows 70 and 90.
    EXPECT_EQ(StatsOf(game), (Stats{IntToStr(100 - 10 * shift), IntToStr(30 * shift), "0"}));
  }
  Work(game);
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().text, "Это летальный исход. Прощайте.");
  EXPECT_EQ(game.OpenBox().caption, "Зульмара");
  // The tenth shift brings health to 0 and still pays, making 300. The stats are on screen before
  // the message is answered, and the game ends only with OK.
  EXPECT_EQ(StatsOf(game), (Stats{"0", "300", "0"})) << "the work is done and on screen";
  EXPECT_TRUE(game.Read(Form2->Visible));
  EXPECT_FALSE(game.Ended());
  game.Answer(IDOK);
  EXPECT_TRUE(game.Ended());
  EXPECT_EQ(game.ExitCode(), 0);
}

}  // namespace
