// Random players: seeded, reproducible sequences of clicks anywhere, double clicks, keys (Tab,
// Shift+Tab, Enter, Space, Esc, letters), close boxes, waits and answers to boxes, with the
// game's invariants checked after every action.
// A failing sequence is cut down to a few actions that still fail and printed as test code.
//
//   ZULMARA_RANDOM_SEQUENCES  how many sequences (default 2000)
//   ZULMARA_RANDOM_SEED       the seed of the first; sequence i plays seed + i (default 1)
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/Zulmara.h"
#include "tests/game_steps.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZULMARA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZULMARA_ASAN 1
#endif
#endif
#ifdef ZULMARA_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

using driver::Program;

namespace {

// ---- What a player can aim at -----------------------------------------------------------

TForm* FormOf(int n) {
  switch (n) {
    case 1:
      return Form1;
    case 2:
      return Form2;
    case 3:
      return Form3;
    default:
      return Form4;
  }
}

struct Aim {
  int form;
  const char* name;
  TControl* (*control)();
  bool acts;  // has a click handler of its own
};

#define AIM(n, control, acts)                                         \
  Aim {                                                               \
    n, #control, []() -> TControl* { return Form##n->control; }, acts \
  }
const Aim Aims[] = {
    AIM(1, Label1, false),    AIM(1, Label2, false),    AIM(1, Image1, false),
    AIM(1, Label3, false),    AIM(1, Button1, true),    AIM(1, ProgressBar1, false),
    AIM(1, GroupBox1, false), AIM(1, Answer1, true),    AIM(1, Answer2, true),
    AIM(1, Answer3, true),    AIM(1, Memo1, false),     AIM(1, Button2, true),
    AIM(2, Image1, false),    AIM(2, Label1, false),    AIM(2, Label2, true),
    AIM(2, Label4, false),    AIM(2, Label6, false),    AIM(2, Label7, false),
    AIM(2, Label8, false),    AIM(2, Label9, false),    AIM(2, Label10, false),
    AIM(2, Button1, true),    AIM(2, Button2, true),    AIM(2, Button3, true),
    AIM(2, Button4, true),    AIM(3, GroupBox1, false), AIM(3, Label1, false),
    AIM(3, Label2, true),     AIM(3, Label3, false),    AIM(3, Label4, false),
    AIM(4, Image1, false),    AIM(4, Label1, false),    AIM(4, Label2, false),
    AIM(4, Label3, false),    AIM(4, Label4, true),     AIM(4, Label5, false),
    AIM(4, Button1, true),
};
#undef AIM
constexpr int AimCount = int(std::size(Aims));

int AimOf(int form, const std::string& name) {
  for (int i = 0; i < AimCount; ++i) {
    if (Aims[i].form == form && name == Aims[i].name) return i;
  }
  std::abort();
}
const int Prologue1 = AimOf(1, "Button1"), Prologue2 = AimOf(1, "Button2");
const int Answers[] = {AimOf(1, "Answer1"), AimOf(1, "Answer2"), AimOf(1, "Answer3")};
const int Intro = AimOf(2, "Label2"), Tasks = AimOf(2, "Button1"), Fight = AimOf(2, "Button2");
const int Eat = AimOf(2, "Button3"), Work = AimOf(2, "Button4"), Link = AimOf(3, "Label2");
const int Url = AimOf(4, "Label4"), GameOver = AimOf(4, "Button1");

// ---- Actions ----------------------------------------------------------------------------

enum class Kind { Click, DoubleClick, Key, CloseBox, Advance, Answer };
// Answers besides IDOK, IDYES and IDNO; Enter takes a box's default button, Yes or OK.
enum { CloseTheBox = -1, EscapeTheBox = -2, EnterTheBox = -3 };

// The keys a player presses in a window.
struct KeyChoice {
  int key, modifiers;
  const char* code;
};
const KeyChoice Keys[] = {
    {keys::Tab, 0, "keys::Tab"},       {keys::Backtab, keys::Shift, "keys::Backtab, keys::Shift"},
    {keys::Return, 0, "keys::Return"}, {keys::Enter, keys::Keypad, "keys::Enter, keys::Keypad"},
    {keys::Space, 0, "keys::Space"},   {keys::Escape, 0, "keys::Escape"},
    {keys::A, 0, "keys::A"},           {0x0419, 0, "0x0419"},  // Й
};
enum { Tab, ShiftTab, Return, Enter, Space, Escape, LetterA, LetterShortI };

struct Action {
  Kind kind = Kind::Advance;
  int form = 0;  // 1 to 4
  int aim = -1;  // the centre of this control, or else the point (x, y) of the client area
  int x = 0, y = 0;
  int amount = 0;  // milliseconds to advance, the answer, or the key (of Keys)
};

// As the test code that plays it.
std::string Describe(const Action& a) {
  std::ostringstream out;
  const std::string form = "Form" + std::to_string(a.form);
  const std::string target = a.aim >= 0 ? form + "->" + Aims[a.aim].name : form;
  const std::string at = ", " + std::to_string(a.x) + ", " + std::to_string(a.y);
  switch (a.kind) {
    case Kind::Click:
      out << (a.aim >= 0 ? "game.Click(" + target + ");" : "game.ClickAt(" + form + at + ");");
      break;
    case Kind::DoubleClick:
      out << (a.aim >= 0 ? "game.DoubleClick(" + target + ");"
                         : "game.DoubleClickAt(" + form + at + ");");
      break;
    case Kind::Key:
      out << "game.Key(" << form << ", " << Keys[a.amount].code << ");";
      break;
    case Kind::CloseBox:
      out << "game.CloseBox(" << form << ");";
      break;
    case Kind::Advance:
      out << "game.Advance(" << a.amount << ");";
      break;
    case Kind::Answer:
      out << (a.amount == CloseTheBox    ? "game.CloseOpenBox();"
              : a.amount == EscapeTheBox ? "game.KeyToBox(keys::Escape);"
              : a.amount == EnterTheBox  ? "game.KeyToBox(keys::Return);"
              : a.amount == IDYES        ? "game.Answer(IDYES);"
              : a.amount == IDNO         ? "game.Answer(IDNO);"
                                         : "game.Answer(IDOK);");
      break;
  }
  return out.str();
}

// ---- What the player sees ---------------------------------------------------------------

struct Window {
  bool visible = false, enabled = false;
  int width = 0, height = 0;  // client area
  int outerWidth = 0;
};

struct Target {
  bool live = false;  // shown and enabled: it takes the click itself
  int x = 0, y = 0;   // its centre, in its window's client coordinates
};

enum { NoFocus = -1, FocusElsewhere = -2 };

struct Seen {
  bool ended = false;
  int exitCode = 0;
  std::array<Window, 5> windows{};
  std::array<Target, AimCount> targets{};
  std::array<int, 5> focus{};  // the aim that has each window's focus, or NoFocus...
  std::array<bool, 5> focusOnButton{};
  std::string health, money, energy, hubMessage;
  int taskStage = 0;
  int dialogStep = 0;
  bool box = false;
  driver::Box top;
  bool question() const { return box && top.icon == "question"; }
};

Seen Look(Program& game) {
  Seen seen;
  if (game.Ended()) {
    seen.ended = true;
    seen.exitCode = game.ExitCode();
    return seen;
  }
  game.On([&] {
    for (int n = 1; n <= 4; ++n) {
      const driver::Rect client = game.Bounds(FormOf(n));
      seen.windows[n] = {game.Shown(FormOf(n)), bool(FormOf(n)->Enabled), client.width,
                         client.height, FormOf(n)->Width};
    }
    for (int i = 0; i < AimCount; ++i) {
      const driver::Rect bounds = game.Bounds(Aims[i].control());
      seen.targets[i] = {game.Usable(Aims[i].control()), bounds.CentreX(), bounds.CentreY()};
    }
    for (int n = 1; n <= 4; ++n) {
      const TControl* focus = game.Focused(FormOf(n));
      seen.focus[n] = focus == nullptr ? NoFocus : FocusElsewhere;
      for (int i = 0; i < AimCount; ++i) {
        if (Aims[i].form == n && Aims[i].control() == focus) {
          seen.focus[n] = i;
          seen.focusOnButton[n] = dynamic_cast<TButton*>(Aims[i].control()) != nullptr;
        }
      }
    }
    seen.health = Form2->Label6->Caption;
    seen.money = Form2->Label10->Caption;
    seen.energy = Form2->Label8->Caption;
    seen.hubMessage = Form2->Label1->Caption;
    seen.taskStage = Form3->TaskStage;
    seen.dialogStep = DialogStep;
    seen.box = game.BoxOpen();
  });
  if (seen.box) seen.top = game.OpenBox();
  return seen;
}

bool Inside(const Window& w, int x, int y) {
  return x >= 0 && y >= 0 && x < w.width && y < w.height;
}

// The control that takes a press at (x, y) of the window, or -1 for the bare window.
int AimAt(Program& game, int form, int x, int y) {
  return game.On([&] {
    for (TControl* hit = game.ControlAt(FormOf(form), x, y); hit != nullptr;
         hit = game.Parent(hit)) {
      for (int i = 0; i < AimCount; ++i) {
        if (Aims[i].form == form && Aims[i].control() == hit) return i;
      }
    }
    return -1;
  });
}

// ---- The rules every action must keep ---------------------------------------------------

const std::string FoughtText = steps::Fought;
const std::string Step6Text =
    "Зря Вы разозлили дьявола. Вас назначили сисадмином над такими же нубами. Через год Вас "
    "убило футбольным мячом на Чемпионате Мира.";
const std::string DeathText = "Это летальный исход. Прощайте.";

// A stat label holds a decimal integer as IntToStr writes it.
std::optional<int> Quantity(const std::string& caption) {
  const bool negative = !caption.empty() && caption[0] == '-';
  const std::string digits = negative ? caption.substr(1) : caption;
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && (digits.size() > 1 || negative)))
    return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const long long value = std::stoll(caption);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return int(value);
}

