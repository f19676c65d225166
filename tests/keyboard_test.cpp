// The whole game played with the keyboard alone: Tab and Shift+Tab to move, Enter to click a
// label or press a button, Space to move the devil's script on, Enter and Esc in the boxes.
// Going from one window to another is the desktop's business (its window switcher): the
// keys go to the window named in each call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/Zulmara.h"
#include "tests/game_steps.h"

using driver::Program;
using namespace steps;

namespace {

// Tab until the control has the focus; fails when the keys cannot reach it.
void TabTo(Program& game, TForm* form, TControl* control) {
  for (int tabs = 0; tabs < 20 && game.Focused(form) != control; ++tabs) {
    game.Key(form, keys::Tab);
  }
  ASSERT_EQ(game.Focused(form), control) << "Tab does not reach it";
}

// Moves the focus to the label or button and presses Enter on it.
void Choose(Program& game, TForm* form, TControl* control) {
  TabTo(game, form, control);
  game.Key(form, keys::Return);
}

void Space(Program& game) { game.Key(Form1, keys::Space); }

// "Качнуться" has the focus at the start; Space presses it, then moves the script on.
void ToTheAnswersByKeys(Program& game) {
  ASSERT_EQ(game.Focused(Form1), Form1->Button1);
  Space(game);
  game.Advance(13 * 300 + 32 * 50);
  EXPECT_GE(game.Read(Form1->Height), 265);
  for (int step = 1; step <= 3; ++step) Space(game);
  game.Advance(13 * 300);
  Space(game);
  EXPECT_EQ(game.Read(Form1->Label2->Caption), "Чайник");
  Space(game);
  game.Advance(38 * 50);
  ASSERT_EQ(game.Read(DialogStep), 5);
}

TEST(Keyboard, TheWholeGameIsWonWithTheKeysAlone) {
  Program game(RunGame);
  ToTheAnswersByKeys(game);
  Choose(game, Form1, Form1->Answer3);
  for (TLabel* answer : {Form1->Answer2, Form1->Answer1, Form1->Answer2}) {
    Space(game);  // the next riddle, whatever has the focus
    Choose(game, Form1, answer);
  }
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 100);
  Space(game);
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().text,
            "Чёрт убил Вас, т.е. забрал с собой в ад. Теперь Вас ждут другие приключения!");
  game.KeyToBox(keys::Return);
  Choose(game, Form1, Form1->Button2);  // "Далее"
  ASSERT_TRUE(game.Read(Form2->Visible));

  // The hub: the introduction, then the tasks.
  for (int page = 0; page < 4; ++page) Choose(game, Form2, Form2->Label2);
  EXPECT_EQ(game.Read(Form2->Label1->Caption), LastPage);
  Choose(game, Form2, Form2->Button1);
  ASSERT_TRUE(game.Read(Form3->Visible));

  const auto task = [&] { Choose(game, Form3, Form3->Label2); };
  const auto showdown = [&] {
    TabTo(game, Form2, Form2->Button2);
    game.Key(Form2, keys::Space);  // Space presses a button as Enter does
    ASSERT_TRUE(game.BoxOpen());
    EXPECT_EQ(game.OpenBox().text, Fought);
    game.KeyToBox(keys::Return);
  };
  const auto ask = [&](TButton* button, int answer) {
    Choose(game, Form2, button);
    ASSERT_TRUE(game.BoxOpen());
    EXPECT_EQ(game.OpenBox().caption, String(button->Caption));
    game.KeyToBox(answer);
  };
  task();  // Billy's shares
  showdown();
  ask(Form2->Button3, keys::Escape);  // Esc says no
  EXPECT_EQ(StatsOf(game), (Stats{"100", "70", "5"}));
  ask(Form2->Button3, keys::Return);  // Enter says yes
  EXPECT_EQ(StatsOf(game), (Stats{"100", "20", "35"}));
  task();  // the sinner
  ask(Form2->Button4, keys::Return);
  task();  // the headman
  EXPECT_EQ(game.Read(Form3->GroupBox1->Caption), "Влиятельный чёрт:");
  for (int shift = 0; shift < 6; ++shift) ask(Form2->Button4, keys::Return);
  ask(Form2->Button3, keys::Return);
  for (int fight = 0; fight < 9; ++fight) showdown();
  EXPECT_EQ(StatsOf(game), (Stats{"30", "140", "10"}));
  EXPECT_EQ(game.Read(Form2->Label1->Caption), Praise);

  task();  // the fight with the devil
  ASSERT_TRUE(game.BoxOpen());
  EXPECT_EQ(game.OpenBox().text, Victory);
  game.KeyToBox(keys::Return);
  ASSERT_TRUE(game.Read(Form4->Visible));
  Choose(game, Form4, Form4->Label4);  // the author's page
  EXPECT_EQ(game.OpenedUrls(), std::vector<std::string>{"http://melvigor.example"});
  Choose(game, Form4, Form4->Button1);  // "GAME OVER"
  EXPECT_TRUE(game.Ended());
  EXPECT_EQ(game.ExitCode(), 0);
}

