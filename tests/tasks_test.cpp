// The task chain: its four stages, their refusals, and how the hub moves it on.
#include <gtest/gtest.h>

#include <ostream>

#include "shell/Zulmara.h"
#include "tests/game_steps.h"

using driver::Program;
using namespace steps;

namespace {

// The speeches are compared character for character through Look::speech. Each is one string
// joined from adjacent literals, so the space that ends a line belongs to the text.
const std::string Billy =
    "У меня была могущественная корпорация! Я бы мог крышевать тут всех и быть великим "
    "бизнесменом ада! Но нужен начальный капитал. Дьявол где-то прячет мои акции. Найди их и я "
    "помогу тебе с деньгами.";
const std::string Sinner =
    "Привет. Есть дело. Надо тут будет на днях чертей отвлечь. Не спрашивай зачем. За это я тебе "
    "дам 20 рублей и попробую договориться, чтобы тебя приняли на верху.";
const std::string Headman =
    "Мне сказали, что тебе нужна помощь. Я рад помочь. Но не за просто так. За 60 рублей я "
    "гарантирую встречу с влиятельным чертом. Согласен?";
const std::string Devil =
    "Хочешь свободу? Что ж. Только победивший Господина может сбежать отсюда! Устроить бой я "
    "могу. Но мне надо 120 рублей, а также твой авторитет должен быть соответствующим. Обращайся, "
    "когда накопишь!";

// Everything the chain and the hub show that a task may change.
struct Look {
  // LookOf fills these members by position, so their order must match its list. A new member has
  // to be added in both places and in every expected Look below.
  std::string speaker, speech, requirement, reward;
  bool link;
  int stage;
  std::string hubMessage;
  Stats stats;
  // Compares each member, so a refusal that altered a single caption or stat makes the looks
  // before and after it differ.
  bool operator==(const Look&) const = default;
  // Lets gtest print both looks when a comparison fails, instead of a dump of bytes.
  friend std::ostream& operator<<(std::ostream& out, const Look& l) {
    return out << l.speaker << " | " << l.speech << " | " << l.requirement << " | " << l.reward
               << " | link " << l.link << " | stage " << l.stage << " | hub: " << l.hubMessage
               << " | " << l.stats;
  }
};

Look LookOf(Program& game) {
  // Label1 exists on both forms: Form3's is the speaker's text, Form2's is the hub message. Mixing
  // them up would still compile, since both are captions.
  return {game.Read(Form3->GroupBox1->Caption), game.Read(Form3->Label1->Caption),
          game.Read(Form3->Label3->Caption),    game.Read(Form3->Label4->Caption),
          game.Read(Form3->Label2->Visible),    game.Read(Form3->TaskStage),
          game.Read(Form2->Label1->Caption),    StatsOf(game)};
}

// Plays to the offer of a stage the common way: Billy's task, a showdown, the sinner's task,
// the headman's fee. Stats: 100, 0, 20 to begin with.
void PlayToStage(Program& game, int stage) {
  ReadyToPlay(game);
  if (stage == 0) return;
  CarryOutTheTask(game);  // energy 10, money 70
  Showdown(game);         // energy 5
  if (stage == 1) return;
  // Billy's task and the showdown leave 5 energy, and the sinner's task costs 10, so the energy is
  // topped up to exactly its cost.
  game.Write(Form2->Label8->Caption, "10");
  CarryOutTheTask(game);  // energy 0, money 90
  if (stage == 2) return;
  CarryOutTheTask(game);  // money 30
  // A failed ASSERT in a helper leaves the helper but not the test that called it. That test then
  // goes on at the wrong stage, so read this failure first.
  ASSERT_EQ(game.Read(Form3->TaskStage), 3);
}

TEST(Tasks, OpenWithBillysTask) {
  Program game(RunGame);
  ReadyToPlay(game);
  EXPECT_TRUE(game.Read(Form3->Visible));
  EXPECT_TRUE(game.Read(Form2->Visible));
  EXPECT_EQ(LookOf(game), (Look{"Билли:",
                                Billy,
                                "Требуется энергии: 10",
                                "Награда: 70 рублей",
                                true,
                                0,
                                LastPage,
                                {"100", "0", "20"}}));
  // The frame adds 6 to the client width and 25 to the height, as on the prologue window: 258 + 6
  // = 264 and 164 + 25 = 189.
  EXPECT_EQ(game.Read(Form3->Width), 264);
  EXPECT_EQ(game.Read(Form3->Height), 189);
}

TEST(Tasks, EachStageTakesItsCostPaysItsRewardAndRefusesBelowItsThreshold) {
  // Each threshold is tried on both sides: 10 and 9 energy, 60 and 59 roubles, 120 and 119
  // roubles. The row with 1000 roubles and an empty hub message shows that money alone does not
  // win the last stage: the hub must also be showing Praise. That stage asks for 120 roubles but
  // takes 100, so 120 becomes 20.
  const struct {
    int stage;
    Stats stats;
    std::string hubMessage;
    const char* refusal;  // nullptr: the task is done
    // Left at their defaults in the refusal rows, where the look taken before the click is the
    // expected result.
    Stats after{};
    int stageAfter = 0;
    const char* speakerAfter = nullptr;
  } cases[] = {
      {0, {"100", "0", "10"}, LastPage, nullptr, {"100", "70", "0"}, 0, "Список заданий:"},
      {0, {"100", "0", "9"}, LastPage, "Недостаточно энергии!"},
      {1, {"100", "0", "10"}, Noticed, nullptr, {"100", "20", "0"}, 2, "Староста:"},
      {1, {"100", "0", "9"}, Noticed, "Недостаточно энергии!"},
      {2, {"100", "60", "0"}, "", nullptr, {"100", "0", "0"}, 3, "Влиятельный чёрт:"},
      {2, {"100", "59", "0"}, "", "Недостаточно денег!"},
      {3, {"100", "119", "0"}, Praise, "Условия не выполнены!"},
      {3, {"100", "1000", "0"}, "", "Условия не выполнены!"},
      {3, {"100", "120", "0"}, Praise, nullptr, {"100", "20", "0"}, 3, "Влиятельный чёрт:"},
  };
  for (const auto& c : cases) {
    const std::string what = "stage " + std::to_string(c.stage) + ", " + c.stats.money +
                             " money, " + c.stats.energy + " energy, hub message \"" +
                             c.hubMessage.substr(0, 10) + "\"";
    // Each row plays a program of its own, so the stats, stage and open boxes of one row cannot
    // affect the next.
    Program game(RunGame);
    PlayToStage(game, c.stage);
    SetStats(game, c.stats);
    // Written after PlayToStage, whose tasks and showdown change the hub message themselves, and
    // before the look is taken, so that the look includes it.
    game.Write(Form2->Label1->Caption, c.hubMessage);
    const Look before = LookOf(game);

    CarryOutTheTask(game);
    if (c.refusal != nullptr) {
      // An ASSERT, because the lines below read and answer the box and make no sense without one.
      ASSERT_TRUE(game.BoxOpen()) << what;
      EXPECT_EQ(game.OpenBox().caption, "Зульмара") << what;
      Acknowledge(game, c.refusal);
      EXPECT_EQ(LookOf(game), before) << what;
      EXPECT_TRUE(game.Read(Form3->Visible)) << what;
      continue;
    }
    // The last stage ends in a message box, which has to be dismissed before the check that no box
    // is open.
    if (c.stage == 3) Acknowledge(game, Victory);
    EXPECT_FALSE(game.BoxOpen()) << what;
    EXPECT_EQ(StatsOf(game), c.after) << what;
    EXPECT_EQ(game.Read(Form3->TaskStage), c.stageAfter) << what;
    EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), c.speakerAfter) << what;
  }
}

