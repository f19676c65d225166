// The prologue played through its window: the level-up, the devil's script, the animations,
// the answers and the riddles.
#include <gtest/gtest.h>

#include <vector>

#include "hub/Unit2.h"
#include "prologue/Unit1.h"
#include "shell/Zulmara.h"
#include "tests/driver/Driver.h"

using driver::Program;

namespace {

const char* const Step0 =
    "Где ты нашёл эту программу, смертный? Это совершенно секретная разработка из самых глубин "
    "информационного ада!";
const char* const Step1 =
    "Ты думал, что от нажатия одной кнопки можешь стать хакером? Мой господин не позволит "
    "этого!";
const char* const Step2 =
    "Теперь ты снова станешь нубом! Ты не будешь знать даже как включить компьютер! Начинай "
    "свой путь заново!";
const char* const Step4 = "Теперь ты не сможешь так быстро прокачаться! Начинай всё заново!";
const char* const Step6Message =
    "Зря Вы разозлили дьявола. Вас назначили сисадмином над такими же нубами. Через год Вас "
    "убило футбольным мячом на Чемпионате Мира.";
const char* const Step14Message =
    "Чёрт убил Вас, т.е. забрал с собой в ад. Теперь Вас ждут другие приключения!";

// What a riddle step puts on screen: the devil's words, the riddle's first words, the answers.
struct Riddle {
  const char* speech;
  const char* opening;
  const char* answers[3];
};
const Riddle Riddles[] = {
    {"Отгадай загадку, которую я тебе послал.",
     "Юзер Вася Чайников решил приобрести себе компьютер.",
     {"250 у.е.", "Нисколько. Он зря потратил 750 у.е.", "Я не умею считать"}},
    {"Я отправил тебе следующую загадку.",
     "Хакер Вова Крутой написал программу...",
     {"Да фиг он теперь подберёт!", "За четыре часа.", "Опять арифметика?!"}},
    {"Последняя загадка. Если не ответишь, я заберу твою душу.",
     "Юзер Вася Чайников узнал, что у хакера Вовы Крутого",
     {"Пусть купит себе CD-ROM и не парится!", "52 часа.",
      "Я посчитал! 52 раза сбегает за пивком!"}},
};

// The devil's replies, by the number of riddles posed so far and then by the answer.
const char* const Replies[4][3] = {
    {"Что?! Я то уйду, но что будет с тобой? Я передам это послание своему господину.",
     "Ацких снов! До свидания, ламер. Лет через 100500 увидимся!",
     "Хочешь сыграть со мной в загадки за кач? К сожалению у меня нет высоких полномочий. Могу "
     "помочь прокачаться только до чайника."},
    {"Считать умеешь. Но логики не хватает. Не быть тебе программистом. Пока.",
     "Какой ты умный! Ну что ж, пойдём дальше.",
     "О, демоны! Кто такого идиота мне послал?! Разорвись твой компьютер (в прямом смысле "
     "заклинания)!"},
    {"Вот это да! Кэп негодует! Его место скоро займут! Next!",
     "Не шути так! После правильного ответа на первый вопрос нереально так потупеть! Ты взорвал "
     "наши мозги (заклинание?)!",
     "Facepalm. Полное рукалицо."},
    {"Ты чё у кэпа хлеб отбираешь? Мы с ним кореша! Пошли познакомлю с чемпионом по боксу!",
     "Ну что, ты правильно ответил на вопросы Кэпа. Но раз мой кореш негодует, а мне надо "
     "повышать призываемость в ад, я нарушу своё слово и заберу тебя!",
     "Какое нафиг пиво? Посчитал то ты правильно, но надо в часах. Пойдёшь со мной."},
};

// Ticks of the phases from a 267 x 111 strip.
constexpr int SweepMs = 13 * 300;    // 12 moves of the bar and the tick that ends the sweep
constexpr int GrowthMs = 32 * 50;    // 111 -> 266 and the tick that ends the growth
constexpr int WideningMs = 38 * 50;  // 267 -> 452 and the tick that ends the widening

TLabel* AnswerLabel(int answer) {
  TLabel* const answers[] = {Form1->Answer1, Form1->Answer2, Form1->Answer3};
  return answers[answer - 1];
}

void ExpectAnswers(Program& game, const char* const (&captions)[3]) {
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(game.Read(AnswerLabel(a)->Caption), captions[a - 1]) << "Answer" << a;
  }
}