// The hub opened with the keys shows at once which label Enter will click; opened with the
// mouse, it looks as it always has.
TEST(Keyboard, AWindowOpenedWithTheKeysShowsWhereItsFocusIs) {
  if (!driver::SeesPixels()) GTEST_SKIP() << "compares the focus rectangle's pixels";
  const auto look = [](Program& game) { return game.Look(Form2->Label2); };
  const auto openTheHub = [&](bool keys) {
    Program game(RunGame);
    const driver::Image unfocused = look(game);
    game.On([] {
      Form1->Width = 460;  // grown over "Далее", as the prologue's end finds it
      Form1->Height = 270;
      Form1->Button2->Visible = true;
    });
    if (keys) {
      Choose(game, Form1, Form1->Button2);
    } else {
      game.Click(Form1->Button2);
    }
    EXPECT_EQ(game.Focused(Form2), Form2->Label2);
    return look(game) != unfocused;
  };
  EXPECT_FALSE(openTheHub(false)) << "opened with the mouse: no focus rectangle";
  EXPECT_TRUE(openTheHub(true)) << "opened with the keys: a focus rectangle";
}

TEST(Keyboard, TheDevilsEndingsAreReachedWithTheKeys) {
  const struct {
    const char* what;
    TLabel* TForm1::*answer;  // nullptr: Space instead of an answer
    const char* message;      // nullptr: the program ends without one
  } cases[] = {
      {"no answer at the first question", nullptr,
       "Зря Вы разозлили дьявола. Вас назначили сисадмином над такими же нубами. Через год Вас "
       "убило футбольным мячом на Чемпионате Мира."},
      {"\"Пойти спать\"", &TForm1::Answer2, nullptr},
  };
  for (const auto& c : cases) {
    Program game(RunGame);
    ToTheAnswersByKeys(game);
    if (c.answer != nullptr) Choose(game, Form1, Form1->*c.answer);
    Space(game);
    if (c.message != nullptr) {
      ASSERT_TRUE(game.BoxOpen()) << c.what;
      EXPECT_EQ(game.OpenBox().text, c.message) << c.what;
      game.KeyToBox(keys::Return);
    }
    EXPECT_TRUE(game.Ended()) << c.what;
    EXPECT_EQ(game.ExitCode(), 0) << c.what;
  }
}