struct Failure {
  std::string rule;  // which rule broke: shrinking keeps to the same one
  std::string detail;
};

// What happened: the action as carried out, and what it hit.
enum { Bare = -1, NoClick = -2 };
struct Done {
  Action action;
  int hit = Bare;  // for clicks and keys: the control they click; Bare: the window's bare area
};

bool Dismisses(const Done& d) { return d.action.kind == Kind::Answer; }

bool Answered(const Done& d, const Seen& before, const std::string& caption, int answer) {
  const bool given =
      d.action.amount == answer || (answer == IDYES && d.action.amount == EnterTheBox);
  return d.action.kind == Kind::Answer && given && before.question() &&
         before.top.caption == caption;
}

// A click, by the mouse or by a key: Enter on a label that reacts to clicks or on a button,
// Space on a button, and otherwise Space, or Enter, on the window's bare area.
bool Clicks(const Done& d) {
  return d.action.kind == Kind::Click || d.action.kind == Kind::DoubleClick ||
         (d.action.kind == Kind::Key && d.hit != NoClick);
}

bool ClickOn(const Done& d, int aim) { return Clicks(d) && d.hit == aim; }

// A box is up that keeps the player's input from the window.
bool Blocked(const Seen& seen, int form) {
  return seen.box && (seen.top.owner == nullptr || seen.top.owner == FormOf(form));
}

