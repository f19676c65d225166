// The whole game played to its winning end, as a player would.
#include <gtest/gtest.h>

#include "shell/Zulmara.h"
#include "tests/game_steps.h"

using driver::Program;
using namespace steps;

namespace {

// From the program's start to the hub's first appearance: the prologue's winning path.
void PlayToTheHub(Program& game) {
  // "Качнуться": the bar rises to 60 and the window grows over the devil and his speech.
  game.Click(Form1->Button1);
  game.Advance(13 * 300 + 32 * 50);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 60);
  EXPECT_GE(game.Read(Form1->Height), 265);

  // The devil speaks; at his third word he knocks the bar back down to nothing.
  for (int step = 1; step <= 3; ++step) game.Click(Form1);
  game.Advance(13 * 300);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 0);
  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label2->Caption), "Чайник");

  // The window widens over the answers: offer him a game of riddles, and win it.
  game.Click(Form1);
  game.Advance(38 * 50);
  game.Click(Form1->Answer3);
  for (TLabel* answer : {Form1->Answer2, Form1->Answer1, Form1->Answer2}) {
    game.Click(Form1);  // the next riddle
    game.Click(answer);
  }
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 100);

  // He takes the player to hell all the same.
  game.Click(Form1);
  Acknowledge(game, "Чёрт убил Вас, т.е. забрал с собой в ад. Теперь Вас ждут другие приключения!");
  game.Click(Form1->Button2);
  ASSERT_TRUE(game.Read(Form2->Visible));
  ASSERT_FALSE(game.Read(Form1->Visible));
}

TEST(Playthrough, FromTheStartToGameOver) {
  Program game(RunGame);
  PlayToTheHub(game);

  // Hell: four pages of introduction unlock the buttons.
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Greeting);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "0", "20"}));
  ReadTheIntroduction(game);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), LastPage);

  // Billy wants his shares back: 10 energy for 70 roubles.
  game.Click(Form2->Button1);
  EXPECT_TRUE(game.Read(Form3->Visible));
  EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Билли:");
  CarryOutTheTask(game);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "70", "10"}));
  EXPECT_EQ(game.Read(Form3->Label1->Caption), "Пока заданий нет.");

  // A first showdown gets the player noticed, and a sinner has a job.
  Showdown(game);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "70", "5"}));
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Noticed);
  EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Грешник:");

  // Too tired for it: a meal and a night at the hotel first.
  EatAndSleep(game);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "20", "35"}));

  // The sinner pays 20; the headman asks 60 for a meeting.
  CarryOutTheTask(game);
  EXPECT_EQ(StatsOf(game), (Stats{"100", "40", "25"}));
  EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Староста:");
  EXPECT_EQ(game.Read(Form2->Label1->Caption), "");

  // A shift of work makes up the fee.
  Work(game);
  EXPECT_EQ(StatsOf(game), (Stats{"90", "70", "25"}));
  CarryOutTheTask(game);
  EXPECT_EQ(StatsOf(game), (Stats{"90", "10", "25"}));
  EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Влиятельный чёрт:");

  // The devil's fixer wants 120 roubles and real authority. Six shifts of work...
  for (int shift = 0; shift < 6; ++shift) Work(game);
  EXPECT_EQ(StatsOf(game), (Stats{"30", "190", "25"}));
  // ... the strength for nine more showdowns...
  EatAndSleep(game);
  EXPECT_EQ(StatsOf(game), (Stats{"30", "140", "55"}));
  for (int fight = 0; fight < 9; ++fight) Showdown(game);
  EXPECT_EQ(StatsOf(game), (Stats{"30", "140", "10"}));
  // ... and the whole of hell speaks of the player.
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Praise);

  // The fight with the devil, and out.
  CarryOutTheTask(game);
  EXPECT_FALSE(game.Read(Form3->Visible));
  EXPECT_FALSE(game.Read(Form2->Visible));
  Acknowledge(game, Victory);
  EXPECT_EQ(StatsOf(game), (Stats{"30", "40", "10"}));

  // The credits, and the end.
  EXPECT_TRUE(game.Read(Form4->Visible));
  game.Click(Form4->Button1);
  EXPECT_TRUE(game.Ended());
  EXPECT_EQ(game.ExitCode(), 0);
}

}  // namespace