// A mouse player at the first riddle clicks into its text to read on and presses the keys
// that scroll a text: the riddle stays, whichever key it is. At a riddle a click on the bare
// window would end the game.
TEST(Keyboard, TheRiddlesTextKeepsItsKeys) {
  Program game(RunGame);
  game.Click(Form1->Button1);
  game.Advance(13 * 300 + 32 * 50);
  for (int step = 1; step <= 3; ++step) game.Click(Form1);
  game.Advance(13 * 300);
  game.Click(Form1);
  game.Click(Form1);
  game.Advance(38 * 50);
  game.Click(Form1->Answer3);
  game.Click(Form1);
  ASSERT_EQ(game.Read(DialogStep), 8);
  const String riddle = game.Read(Form1->Memo1->Text);
  game.Click(Form1->Memo1);
  ASSERT_EQ(game.Focused(Form1), Form1->Memo1);

  const struct {
    const char* what;
    int key, modifiers = 0, repeats = 0;
  } keys[] = {
      {"Space", keys::Space},
      {"Space held", keys::Space, 0, 5},
      {"Shift+Space", keys::Space, keys::Shift},
      {"Enter", keys::Return},
      {"Enter on the keypad", keys::Enter, keys::Keypad},
      {"Ctrl+Enter", keys::Return, keys::Ctrl},
      {"PageDown", keys::PageDown},
      {"PageUp", keys::PageUp},
      {"Down", keys::Down},
      {"Up", keys::Up},
      {"Left", keys::Left},
      {"Right", keys::Right},
      {"Home", keys::Home},
      {"End", keys::End},
      {"Esc", keys::Escape},
  };
  for (const auto& k : keys) {
    game.Key(Form1, k.key, k.modifiers, k.repeats);
    ASSERT_FALSE(game.Ended()) << k.what;
    EXPECT_EQ(game.Read(DialogStep), 8) << k.what;
    EXPECT_EQ(game.Read(Form1->Memo1->Text), riddle) << k.what;
    EXPECT_EQ(game.Focused(Form1), Form1->Memo1) << k.what;
  }

  // Out of the text with the keys, Space clicks the window again: the riddle unanswered.
  game.Key(Form1, keys::Tab);
  EXPECT_NE(game.Focused(Form1), Form1->Memo1);
  Space(game);
  EXPECT_TRUE(game.Ended());
  EXPECT_EQ(game.ExitCode(), 0);
}

// The credits open on "GAME OVER": Enter ends the game, and Tab reaches the author's page.
TEST(Keyboard, TheCreditsOpenOnGameOver) {
  for (const bool tab : {false, true}) {
    Program game(RunGame);
    game.On([] {
      Form1->Hide();
      Form4->Show();
    });
    ASSERT_EQ(game.Focused(Form4), Form4->Button1);
    if (tab) {
      game.Key(Form4, keys::Tab);
      EXPECT_EQ(game.Focused(Form4), Form4->Label4);
      game.Key(Form4, keys::Tab);
      ASSERT_EQ(game.Focused(Form4), Form4->Button1);
    }
    game.Key(Form4, keys::Return);
    EXPECT_TRUE(game.Ended());
    EXPECT_EQ(game.ExitCode(), 0);
  }
}

// Each window opens on its first designed tab stop that the player can use.
TEST(Keyboard, EachWindowOpensOnItsFirstUsableTabStop) {
  Program game(RunGame);
  EXPECT_EQ(game.Focused(Form1), Form1->Button1);
  ArriveInTheHub(game);
  EXPECT_EQ(game.Focused(Form2), Form2->Label2) << "the buttons wait for the introduction";
  ReadTheIntroduction(game);
  game.Click(Form2->Button1);
  EXPECT_EQ(game.Focused(Form3), Form3->Label2) << "no designed tab stop";
}

// The prologue's strip: the level-up button, disabled once pressed, leaves the focus to no
// one. Switching to another program and back must not put it on an answer beyond the edge.
TEST(Keyboard, AnActivatedWindowKeepsItsFocusInView) {
  Program game(RunGame);
  game.Click(Form1->Button1);
  game.Advance(13 * 300 + 32 * 50);
  game.Activate(nullptr);
  game.Activate(Form1);
  for (TLabel* answer : {Form1->Answer1, Form1->Answer2, Form1->Answer3}) {
    EXPECT_NE(game.Focused(Form1), answer);
  }
  Space(game);
  EXPECT_EQ(game.Read(DialogStep), 1);
}

