// The game as assistive tools (screen readers) see it: each window's controls with their
// roles, names, states and actions, what they are told when something changes, and a game
// played through the actions they offer.
#include <gtest/gtest.h>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shell/Zulmara.h"
#include "toolkit/qt/Widgets.h"
#include "tests/game_steps.h"

using driver::Program;
using namespace steps;

namespace {

// Expected accessible names of the pictures, compared whole with what each image reports, so a
// reworded description in the game needs the same change here.
const std::string Devil =
    "Мультяшный красный чёртик с рогами, хвостом и большими глазами, в кедах, с жёлтыми вилами";
const std::string Portrait = "Портрет улыбающегося мужчины в очках, в тёмном костюме и галстуке";
const std::string Emblem =
    "Чёрно-белая эмблема: голова козла в перевёрнутой пятиконечной звезде, звезда в двойном круге";
// Compared character for character with the memo's value text, so spacing and punctuation must
// stay exactly as the game shows them.
const std::string FirstRiddle =
    "Юзер Вася Чайников решил приобрести себе компьютер. Новый компьютер стоит в фирме 1000 у.е. "
    "Но, поскольку у Васи уже был блок питания, он решил докупить остальное и собрать компьютер "
    "самостоятельно Он купил материнскую плату за 100 у.е., процессор за 200 у.е., винчестер за "
    "150 у.е и монитор за 300 у.е. Сколько у.е. сэкономил Вася Чайников, если на третьей секунде "
    "работы его блок питания сжег все остальные комплектующие?";

// The interface stays owned by Qt's accessibility cache, so callers must not delete it. The
// helpers below call this inside game.On and use the result there, without a null check.
QAccessibleInterface* Accessible(const TControl* control) {
  return QAccessible::queryAccessibleInterface(WidgetOf(control));
}

// What an assistive tool reads of a control.
struct Reading {
  // Plain copies of what the interface said at one moment, so a Reading can be compared after the
  // game has moved on.
  QAccessible::Role role{};
  std::string name;
  // A state missing from the table in Read never gets here, so a test can't notice it; add it to
  // the table first.
  std::set<std::string> states;  // of those below
  // Kept in the order the control gives them, and compared in that order.
  std::vector<std::string> actions;
};

Reading Read(Program& game, const TControl* control) {
  return game.On([&] {
    QAccessibleInterface* iface = Accessible(control);
    Reading r;
    r.role = iface->role();
    r.name = iface->text(QAccessible::Name).toStdString();
    const QAccessible::State s = iface->state();
    // Qt keeps these states as one-bit integer fields, and the explicit bool() is needed because
    // braces refuse a narrowing conversion.
    const std::pair<bool, const char*> flags[] = {
        {bool(s.invisible), "invisible"}, {bool(s.offscreen), "offscreen"},
        {bool(s.disabled), "disabled"},   {bool(s.focusable), "focusable"},
        {bool(s.focused), "focused"},     {bool(s.linked), "linked"},
        {bool(s.readOnly), "read-only"}};
    for (const auto& [on, name] : flags) {
      if (on) r.states.insert(name);
    }
    // A control may have no action interface at all; its list then stays empty, the same reading
    // as an interface that offers nothing at the moment.
    if (QAccessibleActionInterface* actions = iface->actionInterface()) {
      for (const QString& action : actions->actionNames())
        r.actions.push_back(action.toStdString());
    }
    return r;
  });
}

// The actions an assistive tool offers its user on the control.
void Press(Program& game, const TControl* control) {
  // The action is sent without looking whether the control lists it now. Tests rely on that to
  // press controls that are out of view or blocked and to see that nothing happens. The control
  // must still have an action interface, since the pointer is not checked.
  game.On([&] {
    Accessible(control)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  });
}

void PressLevelUp(Program& game) {
  game.Click(Form1->Button1);
  // 3900 for the bar and 1600 for the window, 5500 in all; a shorter wait would leave the
  // following clicks to a window still disabled for the sweep.
  game.Advance(13 * 300 + 32 * 50);  // the bar rises, the window grows over the devil
}

// Clicks walk the script to the first question point and the window widens over the answers.
void ToTheAnswers(Program& game) {
  // The level-up leaves the script at step 0 and the five window clicks bring it to step 5, where
  // the answers can be chosen. The two waits belong where they stand: 3900 after the third click,
  // 1900 after the fifth. TheScriptMovingOnIsTold walks the same path by hand, so a change in the
  // script touches both.
  PressLevelUp(game);
  for (int step = 1; step <= 3; ++step) game.Click(Form1);
  game.Advance(13 * 300);
  game.Click(Form1);
  game.Click(Form1);
  game.Advance(38 * 50);
}

void ToTheFirstRiddle(Program& game) {
  ToTheAnswers(game);
  // Choosing the third answer takes the script from step 5 to 7, and the window click takes it to
  // 8, where the memo shows the riddle.
  game.Click(Form1->Answer3);
  game.Click(Form1);
}

using S = std::set<std::string>;
using A = std::vector<std::string>;
// The action list of a control that can be pressed now; the underscore keeps it apart from the
// Press function.
const A Press_{"Press"};

// One control with everything expected of it in a scene.
struct Row {
  // A function, not a pointer, because the table is built before any game is started; it is called
  // only once the scene has been reached.
  std::function<TControl*()> control;
  // The control's expression as source text, to name the row in a failure message.
  const char* what;
  QAccessible::Role role;
  std::optional<std::string> name;  // nullopt: Qt's own, not checked
  S states;
  A actions;
};

// A moment of the game: reach brings a freshly started game to it, then the rows are read there
// without moving it on.
struct Scene {
  const char* name;
  std::function<void(Program&)> reach;
  std::vector<Row> rows;
};

// Expands to two initialisers, the control and what fields of a Row, so the role comes next in the
// braces. The lambda captures nothing, so the expression may name only globals such as Form1.
#define C(expr) [] { return static_cast<TControl*>(expr); }, #expr

// A table test: to cover another control or moment, add a row or a scene. Rows compare the full
// set of tracked states, so an unexpected extra state fails as surely as a missing one.
TEST(Accessibility, EveryControlHasItsRoleNameStateAndActions) {
  const Scene scenes[] = {
      {"the start: only the strip is in view",
       [](Program&) {},
       {
           {C(Form1), QAccessible::Window, "Тарвенод", {}, Press_},
           {C(Form1->Label1), QAccessible::StaticText, "Нуб", {}, {}},
           {C(Form1->Label2), QAccessible::StaticText, "Хакер", {}, {}},
           {C(Form1->Image1), QAccessible::Graphic, Devil, {"offscreen"}, {}},
           {C(Form1->Label3), QAccessible::StaticText, "", {"offscreen"}, {}},
           {C(Form1->Button1),
            QAccessible::PushButton,
            "Качнуться",
            {"focusable", "focused"},
            Press_},
           {C(Form1->ProgressBar1), QAccessible::ProgressBar, std::nullopt, {"read-only"}, {}},
           {C(Form1->GroupBox1), QAccessible::Grouping, "Что ответить:", {"offscreen"}, {}},
           {C(Form1->Answer1),
            QAccessible::Link,
            "Answer1",
            {"offscreen", "focusable", "linked"},
            {}},
           {C(Form1->Memo1),
            QAccessible::EditableText,
            std::nullopt,
            {"invisible", "focusable", "read-only"},
            {"SetFocus"}},
           {C(Form1->Button2),
            QAccessible::PushButton,
            "Далее",
            {"invisible", "offscreen", "focusable"},
            {}},
       }},
      {"the level-up under way: the window disabled",
       [](Program& game) {
         game.Click(Form1->Button1);
         // Only 300 of the 5500 that PressLevelUp waits, so the window is read in mid-sweep, while
         // it is still disabled.
         game.Advance(300);
       },
       {
           {C(Form1), QAccessible::Window, "Тарвенод", {"disabled"}, {}},
           {C(Form1->Button1), QAccessible::PushButton, "Качнуться", {"disabled", "focusable"}, {}},
       }},
      {"the first riddle",
       ToTheFirstRiddle,
       {
           {C(Form1), QAccessible::Window, "Тарвенод", {}, Press_},
           {C(Form1->Image1), QAccessible::Graphic, Devil, {}, {}},
           {C(Form1->Label2), QAccessible::StaticText, "Чайник", {}, {}},
           {C(Form1->Label3),
            QAccessible::StaticText,
            "Отгадай загадку, которую я тебе послал.",
            {},
            {}},
           {C(Form1->GroupBox1), QAccessible::Grouping, "Что ответить:", {}, {}},
           {C(Form1->Answer1), QAccessible::Link, "250 у.е.", {"focusable", "linked"}, Press_},
           {C(Form1->Answer2),
            QAccessible::Link,
            "Нисколько. Он зря потратил 750 у.е.",
            {"focusable", "linked"},
            Press_},
           {C(Form1->Memo1),
            QAccessible::EditableText,
            std::nullopt,
            {"focusable", "read-only"},
            {"SetFocus"}},
           {C(Form1->Button1), QAccessible::PushButton, "Качнуться", {"disabled", "focusable"}, {}},
       }},
      {"the hub on arrival",
       ArriveInTheHub,
       {
           {C(Form2), QAccessible::Window, "Zurozadaviza zi", {}, {}},
           {C(Form2->Image1), QAccessible::Graphic, Portrait, {}, {}},
           {C(Form2->Label1), QAccessible::StaticText, Greeting, {}, {}},
           {C(Form2->Label2),
            QAccessible::Link,
            "Далее >>",
            {"focusable", "focused", "linked"},
            Press_},
           {C(Form2->Label4), QAccessible::StaticText, "Здоровье:", {}, {}},
           {C(Form2->Label6), QAccessible::StaticText, "100", {}, {}},
           {C(Form2->Label10), QAccessible::StaticText, "0", {}, {}},
           {C(Form2->Label8), QAccessible::StaticText, "20", {}, {}},
           {C(Form2->Button1), QAccessible::PushButton, "Задания", {"disabled", "focusable"}, {}},
           {C(Form2->Button4), QAccessible::PushButton, "Работа", {"disabled", "focusable"}, {}},
       }},
      {"the hub asking before work, the task window beside it",
       [](Program& game) {
         ReadyToPlay(game);
         // The question box is left open on purpose. While it waits, the hub's button is not
         // reported as disabled but offers no action, whereas the link in the task window still
         // offers Press.
         game.Click(Form2->Button4);
       },
       {
           {C(Form2), QAccessible::Window, "Zurozadaviza zi", {}, {}},
           {C(Form2->Label2),
            QAccessible::Link,
            "Далее >>",
            {"invisible", "focusable", "linked"},
            {}},
           {C(Form2->Button2), QAccessible::PushButton, "Разборки", {"focusable"}, {}},
           {C(Form3), QAccessible::Window, "Задания", {}, {}},
           {C(Form3->GroupBox1), QAccessible::Grouping, "Билли:", {}, {}},
           {C(Form3->Label2), QAccessible::Link, "Выполнить!", {"focusable", "linked"}, Press_},
           {C(Form3->Label3), QAccessible::StaticText, "Требуется энергии: 10", {}, {}},
       }},
      {"the credits",
       [](Program& game) {
         // The credits are shown directly instead of being played to; Form1 is hidden first so
         // that only Form4 takes part.
         game.On([] {
           Form1->Hide();
           Form4->Show();
         });
       },
       {
           {C(Form4), QAccessible::Window, "Титры", {}, {}},
           {C(Form4->Image1), QAccessible::Graphic, Emblem, {}, {}},
           {C(Form4->Label2), QAccessible::StaticText, "Мельвигор", {}, {}},
           {C(Form4->Label4),
            QAccessible::Link,
            "http://melvigor.example",
            {"focusable", "linked"},
            Press_},
           {C(Form4->Button1),
            QAccessible::PushButton,
            "GAME OVER",
            {"focusable", "focused"},
            Press_},
       }},
  };
  for (const Scene& scene : scenes) {
    // Each scene gets its own game, ended before the next starts, so no scene depends on what an
    // earlier one did.
    Program game(RunGame);
    scene.reach(game);
    for (const Row& row : scene.rows) {
      const Reading r = Read(game, row.control());
      // Expectations rather than assertions, so one wrong row doesn't hide the others; scene and
      // control are printed because all rows share these lines.
      EXPECT_EQ(r.role, row.role) << scene.name << ": " << row.what;
      if (row.name) {
        EXPECT_EQ(r.name, *row.name) << scene.name << ": " << row.what;
      }
      EXPECT_EQ(r.states, row.states) << scene.name << ": " << row.what;
      EXPECT_EQ(r.actions, row.actions) << scene.name << ": " << row.what;
    }
  }
}
#undef C

TEST(Accessibility, TheSkillBarTellsItsValueAndTheMemoItsText) {
  Program game(RunGame);
  ToTheFirstRiddle(game);
  game.Click(Form1->Answer2);  // right: the bar rises by 30
  // The values are copied out as plain numbers and a string inside On, so no interface pointer is
  // used outside it.
  const auto [value, low, high, text] = game.On([] {
    QAccessibleValueInterface* bar = Accessible(Form1->ProgressBar1)->valueInterface();
    return std::tuple(bar->currentValue().toInt(), bar->minimumValue().toInt(),
                      bar->maximumValue().toInt(),
                      Accessible(Form1->Memo1)->text(QAccessible::Value).toStdString());
  });
  // The level-up had taken the bar as high as 60, so 30 after a rise of 30 means it was back at 0
  // before the answer.
  EXPECT_EQ(value, 30);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(text, FirstRiddle);
}

// ---- What assistive tools are told --------------------------------------------------------

struct Told {
  // One notification, reduced to what the tests compare.
  QAccessible::Event type;
  // Used only for identity, to match the widget of a control; it is never dereferenced.
  QObject* object;
  // Stays 0 for other kinds of event, which is why Heard takes 0 by default.
  int value;  // a value change's new value; 1 for a state change of `disabled`
  bool operator==(const Told&) const = default;
};
// At namespace scope because the update handler is a plain function with nowhere to carry a
// pointer to the fixture. It grows until Forget clears it.
std::vector<Told> told;

void Listen(QAccessibleEvent* event) {
  int value = 0;
  // The type is checked before each cast, as only these events carry the extra data. The fields
  // are copied because the event itself belongs to the sender.
  if (event->type() == QAccessible::ValueChanged) {
    value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toInt();
  } else if (event->type() == QAccessible::StateChanged) {
    // This bit says that the disabled state changed, not which way: disabling and enabling both
    // give 1.
    value = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().disabled;
  }
  told.push_back({event->type(), event->object(), value});
}

// Listens, as an assistive tool does, while the test runs. Nothing is told while no tool
// listens, as the desktop's bridge would tell Qt.
void SetListening(bool on) {
  // Reached through Qt's private headers, and only once the application exists, hence the calls
  // from inside game.On.
  QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
}

class Listening : public testing::Test {
 protected:
  void SetUp() override {
    game.On([this] {
      SetListening(true);
      // While a handler is installed Qt hands it the updates instead of passing them to the
      // platform, so the previous one is kept and put back in TearDown.
      previous = QAccessible::installUpdateHandler(Listen);
    });
  }
  void TearDown() override {
    // A test may play the game to its end; there is then no running game to undo this in.
    if (!game.Ended()) {
      game.On([this] {
        QAccessible::installUpdateHandler(previous);
        SetListening(false);
      });
    }
  }
  // Whether the tool was told this since the last look, and forgets the rest.
  bool Heard(QAccessible::Event type, const TControl* control, int value = 0) {
    return game.On([&] {
      const Told wanted{type, WidgetOf(control), value};
      // Only looks and leaves the record as it is, so several checks can be made on the same
      // stretch of play. Call Forget to start a new stretch.
      const bool heard = std::find(told.begin(), told.end(), wanted) != told.end();
      return heard;
    });
  }
  void Forget() {
    game.On([] { told.clear(); });
  }
  Program game{RunGame};
  QAccessible::UpdateHandler previous = nullptr;
};

TEST_F(Listening, TheScriptMovingOnIsTold) {
  PressLevelUp(game);
  EXPECT_TRUE(Heard(QAccessible::StateChanged, Form1, 1)) << "the window disabled, enabled";
  EXPECT_TRUE(Heard(QAccessible::StateChanged, Form1->Button1, 1));
  // Twelve values, 5, 10 and so on up to 60, each of which must have been told; a bar jumping
  // straight to 60 would fail at 5.
  for (int value = 5; value <= 60; value += 5) {
    EXPECT_TRUE(Heard(QAccessible::ValueChanged, Form1->ProgressBar1, value)) << value;
  }
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Form1->Label3));
  // Without this the name change from the level-up would satisfy the next check even if the click
  // told nothing.
  Forget();
  game.Click(Form1);  // the devil's next word
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Form1->Label3));
  Forget();
  game.Click(Form1);
  game.Click(Form1);
  game.Advance(13 * 300);
  game.Click(Form1);  // "Хакер" becomes "Чайник"
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Form1->Label2));
  game.Click(Form1);
  game.Advance(38 * 50);
  game.Click(Form1->Answer3);
  // Forgetting after the answer and before the click ties the memo's appearance and the three new
  // answer texts to this one click.
  Forget();
  game.Click(Form1);  // the first riddle comes into view
  EXPECT_TRUE(Heard(QAccessible::ObjectShow, Form1->Memo1));
  for (const TControl* answer : {Form1->Answer1, Form1->Answer2, Form1->Answer3}) {
    EXPECT_TRUE(Heard(QAccessible::NameChanged, answer));
  }
}