// The ways the program may end, as the game's rules name them; "" for none.
std::string EndingBy(const Done& d, const Seen& before) {
  const Action& a = d.action;
  if (a.kind == Kind::CloseBox && !Blocked(before, a.form) && before.windows[a.form].enabled) {
    if (a.form == 1) return "the prologue window closed";
    if (a.form == 2) return "the hub closed";
    if (a.form == 4) return "the credits closed";
  }
  if (Clicks(d) && a.form == 1 && !Blocked(before, 1) && before.windows[1].enabled &&
      d.hit == Bare) {
    const int step = before.dialogStep + 1;
    if (step == 7 || step == 9 || step == 11 || step == 13) {
      return "the dialogue reached step " + std::to_string(step);
    }
  }
  if (ClickOn(d, GameOver) && !Blocked(before, 4)) return "GAME OVER";
  if (Dismisses(d) && before.box && before.top.text == Step6Text) return "the step-6 message";
  if (Dismisses(d) && before.box && before.top.text == DeathText) return "death by work";
  return "";
}

std::optional<Failure> Check(const Done& d, const Seen& before, const Seen& after) {
  if (after.ended) {
    if (EndingBy(d, before).empty()) {
      return Failure{"an unnamed ending", "the program ended by a way no rule names"};
    }
    if (after.exitCode != 0) {
      return Failure{"exit code", "exit code " + std::to_string(after.exitCode)};
    }
    return std::nullopt;
  }
  if (after.box && after.top.icon == "critical") {
    return Failure{"an exception", "an exception reached the toolkit: \"" + after.top.text + "\""};
  }
  bool onScreen = after.box;
  for (int n = 1; n <= 4; ++n) onScreen = onScreen || after.windows[n].visible;
  if (!onScreen) return Failure{"nothing on screen", "the program runs on with no window shown"};

  // Which action may change which stat, and by how much.
  std::set<int> health{0}, money{0}, energy{0};
  if (Answered(d, before, "Работа", IDYES)) health = {0, -10}, money = {0, 30};
  if (Answered(d, before, "Поесть/поспать", IDYES)) money = {0, -50}, energy = {0, 30};
  if (ClickOn(d, Fight)) energy = {0, -5};
  if (ClickOn(d, Link)) money = {0, 70, 20, -60, -100}, energy = {0, -10};
  const struct {
    const char* name;
    const std::string &was, &is;
    const std::set<int>& allowed;
    bool mayBeNegative;
  } stats[] = {{"health", before.health, after.health, health, true},
               {"money", before.money, after.money, money, false},
               {"energy", before.energy, after.energy, energy, false}};
  for (const auto& s : stats) {
    const std::optional<int> was = Quantity(s.was), is = Quantity(s.is);
    if (!is) {
      return Failure{std::string(s.name) + " not a number",
                     std::string(s.name) + " reads \"" + s.is + "\""};
    }
    if (!s.mayBeNegative && *is < 0) {
      return Failure{std::string(s.name) + " below 0", std::string(s.name) + " is " + s.is};
    }
    if (was && !s.allowed.count(*is - *was)) {
      return Failure{std::string(s.name) + " changed",
                     std::string(s.name) + " went from " + s.was + " to " + s.is};
    }
  }
  const bool stageMayRise =
      ClickOn(d, Link) || (Dismisses(d) && before.box && before.top.text == FoughtText);
  if (after.taskStage < 0 || after.taskStage > 3 || after.taskStage < before.taskStage ||
      after.taskStage > before.taskStage + (stageMayRise ? 1 : 0)) {
    return Failure{"TaskStage", "TaskStage went from " + std::to_string(before.taskStage) + " to " +
                                    std::to_string(after.taskStage)};
  }
  return std::nullopt;
}