// Finishing the first task does not raise TaskStage. It stays 0 with the link hidden until a
// showdown sets it to 1 and brings the sinner's offer. Energy goes from 20 to 10 for the task and
// to 5 for the showdown.
TEST(Tasks, AfterBillysTaskTheWindowWaitsForTheFirstShowdown) {
  Program game(RunGame);
  ReadyToPlay(game);
  CarryOutTheTask(game);
  EXPECT_EQ(LookOf(game), (Look{"Список заданий:",
                                "Пока заданий нет.",
                                "",
                                "",
                                false,
                                0,
                                LastPage,
                                {"100", "70", "10"}}));
  Showdown(game);
  EXPECT_EQ(LookOf(game), (Look{"Грешник:", Sinner, "", "", true, 1, Noticed, {"100", "70", "5"}}));
}

// A showdown moves the chain on even if the first task was never done, and that task's 70 roubles
// are then out of reach. The requirement and reward captions are not rewritten, so they stay
// through the later stages too.
TEST(Tasks, TheFirstShowdownBeforeBillysTaskTakesItsPlaceUnderBillysLines) {
  Program game(RunGame);
  ReadyToPlay(game);
  Showdown(game);
  EXPECT_EQ(LookOf(game), (Look{"Грешник:",
                                Sinner,
                                "Требуется энергии: 10",
                                "Награда: 70 рублей",
                                true,
                                1,
                                Noticed,
                                {"100", "0", "15"}}));
  // Costs 10 energy and pays 20 roubles: 15 becomes 5 and 0 becomes 20. Had the reward caption
  // been followed, the money would be 70.
  CarryOutTheTask(game);  // the sinner's pay, not Billy's
  EXPECT_EQ(LookOf(game), (Look{"Староста:",
                                Headman,
                                "Требуется энергии: 10",
                                "Награда: 70 рублей",
                                true,
                                2,
                                "",
                                {"100", "20", "5"}}));
}