// The usual course up to a question point: 0 is the first question, 1 to 3 the riddles,
// reached through the winning answers.
void ReachQuestionPoint(Program& game, int point) {
  game.Click(Form1->Button1);
  game.Advance(SweepMs + GrowthMs);
  game.Click(Form1);  // step 1
  game.Click(Form1);  // step 2
  game.Click(Form1);  // step 3: the bar goes back down
  game.Advance(SweepMs);
  game.Click(Form1);  // step 4
  game.Click(Form1);  // step 5: the window widens
  game.Advance(WideningMs);
  const int winning[] = {3, 2, 1};
  for (int i = 0; i < point; ++i) {
    ASSERT_FALSE(game.Ended());
    game.Click(AnswerLabel(winning[i]));
    game.Click(Form1);
  }
  const int step[] = {5, 8, 10, 12};
  ASSERT_EQ(game.Read(DialogStep), step[point]);
  ASSERT_FALSE(game.Ended());
}

// While the window is disabled neither a click nor its close box does anything.
void ExpectInputIgnored(Program& game, int step) {
  game.Click(Form1);
  game.CloseBox(Form1);
  ASSERT_FALSE(game.Ended());
  EXPECT_EQ(game.Read(DialogStep), step);
}

TEST(Prologue, UsualCourseFromLevelUpToNext) {
  Program game(RunGame);
  EXPECT_EQ(game.Read(Form1->Width), 267);
  EXPECT_EQ(game.Read(Form1->Height), 111);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 0);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), "");

  // "Качнуться": the step-0 speech, out of view; the window and the button go dead.
  game.Click(Form1->Button1);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step0);
  EXPECT_FALSE(game.Read(Form1->Enabled));
  EXPECT_FALSE(game.Read(Form1->Button1->Enabled));

  // The bar rises by 5 every 300 ms up to 60 and stops there; the 13th tick hands over.
  for (int tick = 1; tick <= 12; ++tick) {
    game.Advance(300);
    EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 5 * tick) << "tick " << tick;
  }
  ASSERT_NO_FATAL_FAILURE(ExpectInputIgnored(game, 0));
  game.Advance(300);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 60);
  EXPECT_EQ(game.Read(Form1->Height), 111);

  // The window grows downwards by 5 every 50 ms up to 265 or a little more.
  game.Advance(50);
  EXPECT_EQ(game.Read(Form1->Height), 116);
  game.Advance(30 * 50);
  const int grown = game.Read(Form1->Height);
  EXPECT_GE(grown, 265);
  EXPECT_LE(grown, 269);
  EXPECT_EQ(game.Read(Form1->Width), 267);
  ASSERT_NO_FATAL_FAILURE(ExpectInputIgnored(game, 0));
  game.Write(Form1->Label3->Caption, "");  // to see the speech written again
  game.Advance(50);
  EXPECT_EQ(game.Read(Form1->Height), grown);
  EXPECT_TRUE(game.Read(Form1->Enabled));
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step0);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 60);
  EXPECT_FALSE(game.Read(Form1->Button1->Enabled));

  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step1);
  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step2);

  // Step 3: the bar sweeps back down to 0 with the window dead.
  game.Click(Form1);
  EXPECT_FALSE(game.Read(Form1->Enabled));
  for (int tick = 1; tick <= 12; ++tick) {
    game.Advance(300);
    EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 60 - 5 * tick) << "tick " << tick;
  }
  ASSERT_NO_FATAL_FAILURE(ExpectInputIgnored(game, 3));
  game.Advance(300);
  EXPECT_TRUE(game.Read(Form1->Enabled));
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step2);

  // Step 4: the top of the scale becomes "Чайник", the label keeping its left edge.
  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step4);
  EXPECT_EQ(game.Read(Form1->Label2->Caption), "Чайник");
  EXPECT_EQ(game.Read(Form1->Label2->Left), 216);
  EXPECT_GT(game.Read(Form1->Label2->Width), 31);

  // Step 5: the answers, and the window widens to the right while it takes clicks.
  game.Click(Form1);
  ExpectAnswers(game, {"Послать", "Пойти спать", "Предложить поиграть"});
  EXPECT_TRUE(game.Read(Form1->Enabled));
  game.Advance(50);
  EXPECT_EQ(game.Read(Form1->Width), 272);
  game.Advance(WideningMs - 50);
  const int wide = game.Read(Form1->Width);
  EXPECT_GE(wide, 450);
  EXPECT_LE(wide, 454);
  game.Advance(1000);
  EXPECT_EQ(game.Read(Form1->Width), wide);
  EXPECT_EQ(game.Read(Form1->Height), grown);

  // The winning answers, each followed by a click on the window: the riddles, the bar rising.
  const int winning[] = {3, 2, 1};
  const int bar[] = {0, 30, 60};
  for (int r = 0; r < 3; ++r) {
    game.Click(AnswerLabel(winning[r]));
    game.Click(Form1);
    SCOPED_TRACE(r + 1);
    ASSERT_FALSE(game.Ended());
    ASSERT_FALSE(game.BoxOpen());
    EXPECT_EQ(game.Read(Form1->Label3->Caption), Riddles[r].speech);
    EXPECT_TRUE(game.Read(Form1->Memo1->Text).starts_with(Riddles[r].opening));
    EXPECT_TRUE(game.Read(Form1->Memo1->Visible));
    ExpectAnswers(game, Riddles[r].answers);
    EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), bar[r]);
  }
  game.Click(Form1->Answer2);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 100);
  game.Click(Form1);
  EXPECT_EQ(game.OpenBox().text, Step14Message);
  game.Answer(IDOK);
  ASSERT_FALSE(game.Ended());
  EXPECT_FALSE(game.Read(Form1->Memo1->Visible));
  EXPECT_TRUE(game.Read(Form1->Button2->Visible));
  EXPECT_EQ(game.Read(Form1->Button2->Caption), "Далее");

  game.Click(Form1->Button2);
  EXPECT_TRUE(game.Read(Form2->Visible));
  EXPECT_FALSE(game.Read(Form1->Visible));
  EXPECT_FALSE(game.Ended());
}