// ---- Playing ----------------------------------------------------------------------------

// Carries out the action if it fits what is on screen; nullopt when it does not.
std::optional<Done> Perform(Program& game, const Seen& seen, const Action& a) {
  Done done{a};
  switch (a.kind) {
    case Kind::Click:
    case Kind::DoubleClick: {
      const Window& window = seen.windows[a.form];
      int x = a.x, y = a.y;
      if (a.aim >= 0) x = seen.targets[a.aim].x, y = seen.targets[a.aim].y;
      if (!window.visible || !Inside(window, x, y)) return std::nullopt;
      done.hit = AimAt(game, a.form, x, y);
      if (a.kind == Kind::Click) {
        game.ClickAt(FormOf(a.form), x, y);
      } else {
        game.DoubleClickAt(FormOf(a.form), x, y);
      }
      return done;
    }
    case Kind::Key: {
      if (!seen.windows[a.form].visible) return std::nullopt;
      const int focus = seen.focus[a.form];
      const bool onButton = seen.focusOnButton[a.form];
      const bool enter = a.amount == Return || a.amount == Enter;
      if (Blocked(seen, a.form) || !seen.windows[a.form].enabled || (!enter && a.amount != Space)) {
        done.hit = NoClick;
      } else if (focus >= 0 && Aims[focus].acts && (enter || onButton)) {
        done.hit = focus;
      } else {
        done.hit = Bare;
      }
      game.Key(FormOf(a.form), Keys[a.amount].key, Keys[a.amount].modifiers);
      return done;
    }
    case Kind::CloseBox:
      if (!seen.windows[a.form].visible) return std::nullopt;
      game.CloseBox(FormOf(a.form));
      return done;
    case Kind::Advance:
      game.Advance(a.amount);
      return done;
    case Kind::Answer:
      if (!seen.box) return std::nullopt;
      if (a.amount == CloseTheBox) {
        game.CloseOpenBox();
      } else if (a.amount == EscapeTheBox) {
        game.KeyToBox(keys::Escape);
      } else if (a.amount == EnterTheBox) {
        game.KeyToBox(keys::Return);
      } else if ((a.amount == IDOK) != seen.question()) {
        game.Answer(a.amount);
      } else {
        return std::nullopt;
      }
      return done;
  }
  return std::nullopt;
}