// The devil's script clicked on before the level-up, up to the answers: the window starts to
// widen over them while "Качнуться" still has the focus.
void ClickToTheAnswersBeforeTheLevelUp(Program& game) {
  for (int step = 1; step <= 3; ++step) game.Click(Form1);
  game.Advance(300);  // the bar, at 0 already, has swept down: the window takes input again
  game.Click(Form1);
  game.Click(Form1);
  ASSERT_EQ(game.Read(DialogStep), 5);
}

// "Качнуться", pressed over the answers, is disabled and hands the focus on to the first
// answer, and Enter then clicks that answer, not the window.
TEST(Keyboard, TheLevelUpPressedOverTheAnswersHandsTheFocusToTheFirst) {
  Program game(RunGame);
  ClickToTheAnswersBeforeTheLevelUp(game);
  game.Advance(4 * 50);  // wide enough to show the first answer's left edge
  ASSERT_EQ(game.Focused(Form1), Form1->Button1);
  Space(game);
  EXPECT_EQ(game.Focused(Form1), Form1->Answer1);
  game.Advance(300);  // the bar down again, and the window enabled
  ASSERT_TRUE(game.Read(Form1->Enabled));
  game.Key(Form1, keys::Return);
  EXPECT_EQ(game.Read(DialogStep), 0) << "a click on the window would move the script on";
  EXPECT_EQ(game.Read(Form1->Label3->Caption),
            "Что?! Я то уйду, но что будет с тобой? Я передам это послание своему господину.");
}

// The level-up disables the window with it, so the focus handed on waits for the window to
// take input again; a click on another answer leaves it where it is, and Enter clicks it.
TEST(Keyboard, TheFocusTheLevelUpHandsOnOutlastsItsWindowsSweepAndAClick) {
  Program game(RunGame);
  ClickToTheAnswersBeforeTheLevelUp(game);
  game.Advance(38 * 50);  // grown over all three
  ASSERT_EQ(game.Focused(Form1), Form1->Button1);
  Space(game);
  ASSERT_FALSE(game.Read(Form1->Enabled));
  EXPECT_EQ(game.Focused(Form1), Form1->Answer1) << "while the window takes no input";
  game.Advance(300);
  ASSERT_TRUE(game.Read(Form1->Enabled));
  EXPECT_EQ(game.Focused(Form1), Form1->Answer1) << "once it takes input again";
  game.Click(Form1->Answer2);
  EXPECT_EQ(game.Read(Form1->Label3->Caption),
            "Ацких снов! До свидания, ламер. Лет через 100500 увидимся!");
  EXPECT_EQ(game.Focused(Form1), Form1->Answer1) << "a click on a label leaves the focus";
  game.Key(Form1, keys::Return);
  EXPECT_EQ(game.Read(Form1->Label3->Caption),
            "Что?! Я то уйду, но что будет с тобой? Я передам это послание своему господину.");
  EXPECT_EQ(game.Read(DialogStep), 1) << "a click on the window would move the script on";
}

// ---- The focus of a control that goes out of reach ------------------------------------

// Two buttons and a link, each of which the program may hide or disable as it is clicked.
class TFocusProbe : public TForm {
 public:
  explicit TFocusProbe(TComponent* Owner)
      : TForm(Owner, {.Caption = "Фокус",
                      .ClientWidth = 200,
                      .ClientHeight = 80,
                      .OnClick = &TFocusProbe::FormClick}) {}

  TButton* First = new TButton(this, {.Left = 8,
                                      .Top = 8,
                                      .Width = 75,
                                      .Height = 25,
                                      .Caption = "Первая",
                                      .TabOrder = 0,
                                      .OnClick = &TFocusProbe::FirstClick});
  TButton* Second = new TButton(this, {.Left = 100,
                                       .Top = 8,
                                       .Width = 75,
                                       .Height = 25,
                                       .Caption = "Вторая",
                                       .TabOrder = 1,
                                       .OnClick = &TFocusProbe::SecondClick});
  TLabel* Link = new TLabel(
      this, {.Left = 8, .Top = 48, .Caption = "Ссылка", .OnClick = &TFocusProbe::LinkClick});