// Each answer at each question point, or a click on the window instead, and then one click
// on the window: the step it runs and how the prologue goes on or ends.
TEST(Prologue, AnswersDecideWhatTheNextClickOnTheWindowRuns) {
  const struct {
    int point;
    int answer;  // 0: none, a click on the window instead
    int stepAfterAnswer;
    int bar;             // after the answer
    const char* speech;  // the devil's words after the answer
  } cases[] = {
      {0, 1, 5, 0, Replies[0][0]},   {0, 2, 6, 0, Replies[0][1]},
      {0, 3, 7, 0, Replies[0][2]},   {0, 0, 5, 0, Step4},
      {1, 1, 8, 0, Replies[1][0]},   {1, 2, 9, 30, Replies[1][1]},
      {1, 3, 8, 0, Replies[1][2]},   {1, 0, 8, 0, Riddles[0].speech},
      {2, 1, 11, 60, Replies[2][0]}, {2, 2, 10, 30, Replies[2][1]},
      {2, 3, 10, 30, Replies[2][2]}, {2, 0, 10, 30, Riddles[1].speech},
      {3, 1, 12, 60, Replies[3][0]}, {3, 2, 13, 100, Replies[3][1]},
      {3, 3, 12, 60, Replies[3][2]}, {3, 0, 12, 60, Riddles[2].speech},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "question point " << c.point << ", answer " << c.answer);
    Program game(RunGame);
    ASSERT_NO_FATAL_FAILURE(ReachQuestionPoint(game, c.point));
    if (c.answer != 0) game.Click(AnswerLabel(c.answer));
    EXPECT_EQ(game.Read(Form1->Label3->Caption), c.speech);
    EXPECT_EQ(game.Read(DialogStep), c.stepAfterAnswer);
    EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), c.bar);

    game.Click(Form1);
    const int step = c.stepAfterAnswer + 1;
    if (step == 6 || step == 14) {
      // A message first; the handler goes on only once it is closed.
      ASSERT_TRUE(game.BoxOpen());
      const driver::Box box = game.OpenBox();
      EXPECT_EQ(box.text, step == 6 ? Step6Message : Step14Message);
      EXPECT_EQ(box.caption, "Зульмара");
      EXPECT_FALSE(game.Ended());
      if (step == 14) {
        EXPECT_TRUE(game.Read(Form1->Memo1->Visible));
        EXPECT_FALSE(game.Read(Form1->Button2->Visible));
      }
      game.Answer(IDOK);
    }
    if (step == 14) {
      ASSERT_FALSE(game.Ended());
      EXPECT_FALSE(game.Read(Form1->Memo1->Visible));
      EXPECT_TRUE(game.Read(Form1->Button2->Visible));
      EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 100);
    } else if (step == 8 || step == 10 || step == 12) {
      const Riddle& riddle = Riddles[(step - 8) / 2];
      ASSERT_FALSE(game.Ended());
      EXPECT_FALSE(game.BoxOpen());
      EXPECT_EQ(game.Read(Form1->Label3->Caption), riddle.speech);
      EXPECT_TRUE(game.Read(Form1->Memo1->Text).starts_with(riddle.opening));
      ExpectAnswers(game, riddle.answers);
    } else {
      EXPECT_TRUE(game.Ended()) << "step " << step;
      EXPECT_FALSE(game.BoxOpen());
      EXPECT_EQ(game.ExitCode(), 0);
    }
  }
}