// How far a sequence got into the game.
struct Reached {
  bool hub = false, credits = false;
  int stage = 0;
  std::string ending;
};

struct Played {
  std::vector<Action> actions;  // those that fitted, in order
  std::optional<Failure> failure;
  Reached reached;
  int skipped = 0;
};

// Plays one program: `next` chooses each action from what is on screen, until it has none
// left, the program ends or a rule breaks. Failures the driver reports count as broken rules.
template <class Next>
Played Play(Next next) {
  Played played;
  testing::TestPartResultArray reported;
  {
    testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &reported);
    Program game(RunGame);
    Seen seen = Look(game);
    while (!seen.ended && !played.failure) {
      const std::optional<Action> action = next(game, seen);
      if (!action) break;
      const std::optional<Done> done = Perform(game, seen, *action);
      if (!done) {
        ++played.skipped;
        continue;
      }
      played.actions.push_back(done->action);
      Seen after = Look(game);
      if (reported.size() > 0) break;
      played.failure = Check(*done, seen, after);
      if (after.ended && !played.failure) played.reached.ending = EndingBy(*done, seen);
      seen = std::move(after);
      played.reached.hub = played.reached.hub || seen.windows[2].visible;
      played.reached.credits = played.reached.credits || seen.windows[4].visible;
      played.reached.stage = std::max(played.reached.stage, seen.taskStage);
    }
  }
  if (!played.failure && reported.size() > 0) {
    played.failure = Failure{"the driver", reported.GetTestPartResult(0).message()};
  }
  return played;
}

Played Replay(const std::vector<Action>& actions) {
  std::size_t i = 0;
  return Play([&](Program&, const Seen&) -> std::optional<Action> {
    if (i == actions.size()) return std::nullopt;
    return actions[i++];
  });
}

// ---- Random players ---------------------------------------------------------------------

class Player {
 public:
  explicit Player(std::uint64_t seed) : rng_(seed) {
    // Some players only flail; most follow the game's plot often enough to get deep into it.
    const double strengths[] = {0.0, 0.5, 0.8, 0.95};
    guided_ = strengths[Below(4)];
    reckless_ = Chance(0.2);  // works on at 10 health
    keyboard_ = Chance(0.3);  // plays with the keys alone where it follows the plot
    length_ = 20 + Below(300);
  }

  std::optional<Action> operator()(Program& game, const Seen& seen) {
    if (moves_++ == length_) return std::nullopt;
    seen_ = &seen;
    if (Chance(guided_)) {
      if (std::optional<Action> a = Guided(game, seen)) return a;
    }
    return Random(seen);
  }

 private:
  std::mt19937_64 rng_;
  double guided_ = 0;
  bool reckless_ = false, keyboard_ = false;
  const Seen* seen_ = nullptr;  // what is on screen for the move being chosen
  int length_ = 0, moves_ = 0;

  int Below(int n) { return int(rng_() % std::uint64_t(n)); }
  bool Chance(double p) { return double(rng_() % 1000000) < p * 1000000; }

  Action Key(int form, int key) { return {.kind = Kind::Key, .form = form, .amount = key}; }

  // By the mouse, or with the keys: Tab (now and then Shift+Tab) to the control, then Enter,
  // or Space on a button.
  Action ClickOn(int aim) {
    const int form = Aims[aim].form;
    if (keyboard_) {
      if (seen_->focus[form] != aim) return Key(form, Chance(0.8) ? Tab : ShiftTab);
      return Key(form, seen_->focusOnButton[form] && Chance(0.5) ? Space : Return);
    }
    Action a{Kind::Click, form, aim};
    if (Chance(0.1)) a.kind = Kind::DoubleClick;
    return a;
  }
  Action Wait(int least, int most) {
    return {.kind = Kind::Advance, .amount = least + Below(most - least + 1)};
  }
  Action Reply(int answer) {
    if (keyboard_ && (answer == IDOK || answer == IDYES)) answer = EnterTheBox;
    if (keyboard_ && answer == IDNO) answer = EscapeTheBox;
    return {.kind = Kind::Answer, .amount = answer};
  }