  std::string clicked;  // who took each click, in turn
  std::function<void()> onFirst = [] {}, onLink = [] {};
  void FormClick(TObject*) { clicked += "window "; }
  void FirstClick(TObject*) {
    clicked += "First ";
    onFirst();
  }
  void SecondClick(TObject*) { clicked += "Second "; }
  void LinkClick(TObject*) {
    clicked += "Link ";
    onLink();
  }
};

TFocusProbe* Probe;

int RunProbe() {
  TApplication App;
  Application->CreateForm(&Probe);
  Application->Run();
  return 0;
}

std::string Name(const TControl* control) {
  if (control == nullptr) return "nothing";
  if (control == Probe->First) return "First";
  if (control == Probe->Second) return "Second";
  return control == Probe->Link ? "Link" : "?";
}

// The program hides or disables the control that has the focus, in its own click: the
// window's focus goes on to the next tab stop the player can reach, the window system's with
// it, and Enter clicks that one, not the window.
TEST(Keyboard, AControlGoingOutOfReachHandsItsFocusOn) {
  const struct {
    const char* what;
    std::function<void(Program&)> act;  // from "Первая", the first tab stop
    std::string to;
  } cases[] = {
      {"a button that its own press disables",
       [](Program& p) {
         p.On([] { Probe->onFirst = [] { Probe->First->Enabled = false; }; });
         p.Key(Probe, keys::Space);
       },
       "Second"},
      {"a button that its own press hides",
       [](Program& p) {
         p.On([] { Probe->onFirst = [] { Probe->First->Visible = false; }; });
         p.Key(Probe, keys::Return);
       },
       "Second"},
      // As the level-up does: the window takes no input meanwhile, and cannot take the focus.
      {"a button disabled with its window",
       [](Program& p) {
         p.On([] {
           Probe->onFirst = [] {
             Probe->Enabled = false;
             Probe->First->Enabled = false;
           };
         });
         p.Key(Probe, keys::Space);
         EXPECT_EQ(Name(p.Focused(Probe)), "Second") << "while the window takes no input";
         p.Write(Probe->Enabled, true);
       },
       "Second"},
      {"a link that its own click hides",
       [](Program& p) {
         p.On([] { Probe->onLink = [] { Probe->Link->Visible = false; }; });
         p.Key(Probe, keys::Tab);
         p.Key(Probe, keys::Tab);
         ASSERT_EQ(Name(p.Focused(Probe)), "Link");
         p.Key(Probe, keys::Return);
       },
       "First"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program p(RunProbe);
    ASSERT_EQ(Name(p.Focused(Probe)), "First");
    c.act(p);
    EXPECT_EQ(Name(p.Focused(Probe)), c.to);
    EXPECT_EQ(Name(p.On([] { return Probe->Focused(); })), c.to) << "the window's own word";
    p.On([] { Probe->clicked.clear(); });
    p.Key(Probe, keys::Return);
    EXPECT_EQ(p.On([] { return Probe->clicked; }), c.to + " ") << "who Enter clicked";
  }
}

// A mouse player who answers a box with Enter finds the window as the mouse left it, with no
// focus rectangle on the button they clicked.
TEST(Keyboard, ABoxAnsweredWithTheKeysShowsNoFocusAfterwards) {
  if (!driver::SeesPixels()) GTEST_SKIP() << "compares the button's pixels";
  const auto afterShowdown = [](bool enter) {
    Program game(RunGame);
    ReadyToPlay(game);
    game.Click(Form2->Button2);
    EXPECT_EQ(game.OpenBox().text, Fought);
    if (enter) {
      game.KeyToBox(keys::Return);
    } else {
      game.Answer(IDOK);
    }
    EXPECT_FALSE(game.BoxOpen());
    game.Activate(Form2);  // as the desktop gives the window back the keyboard
    return game.Look(Form2->Button2);
  };
  EXPECT_EQ(afterShowdown(true), afterShowdown(false));
}

}  // namespace