// The replies follow the riddles posed so far, the window's click plays the step the answers
// have raised: answers clicked again, double-clicked, or a riddle posed out of turn drive the
// two apart. Each move is followed by what the player then sees.
TEST(Prologue, RepliesFollowTheRiddlesPosedNotTheStep) {
  enum Kind { Answer, DoubleAnswer, Window };
  struct Move {
    Kind kind;
    int answer;          // 1 to 3 for Answer and DoubleAnswer
    const char* speech;  // the devil's words afterwards
    int step;
    int bar;
    bool memo;                  // the riddle's memo in view
    const char* box = nullptr;  // a message the window's click brings, closed with OK
    bool ended = false;         // the program has ended without a word
  };
  const struct {
    const char* what;
    int point;  // the question point reached in the usual course, as ReachQuestionPoint
    std::vector<Move> moves;
  } cases[] = {
      {"\"Пойти спать\" twice moves on as far as \"Предложить поиграть\"",
       0,
       {{Answer, 2, Replies[0][1], 6, 0, false},
        {Answer, 2, Replies[0][1], 7, 0, false},
        {Window, 0, Riddles[0].speech, 8, 0, true},
        {Answer, 2, Replies[1][1], 9, 30, true}}},
      {"\"Предложить поиграть\" twice: the second riddle out of turn, judged as the first",
       0,
       {{Answer, 3, Replies[0][2], 7, 0, false},
        {Answer, 3, Replies[0][2], 9, 0, false},
        {Window, 0, Riddles[1].speech, 10, 0, false},
        {Answer, 1, Replies[1][0], 10, 0, false},   // the second riddle's own winner loses here
        {Answer, 2, Replies[1][1], 11, 30, false},  // and "За четыре часа." wins
        {Window, 0, Riddles[2].speech, 12, 30, false},
        {Answer, 1, Replies[2][0], 13, 60, false}}},
      {"the first riddle's winning answer twice",
       1,
       {{Answer, 2, Replies[1][1], 9, 30, true},
        {Answer, 2, Replies[1][1], 10, 60, true},
        {Window, 0, nullptr, 0, 0, false, nullptr, true}}},
      {"losing answers first do not decide: the winning one still moves on",
       2,
       {{Answer, 2, Replies[2][1], 10, 30, true},
        {Answer, 3, Replies[2][2], 10, 30, true},
        {Answer, 1, Replies[2][0], 11, 60, true},
        {Window, 0, Riddles[2].speech, 12, 60, true}}},
      {"\"52 часа.\" twice: past step 14, which never comes",
       3,
       {{Answer, 2, Replies[3][1], 13, 100, true},
        {Answer, 2, Replies[3][1], 14, 100, true},
        {Window, 0, Replies[3][1], 15, 100, true},
        {Answer, 3, Replies[3][2], 15, 100, true}}},
      {"after step 14 the answers still reply with the last riddle's words",
       3,
       {{Answer, 2, Replies[3][1], 13, 100, true},
        {Window, 0, Replies[3][1], 14, 100, false, Step14Message},
        {Answer, 1, Replies[3][0], 14, 100, false},
        {Answer, 2, Replies[3][1], 15, 100, false},
        {Window, 0, Replies[3][1], 16, 100, false}}},
      {"a double click on an answer counts once",
       0,
       {{DoubleAnswer, 3, Replies[0][2], 7, 0, false},
        {Window, 0, Riddles[0].speech, 8, 0, true},
        {DoubleAnswer, 2, Replies[1][1], 9, 30, true},
        {Window, 0, Riddles[1].speech, 10, 30, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program game(RunGame);
    ASSERT_NO_FATAL_FAILURE(ReachQuestionPoint(game, c.point));
    int number = 0;
    for (const Move& move : c.moves) {
      SCOPED_TRACE(testing::Message() << "move " << ++number);
      switch (move.kind) {
        case Answer:
          game.Click(AnswerLabel(move.answer));
          break;
        case DoubleAnswer:
          game.DoubleClick(AnswerLabel(move.answer));
          break;
        case Window:
          game.Click(Form1);
          break;
      }
      if (move.box != nullptr) {
        ASSERT_TRUE(game.BoxOpen());
        EXPECT_EQ(game.OpenBox().text, move.box);
        game.Answer(IDOK);
      }
      EXPECT_FALSE(game.BoxOpen());
      ASSERT_EQ(game.Ended(), move.ended);
      if (move.ended) {
        EXPECT_EQ(game.ExitCode(), 0);
        break;
      }
      EXPECT_EQ(game.Read(Form1->Label3->Caption), move.speech);
      EXPECT_EQ(game.Read(DialogStep), move.step);
      EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), move.bar);
      EXPECT_EQ(game.Read(Form1->Memo1->Visible), move.memo);
    }
  }
}

TEST(Prologue, ClicksBeforeLevelUpPlayTheScriptOutOfView) {
  Program game(RunGame);
  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step1);
  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), Step2);

  // The bar is already at its minimum: the sweep ends on its first tick.
  game.Click(Form1);
  EXPECT_FALSE(game.Read(Form1->Enabled));
  game.Advance(299);
  EXPECT_FALSE(game.Read(Form1->Enabled));
  game.Advance(1);
  EXPECT_TRUE(game.Read(Form1->Enabled));
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 0);

  game.Click(Form1);
  EXPECT_EQ(game.Read(Form1->Label2->Caption), "Чайник");
  game.Click(Form1);
  game.Advance(WideningMs);
  EXPECT_GE(game.Read(Form1->Width), 450);
  EXPECT_EQ(game.Read(Form1->Height), 111);
  ExpectAnswers(game, {"Послать", "Пойти спать", "Предложить поиграть"});

  game.Click(Form1);
  EXPECT_EQ(game.OpenBox().text, Step6Message);
  EXPECT_FALSE(game.Ended());
  game.Answer(IDOK);
  EXPECT_TRUE(game.Ended());
  EXPECT_EQ(game.ExitCode(), 0);
}