  std::optional<Action> Random(const Seen& seen) {
    // The task window stays usable while the hub asks its question.
    if (seen.question() && seen.windows[3].visible && Chance(0.15)) return ClickOn(Link);
    if (seen.box && Chance(0.7)) {
      const int question[] = {IDYES, IDYES, IDNO, CloseTheBox, EscapeTheBox, EnterTheBox};
      const int message[] = {IDOK, IDOK, IDOK, CloseTheBox, EscapeTheBox, EnterTheBox};
      return Reply(seen.question() ? question[Below(6)] : message[Below(6)]);
    }
    std::vector<int> shown;
    for (int n = 1; n <= 4; ++n) {
      if (seen.windows[n].visible) shown.push_back(n);
    }
    const double r = double(Below(1000)) / 1000;
    if (shown.empty() || r >= 0.66) {
      const int most[] = {60, 400, 2000, 10000};
      return Wait(1, most[Below(4)]);
    }
    const int form = shown[Below(int(shown.size()))];
    // Closing any window but the task window ends the game: rarely, then.
    if (r >= 0.63 && (form == 3 || r >= 0.65)) return Action{Kind::CloseBox, form};
    if (r >= 0.5) {
      const int keys[] = {Tab,   Tab,   Tab,   ShiftTab, ShiftTab, Return,  Return,
                          Enter, Space, Space, Space,    Escape,   LetterA, LetterShortI};
      return Key(form, keys[Below(int(std::size(keys)))]);
    }
    Action a{Chance(0.1) ? Kind::DoubleClick : Kind::Click, form};
    const double how = double(Below(1000)) / 1000;
    std::vector<int> live, any;
    for (int i = 0; i < AimCount; ++i) {
      if (Aims[i].form != form) continue;
      any.push_back(i);
      if (Aims[i].acts && seen.targets[i].live) live.push_back(i);
    }
    if (how < 0.45 && !live.empty()) {
      a.aim = live[Below(int(live.size()))];
    } else if (how < 0.6) {
      a.aim = any[Below(int(any.size()))];  // hidden and disabled ones too
    } else {
      a.x = Below(std::max(1, seen.windows[form].width));
      a.y = Below(std::max(1, seen.windows[form].height));
    }
    return a;
  }

  // A move that takes the game on towards its winning end.
  std::optional<Action> Guided(Program& game, const Seen& seen) {
    if (seen.windows[1].visible) return Prologue(game, seen);
    if (seen.box) {
      if (!seen.question()) return Reply(IDOK);
      if (seen.top.caption == "Работа") {
        return Reply(reckless_ || Health(seen) > 10 ? IDYES : IDNO);
      }
      return Reply(IDYES);
    }
    if (seen.windows[4].visible) {
      const int r = Below(10);
      if (r < 6) return ClickOn(Url);
      if (r < 9) return ClickOn(GameOver);
      return Action{Kind::CloseBox, 4};
    }
    if (!seen.windows[2].visible) return std::nullopt;
    if (seen.targets[Intro].live) return ClickOn(Intro);
    if (!seen.windows[3].visible) return ClickOn(Tasks);
    if (reckless_ && Chance(0.3)) return ClickOn(Work);
    const int money = Number(seen.money), energy = Number(seen.energy);
    switch (seen.taskStage) {
      case 0:
        if (seen.targets[Link].live && energy >= 10) return ClickOn(Link);
        return Strengthen(seen, 5);
      case 1:
        if (energy >= 10) return ClickOn(Link);
        return Strengthen(seen, 10);
      case 2:
        if (money >= 60) return ClickOn(Link);
        return Earn(seen);
      default:
        if (seen.hubMessage.empty()) return Strengthen(seen, 5);
        if (money >= 120) return ClickOn(Link);
        return Earn(seen);
    }
  }

  static int Number(const std::string& caption) { return Quantity(caption).value_or(0); }
  static int Health(const Seen& seen) { return Number(seen.health); }