TEST_F(Listening, AStatChangingIsTold) {
  ReadyToPlay(game);
  Forget();
  Work(game);
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Form2->Label10));
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Form2->Label6));
  // Work leaves this figure alone, and a label whose text stays the same must not be announced.
  // The check means something only because of the Forget before Work.
  EXPECT_FALSE(Heard(QAccessible::NameChanged, Form2->Label8));
  Forget();
  CarryOutTheTask(game);  // Billy's shares: the link goes
  EXPECT_TRUE(Heard(QAccessible::NameChanged, Form2->Label8));
  EXPECT_TRUE(Heard(QAccessible::ObjectHide, Form3->Label2));
}

// ---- Playing through the actions -----------------------------------------------------------

TEST(Accessibility, AnAnswerChosenThroughItsActionDoesWhatItsClickDoes) {
  Program game(RunGame);
  // Step 0 afterwards shows that the action was ignored, not merely left out of the offered list.
  Press(game, Form1->Answer3);  // out of view in the strip: nothing
  EXPECT_EQ(game.Read(DialogStep), 0);
  ToTheAnswers(game);
  // Asserted, since every later step number counts from here: 5 to 7 by the answer, 7 to 8 by the
  // window, 8 to 9 by the right answer.
  ASSERT_EQ(game.Read(DialogStep), 5);
  Press(game, Form1->Answer3);  // "Предложить поиграть"
  EXPECT_EQ(game.Read(Form1->Label3->Caption),
            "Хочешь сыграть со мной в загадки за кач? К сожалению у меня нет высоких "
            "полномочий. Могу помочь прокачаться только до чайника.");
  EXPECT_EQ(game.Read(DialogStep), 7);
  Press(game, Form1);  // the window's own action: the next step, the first riddle
  EXPECT_EQ(game.Read(DialogStep), 8);
  EXPECT_TRUE(game.Read(Form1->Memo1->Visible));
  EXPECT_EQ(game.Read(Form1->Answer1->Caption), "250 у.е.");
  Press(game, Form1->Answer2);
  EXPECT_EQ(game.Read(Form1->ProgressBar1->Position), 30);
  EXPECT_EQ(game.Read(DialogStep), 9);
}