// Past step 3 the bar only ever sweeps down: "Качнуться" brings neither the rise nor the devil.
TEST(Prologue, LevelUpAfterStepThreeSweepsTheBarDown) {
  const struct {
    const char* what;
    int bar;  // when "Качнуться" is pressed
  } cases[] = {{"bar at its minimum", 0}, {"bar raised by a right answer", 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program game(RunGame);
    for (int i = 0; i < 3; ++i) game.Click(Form1);
    game.Advance(300);
    if (c.bar != 0) {
      game.Click(Form1);  // step 4
      game.Click(Form1);  // step 5
      game.Advance(WideningMs);
      // The strip shows only the top of the group box: "Пойти спать" twice moves on as far
      // as "Предложить поиграть" would.
      game.Click(Form1->Answer2);
      game.Click(Form1->Answer2);
      game.Click(Form1);  // step 8, the first riddle
      game.Click(Form1->Answer2);
    }
    ASSERT_EQ(game.Read(Form1->ProgressBar1->Position), c.bar);

    game.Click(Form1->Button1);
    EXPECT_EQ(game.Read(DialogStep), 0);
    EXPECT_EQ(game.Read(Form1->Label3->Caption), Step0);
    EXPECT_FALSE(game.Read(Form1->Enabled));
    for (int tick = 1; tick <= c.bar / 5; ++tick) {
      game.Advance(300);
      EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), c.bar - 5 * tick);
      EXPECT_FALSE(game.Read(Form1->Enabled));
    }
    game.Advance(300);
    EXPECT_TRUE(game.Read(Form1->Enabled));
    game.Advance(10000);
    EXPECT_EQ(game.Read(Form1->Height), 111) << "the devil stays out of view";
    EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 0);
    EXPECT_FALSE(game.Read(Form1->Button1->Enabled));

    game.Click(Form1);
    EXPECT_EQ(game.Read(Form1->Label3->Caption), Step1);
  }
}