  // A showdown when there is the energy for it, else food, else work.
  std::optional<Action> Strengthen(const Seen& seen, int need) {
    if (Number(seen.energy) >= need) return ClickOn(Fight);
    if (Number(seen.money) >= 50) return ClickOn(Eat);
    return Earn(seen);
  }
  std::optional<Action> Earn(const Seen& seen) {
    if (reckless_ || Health(seen) > 10) return ClickOn(Work);
    return std::nullopt;
  }

  // Both draws as one call's arguments, in the order each seed has always drawn them.
  static driver::Point PointAt(int x, int y) { return {x, y}; }

  // A spot of the window that no shown, enabled control covers.
  std::optional<driver::Point> BarePoint(Program& game, int form) {
    return game.On([&]() -> std::optional<driver::Point> {
      const driver::Rect client = game.Bounds(FormOf(form));
      for (int tries = 0; tries < 50; ++tries) {
        const driver::Point at = PointAt(Below(client.width), Below(client.height));
        if (game.ControlAt(FormOf(form), at.x, at.y) == nullptr) return at;
      }
      return std::nullopt;
    });
  }

  std::optional<Action> Prologue(Program& game, const Seen& seen) {
    if (seen.box) return Reply(IDOK);
    if (!seen.windows[1].enabled) return Wait(50, 2000);
    if (seen.targets[Prologue1].live && seen.dialogStep == 0) return ClickOn(Prologue1);
    if (seen.targets[Prologue2].live) return ClickOn(Prologue2);
    switch (seen.dialogStep) {
      case 5:
        if (seen.windows[1].outerWidth < 450) return Wait(50, 2000);
        return ClickOn(Answers[2]);
      case 8:
        return ClickOn(Answers[1]);
      case 10:
        return ClickOn(Answers[0]);
      case 12:
        return ClickOn(Answers[1]);
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 7:
      case 9:
      case 11:
      case 13:
        if (keyboard_) return Key(1, Space);
        if (const std::optional<driver::Point> at = BarePoint(game, 1)) {
          return Action{Chance(0.1) ? Kind::DoubleClick : Kind::Click, 1, -1, at->x, at->y};
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }
};

// ---- Cutting a failure down -------------------------------------------------------------

struct Shrunk {
  std::vector<Action> actions;
  Failure failure;
  int replays = 0;
};

// Drops what the failure does not need: chunks of actions, halving their size; then joins
// waits that follow each other, shortens waits and makes double clicks single. Every
// candidate is replayed, and kept when it breaks the same rule.
Shrunk Shrink(const std::vector<Action>& failing, const Failure& failure) {
  Shrunk best{failing, failure};
  constexpr int MaxReplays = 3000;
  const auto fails = [&](const std::vector<Action>& candidate) {
    if (best.replays >= MaxReplays) return false;
    ++best.replays;
    const Played played = Replay(candidate);
    if (!played.failure || played.failure->rule != failure.rule) return false;
    best.actions = played.actions;  // those that fitted, up to the failing one
    best.failure = *played.failure;
    return true;
  };
  for (bool shorter = true; shorter && best.replays < MaxReplays;) {
    const std::size_t before = best.actions.size();
    for (std::size_t chunk = std::max<std::size_t>(1, best.actions.size() / 2);;) {
      bool cut = false;
      for (std::size_t at = 0; at < best.actions.size();) {
        std::vector<Action> candidate = best.actions;
        candidate.erase(candidate.begin() + long(at),
                        candidate.begin() + long(std::min(candidate.size(), at + chunk)));
        if (fails(candidate)) {
          cut = true;
        } else {
          at += chunk;
        }
      }
      if (cut) continue;
      if (chunk == 1) break;
      chunk /= 2;
    }
    for (std::size_t i = 0; i + 1 < best.actions.size(); ++i) {
      if (best.actions[i].kind != Kind::Advance || best.actions[i + 1].kind != Kind::Advance) {
        continue;
      }
      std::vector<Action> candidate = best.actions;
      candidate[i].amount += candidate[i + 1].amount;
      candidate.erase(candidate.begin() + long(i) + 1);
      if (fails(candidate)) --i;  // and the next one too
    }
    shorter = best.actions.size() < before;
  }
  for (std::size_t i = 0; i < best.actions.size(); ++i) {
    std::vector<Action> candidate = best.actions;
    Action& a = candidate[i];
    if (a.kind == Kind::DoubleClick) {
      a.kind = Kind::Click;
      fails(candidate);
    } else if (a.kind == Kind::Advance && a.amount > 1) {
      // The shortest wait that still fails, within a tenth.
      int fail = a.amount, pass = 0;
      while (fail - pass > std::max(1, fail / 10)) {
        const int mid = (fail + pass) / 2;
        candidate = best.actions;
        candidate[i].amount = mid;
        if (fails(candidate)) {
          fail = mid;
        } else {
          pass = mid;
        }
        if (i >= best.actions.size() || best.actions[i].kind != Kind::Advance) break;
      }
    }
  }
  return best;
}

// ---- Reporting a crash or a hang ------------------------------------------------------

char crashNote[128] = "";

void SayWhichSequence() {
  const ssize_t written = write(STDERR_FILENO, crashNote, std::strlen(crashNote));
  (void)written;
}

#ifndef ZULMARA_ASAN
void OnFatalSignal(int signal) {
  SayWhichSequence();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

void NoteCrashes() {
#ifdef ZULMARA_ASAN
  __sanitizer_set_death_callback(SayWhichSequence);
#else
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL}) std::signal(signal, OnFatalSignal);
#ifdef SIGBUS  // not on Windows
  std::signal(SIGBUS, OnFatalSignal);
#endif
#endif
}

long long FromEnvironment(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

// ---- The test ---------------------------------------------------------------------------

TEST(RandomPlay, NoSequenceOfActionsBreaksTheGamesRules) {
  const long long sequences = FromEnvironment("ZULMARA_RANDOM_SEQUENCES", 2000);
  const std::uint64_t seed = std::uint64_t(FromEnvironment("ZULMARA_RANDOM_SEED", 1));
  NoteCrashes();
  const auto start = std::chrono::steady_clock::now();
  long long played = 0, actions = 0, keys = 0, skipped = 0, hub = 0, credits = 0, failures = 0;
  std::array<long long, 4> stages{};
  std::map<std::string, long long> endings;
  for (long long i = 0; i < sequences && failures < 3; ++i, ++played) {
    const std::uint64_t sequenceSeed = seed + std::uint64_t(i);
    std::snprintf(crashNote, sizeof crashNote,
                  "\nRandom play stopped in the sequence of seed %llu (ZULMARA_RANDOM_SEED)\n",
                  static_cast<unsigned long long>(sequenceSeed));
    Player player(sequenceSeed);
    const Played one = Play([&](Program& game, const Seen& seen) { return player(game, seen); });
    actions += long(one.actions.size());
    for (const Action& a : one.actions) keys += a.kind == Kind::Key;
    skipped += one.skipped;
    hub += one.reached.hub;
    credits += one.reached.credits;
    ++stages[std::size_t(std::clamp(one.reached.stage, 0, 3))];
    ++endings[one.reached.ending.empty() ? "still running at its last action" : one.reached.ending];
    if (!one.failure) continue;
    ++failures;
    const Shrunk shrunk = Shrink(one.actions, *one.failure);
    std::ostringstream code;
    for (const Action& a : shrunk.actions) code << "  " << Describe(a) << "\n";
    ADD_FAILURE() << "Seed " << sequenceSeed << ": " << one.failure->detail << ", after "
                  << one.actions.size() << " actions. Cut down to " << shrunk.actions.size() << " ("
                  << shrunk.replays << " replays), which end in: " << shrunk.failure.detail
                  << "\n  Program game(RunGame);\n"
                  << code.str();
  }
  crashNote[0] = '\0';
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "Random play: %lld sequences from seed %llu, %lld actions (%lld of them keys; %lld more "
      "did not fit the screen) in %.1f s.\n",
      played, static_cast<unsigned long long>(seed), actions, keys, skipped, seconds);
  std::printf(
      "Reached the hub %lld times, TaskStage 1: %lld, 2: %lld, 3: %lld, the credits %lld.\n", hub,
      stages[1] + stages[2] + stages[3], stages[2] + stages[3], stages[3], credits);
  for (const auto& [ending, count] : endings) std::printf("  %6lld  %s\n", count, ending.c_str());
}

}  // namespace