TEST(Tasks, OneClickCarriesOutOneTaskEvenWhenTheNextCouldBePaid) {
  Program game(RunGame);
  PlayToStage(game, 1);
  // Enough for the sinner's 10 energy and the headman's 60 roubles at once. If one click ran on
  // into the next stage, the money would be 960 instead of 1020 after it.
  SetStats(game, {"100", "1000", "10"});
  CarryOutTheTask(game);
  EXPECT_EQ(LookOf(game), (Look{"Староста:", Headman, "", "", true, 2, "", {"100", "1020", "0"}}));
  // Set only now because the sinner's task empties the hub message. With Praise and 960 roubles
  // left after the fee, the devil's terms are met as well, yet the click must stop at stage 3.
  game.Write(Form2->Label1->Caption, Praise);
  CarryOutTheTask(game);
  EXPECT_EQ(LookOf(game),
            (Look{"Влиятельный чёрт:", Devil, "", "", true, 3, Praise, {"100", "960", "0"}}));
  EXPECT_TRUE(game.Read(Form3->Visible));
  EXPECT_FALSE(game.BoxOpen());
}

TEST(Tasks, TheVictoryHidesEverythingUntilItsMessageIsReadThenShowsTheCredits) {
  Program game(RunGame);
  PlayToStage(game, 3);
  game.Write(Form2->Label10->Caption, "120");
  game.Write(Form2->Label1->Caption, Praise);
  CarryOutTheTask(game);
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().caption, "Зульмара");
  // The casts give the list a single element type; with four different form classes it could not
  // be deduced.
  for (TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2),
                      static_cast<TForm*>(Form3), static_cast<TForm*>(Form4)}) {
    EXPECT_FALSE(game.Read(form->Visible)) << String(form->Caption);
  }
  Acknowledge(game, Victory);
  EXPECT_TRUE(game.Read(Form4->Visible));
  EXPECT_FALSE(game.Read(Form3->Visible));
  EXPECT_FALSE(game.Read(Form2->Visible));
  // The main form is hidden here, not closed, so the program keeps running behind the credits.
  EXPECT_FALSE(game.Ended());
  EXPECT_EQ(game.Read(Form3->TaskStage), 3);
}

// ---- How the hub and the chain meet ------------------------------------------------------