// "52 часа." counts once per click: double-clicked it leads to step 14; clicked twice, past it,
// and the prologue is stuck until the window is closed.
TEST(Prologue, LastWinningAnswerCountsOncePerClick) {
  for (const bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "clicked twice" : "double-clicked");
    Program game(RunGame);
    ASSERT_NO_FATAL_FAILURE(ReachQuestionPoint(game, 3));
    if (twice) {
      game.Click(Form1->Answer2);
      game.Click(Form1->Answer2);
    } else {
      game.DoubleClick(Form1->Answer2);
    }
    EXPECT_EQ(game.Read(DialogStep), twice ? 14 : 13);
    game.Click(Form1);
    if (!twice) {
      EXPECT_EQ(game.OpenBox().text, Step14Message);
      game.Answer(IDOK);
      EXPECT_TRUE(game.Read(Form1->Button2->Visible));
      continue;
    }
    for (int i = 0; i < 3; ++i) game.Click(Form1);
    EXPECT_FALSE(game.BoxOpen());
    EXPECT_FALSE(game.Ended());
    EXPECT_TRUE(game.Read(Form1->Memo1->Visible));
    EXPECT_FALSE(game.Read(Form1->Button2->Visible));
    game.Click(Form1->Answer1);  // the answers still reply
    EXPECT_EQ(game.Read(Form1->Label3->Caption),
              "Ты чё у кэпа хлеб отбираешь? Мы с ним кореша! Пошли познакомлю с чемпионом по "
              "боксу!");
    game.CloseBox(Form1);
    EXPECT_TRUE(game.Ended());
    EXPECT_EQ(game.ExitCode(), 0);
  }
}

TEST(Prologue, OnlyTheBareWindowAndTheDisabledLevelUpButtonAdvanceTheScript) {
  Program game(RunGame);
  ASSERT_NO_FATAL_FAILURE(ReachQuestionPoint(game, 1));
  const std::string speech = game.Read(Form1->Label3->Caption);
  for (TControl* control :
       std::initializer_list<TControl*>{Form1->Label1, Form1->Label2, Form1->Label3, Form1->Image1,
                                        Form1->ProgressBar1, Form1->Memo1}) {
    game.Click(control);
  }
  game.ClickAt(Form1, 264 + 152, 16 + 60);  // the group box, right of the answers
  game.ClickAt(Form1, 264 + 8, 16 + 117);   // ... and below them
  EXPECT_EQ(game.Read(DialogStep), 8);
  EXPECT_EQ(game.Read(Form1->Label3->Caption), speech);
  EXPECT_FALSE(game.Ended());

  game.Click(Form1->Button1);  // disabled since the level-up: a click on the window, step 9
  EXPECT_TRUE(game.Ended());
  EXPECT_FALSE(game.BoxOpen());
  EXPECT_EQ(game.ExitCode(), 0);
}

TEST(Prologue, ClosingTheWindowEndsTheProgramWithoutAWord) {
  const struct {
    const char* when;
    std::function<void(Program&)> play;
  } cases[] = {
      {"right after a winning answer",
       [](Program& game) {
         ASSERT_NO_FATAL_FAILURE(ReachQuestionPoint(game, 3));
         game.Click(Form1->Answer2);
       }},
      {"while the window widens",
       [](Program& game) {
         for (int i = 0; i < 3; ++i) game.Click(Form1);
         game.Advance(300);
         game.Click(Form1);
         game.Click(Form1);
         game.Advance(10 * 50);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    Program game(RunGame);
    c.play(game);
    game.CloseBox(Form1);
    EXPECT_FALSE(game.BoxOpen());
    EXPECT_TRUE(game.Ended());
    EXPECT_EQ(game.ExitCode(), 0);
  }
}

}  // namespace