TEST(Accessibility, NoActionWhileTheWindowIsDisabledOrABoxKeepsThePlayerFromIt) {
  {
    // In its own block so that this game is gone before the next one starts; both are reached
    // through the same global forms.
    Program game(RunGame);
    game.Click(Form1->Button1);
    // No time is advanced after the click, so the sweep has only begun, and the script must stay
    // at step 0.
    Press(game, Form1);  // disabled for the sweep
    EXPECT_EQ(game.Read(DialogStep), 0);
  }
  Program hub(RunGame);
  ReadyToPlay(hub);
  hub.Click(Form2->Button4);  // "Работа" asks first: the hub waits for the answer
  // Asserted because the checks below read the open box.
  ASSERT_TRUE(hub.BoxOpen());
  Press(hub, Form2->Button2);
  // The same box still being open and the figure still 20, as on arrival, together show that the
  // press did nothing.
  EXPECT_EQ(hub.OpenBox().caption, "Работа") << "no showdown behind the question";
  EXPECT_EQ(hub.Read(Form2->Label8->Caption), "20");
  // The question holds back only the hub: the same kind of press in the task window works with the
  // box still open, and the hub's figure becomes 70.
  Press(hub, Form3->Label2);  // the task window goes on
  EXPECT_EQ(hub.Read(Form2->Label10->Caption), "70");
}

}  // namespace