TEST(Tasks, TenShowdownsBeforeTheSinnersTaskAreNotEnoughForTheDevil) {
  Program game(RunGame);
  ReadyToPlay(game);
  // Ten showdowns at 5 energy take 50 of the 60, leaving exactly the 10 that the sinner's task
  // costs.
  game.Write(Form2->Label8->Caption, "60");
  for (int fight = 0; fight < 10; ++fight) Showdown(game);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Praise);
  CarryOutTheTask(game);  // the sinner's task silences the hub
  EXPECT_EQ(game.Read(Form2->Label1->Caption), "");
  game.Write(Form2->Label10->Caption, "1000");
  CarryOutTheTask(game);  // the headman's fee
  ASSERT_EQ(game.Read(Form3->TaskStage), 3);

  // The 940 roubles left after the fee are plenty, so the refusal comes from the empty hub message
  // alone.
  CarryOutTheTask(game);
  Acknowledge(game, "Условия не выполнены!");
  EXPECT_EQ(StatsOf(game), (Stats{"100", "940", "0"}));

  // Just enough for one showdown. One is all it takes to bring Praise back, so the ten fought
  // before the message was emptied still count. The victory then takes 100 of the 940 roubles.
  game.Write(Form2->Label8->Caption, "5");
  Showdown(game);  // the eleventh
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Praise);
  CarryOutTheTask(game);
  Acknowledge(game, Victory);
  EXPECT_TRUE(game.Read(Form4->Visible));
  EXPECT_EQ(StatsOf(game), (Stats{"100", "840", "0"}));
}

TEST(Tasks, ClosingTheWindowOnlyHidesItAndItComesBackAsItWas) {
  for (int stage = 0; stage <= 3; ++stage) {
    Program game(RunGame);
    PlayToStage(game, stage);
    // Taken before the window is closed, so the later comparisons cover the whole round trip of
    // hiding and showing.
    const Look before = LookOf(game);
    game.CloseBox(Form3);
    EXPECT_FALSE(game.Ended()) << "stage " << stage;
    EXPECT_FALSE(game.Read(Form3->Visible)) << "stage " << stage;
    EXPECT_TRUE(game.Read(Form2->Visible)) << "stage " << stage;
    // Read while the window is hidden, then compared after the button shows it again: a second
    // showing must not centre it anew.
    const int left = game.Read(Form3->Left), top = game.Read(Form3->Top);

    game.Click(Form2->Button1);
    EXPECT_TRUE(game.Read(Form3->Visible)) << "stage " << stage;
    EXPECT_EQ(LookOf(game), before) << "stage " << stage;
    EXPECT_EQ(game.Read(Form3->Left), left);
    EXPECT_EQ(game.Read(Form3->Top), top);
    game.Click(Form2->Button1);  // already shown: nothing changes
    EXPECT_EQ(LookOf(game), before) << "stage " << stage;
  }
}

TEST(Tasks, ATaskDoneWhileTheHubsQuestionIsOpenCountsForItsAnswer) {
  Program game(RunGame);
  ReadyToPlay(game);
  game.Click(Form2->Button3);  // 50 roubles for 30 energy? There are none yet.
  ASSERT_TRUE(game.BoxOpen());

  // The hub's question holds up the hub alone, so the task window still takes clicks while it is
  // open.
  CarryOutTheTask(game);  // Billy pays while the hub waits
  EXPECT_EQ(StatsOf(game), (Stats{"100", "70", "10"}));
  EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Список заданий:");
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().caption, "Поесть/поспать");

  // The hub must use the stats as they are when the answer comes: 70 - 50 = 20 roubles and 10 + 30
  // = 40 energy. Stats remembered from before the question would show no money at all.
  game.Answer(IDYES);
  EXPECT_FALSE(game.BoxOpen());
  EXPECT_EQ(StatsOf(game), (Stats{"100", "20", "40"}));
}

TEST(Tasks, ARefusalWhileTheHubsQuestionIsOpenIsReadFirst) {
  Program game(RunGame);
  ReadyToPlay(game);
  // One below the first task's cost of 10, which forces the refusal. The energy is still 9 at the
  // end because the hub's work takes 10 health and pays 30 roubles but leaves energy alone.
  game.Write(Form2->Label8->Caption, "9");
  game.Click(Form2->Button4);
  CarryOutTheTask(game);
  Acknowledge(game, "Недостаточно энергии!");
  // With the refusal dismissed, the hub's question is the open box again, and its answer still
  // takes effect.
  EXPECT_EQ(game.OpenBox().caption, "Работа");
  game.Answer(IDYES);
  EXPECT_EQ(StatsOf(game), (Stats{"90", "30", "9"}));
  EXPECT_EQ(game.Read(Form3->TaskStage), 0);
}

}  // namespace
