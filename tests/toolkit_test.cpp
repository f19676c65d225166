// The window toolkit's rules, played through real windows on the driver's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <vector>

#include "tests/driver/Driver.h"
#include "toolkit/Toolkit.h"

using driver::Program;

namespace {

// A window with one of each control. Handlers count their calls; tests swap in their own.
class TTestForm : public TForm {
 public:
  // The handler is named as a member function of this class. A test can replace it later by
  // assigning a lambda to OnClick.
  explicit TTestForm(TComponent* Owner)
      : TForm(Owner, {.Caption = "Тест",
                      .ClientWidth = 261,
                      .ClientHeight = 86,
                      .OnClick = &TTestForm::FormClick}) {}

  // These initialisers run after the TForm base is built, in the order they are declared. That
  // order matters twice: Group must exist before Inner names it as its parent, and the clickable
  // labels are reached with Tab in the order they are made, Label before Inner.
  TLabel* Label =
      new TLabel(this, {.Left = 8, .Top = 8, .Caption = "Нуб", .OnClick = &TTestForm::LabelClick});
  // Has no handler, so it can show what a click on a passive label does. Tests also use its
  // caption as a place where handlers leave a visible trace.
  TLabel* Plain = new TLabel(this, {.Left = 216, .Top = 8, .Caption = "Хакер"});
  // As the first tab stop it holds the focus once the window is shown, and the keyboard tests
  // count their Tab presses from here.
  TButton* Button = new TButton(this, {.Left = 80,
                                       .Top = 48,
                                       .Width = 75,
                                       .Height = 25,
                                       .Caption = "Качнуться",
                                       .TabOrder = 0,
                                       .OnClick = &TTestForm::ButtonClick});
  TProgressBar* Bar =
      new TProgressBar(this, {.Left = 32, .Top = 26, .Width = 177, .Height = 17, .TabOrder = 1});
  // Spans x 170 to 250 and y 30 to 80 in the window, which leaves room near its lower right corner
  // for a click that hits the box but not Inner.
  TGroupBox* Group = new TGroupBox(
      this, {.Left = 170, .Top = 30, .Width = 80, .Height = 50, .Caption = "Что ответить:"});
  TLabel* Inner = new TLabel(
      this,
      {.Parent = Group, .Left = 16, .Top = 20, .Caption = "Да", .OnClick = &TTestForm::InnerClick});
  // Starts disabled, so only the tests that enable it see ticks. The checks below count in periods
  // of 300 milliseconds.
  TTimer* Timer =
      new TTimer(this, {.Interval = 300, .Enabled = false, .OnTimer = &TTestForm::TimerTimer});

  int formClicks = 0, labelClicks = 0, buttonClicks = 0, innerClicks = 0, ticks = 0;
  void FormClick(TObject*) { ++formClicks; }
  void LabelClick(TObject*) { ++labelClicks; }
  void ButtonClick(TObject*) { ++buttonClicks; }
  void InnerClick(TObject*) { ++innerClicks; }
  void TimerTimer(TObject*) { ++ticks; }
};

class TOtherForm : public TForm {
 public:
  explicit TOtherForm(TComponent* Owner)
      : TForm(Owner, {.Caption = "Другое",
                      .ClientWidth = 200,
                      .ClientHeight = 100,
                      .OnClick = &TOtherForm::FormClick}) {}
  int clicks = 0;
  void FormClick(TObject*) { ++clicks; }
};

// Plain pointers that CreateForm fills for each program. Use them only while the Program that
// created the forms is alive.
TTestForm* Probe;
TOtherForm* Other;
// Wrapped in UnitVar so that it starts at zero in each program; a plain global would carry its
// value over from one test to the next.
UnitVar<int> Counter;

int RunTestProgram() {
  // Has to come first and live until Run returns, since the lines below work through Application.
  TApplication App;
  Application->Title = "Проба";
  // The form created first becomes the main form: it is shown at the start, and closing it ends
  // the program. Other stays hidden until a test shows it.
  Application->CreateForm(&Probe);
  Application->CreateForm(&Other);
  Application->Run();
  return 0;
}

class Toolkit : public testing::Test {
 protected:
  // gtest builds a new fixture for each TEST_F, so each of those tests starts with a fresh
  // program. Tests that need several programs use TEST and create them themselves.
  Program p{RunTestProgram};
};

TEST_F(Toolkit, ProgressBarStoresAPositionOutsideItsRangeAsTheNearestEnd) {
  // Values beyond an end are stored as that end, without an error: -5 becomes 0, while 105 and 130
  // both become 100.
  const struct {
    int set, stored;
  } cases[] = {{-5, 0}, {0, 0}, {55, 55}, {100, 100}, {105, 100}, {130, 100}};
  for (const auto& c : cases) {
    p.Write(Probe->Bar->Position, c.set);
    EXPECT_EQ(p.Read(Probe->Bar->Position), c.stored) << "set " << c.set;
  }
  p.Write(Probe->Bar->Position, 60);
  // Position was a valid 60 until now. Lowering Max must correct the stored value at once, not at
  // the next write to Position.
  p.Write(Probe->Bar->Max, 40);
  EXPECT_EQ(p.Read(Probe->Bar->Position), 40) << "a narrower range pulls the position in";
}

TEST_F(Toolkit, TimerTicksOneIntervalAfterItIsEnabledAndReEnablingChangesNothing) {
  p.Write(Probe->Timer->Enabled, true);
  // One millisecond short of the period, so a tick that comes at once or early is caught here.
  p.Advance(299);
  EXPECT_EQ(p.Read(Probe->ticks), 0);
  p.Advance(1);
  EXPECT_EQ(p.Read(Probe->ticks), 1);
  p.Advance(200);
  // 200 of the 300 milliseconds have passed. If this write restarted the period, the 100 that
  // follow would not be enough for the second tick.
  p.Write(Probe->Timer->Enabled, true);  // already running: the period goes on
  p.Advance(100);
  EXPECT_EQ(p.Read(Probe->ticks), 2);
  p.Write(Probe->Timer->Enabled, false);
  p.Advance(1000);
  EXPECT_EQ(p.Read(Probe->ticks), 2);
  // After a real stop the period starts from zero: nothing at 299, a tick at 300. The time spent
  // disabled does not count.
  p.Write(Probe->Timer->Enabled, true);  // a new period from now
  p.Advance(299);
  EXPECT_EQ(p.Read(Probe->ticks), 2);
  p.Advance(1);
  EXPECT_EQ(p.Read(Probe->ticks), 3);
}

TEST_F(Toolkit, AutoSizeLabelFitsItsTextToTheDesignsWidthsAndKeepsItsLeftEdge) {
  // The widths the design's own labels had in the design's font.
  const struct {
    const char* caption;
    int designWidth;
  } cases[] = {{"Нуб", 19},
               {"Хакер", 31},
               {"Далее >>", 48},
               {"Здоровье:", 52},
               {"Энергия:", 45},
               {"Выполнить!", 59},
               {"Автор игры:", 61},
               {"Требуется энергии: 10", 115},
               {"Награда: 70 рублей", 99}};
  for (const auto& c : cases) {
    p.Write(Probe->Plain->Caption, c.caption);
    EXPECT_EQ(p.Read(Probe->Plain->Left), 216) << c.caption;
    // The width may differ by 2 pixels either way, while the left edge and the height of 13 must
    // be exact. For "Нуб" that allows 17 to 21.
    EXPECT_NEAR(p.Read(Probe->Plain->Width), c.designWidth, 2) << c.caption;
    EXPECT_EQ(p.Read(Probe->Plain->Height), 13) << c.caption;
  }
}

TEST(Clicks, GoToTheControlUnderThePointerOrThroughToTheWindow) {
  // The values index the counts array below, so the order here must match the order there. Nobody
  // comes after the last index and therefore expects zero for each target.
  enum Target { Form, Label, Button, Inner, Nobody };
  const struct {
    const char* what;
    // Takes the program as a parameter because the table is built before any program runs.
    std::function<void(Program&)> act;
    Target expected;
    int times;
  } cases[] = {
      {"the bare area", [](Program& p) { p.Click(Probe); }, Form, 1},
      {"a label with a handler", [](Program& p) { p.Click(Probe->Label); }, Label, 1},
      {"a label without one", [](Program& p) { p.Click(Probe->Plain); }, Nobody, 0},
      {"the progress bar", [](Program& p) { p.Click(Probe->Bar); }, Nobody, 0},
      {"the group box's frame", [](Program& p) { p.ClickAt(Probe, 245, 75); }, Nobody, 0},
      {"a label in the group box", [](Program& p) { p.Click(Probe->Inner); }, Inner, 1},
      {"an enabled button", [](Program& p) { p.Click(Probe->Button); }, Button, 1},
      {"a disabled button",
       [](Program& p) {
         // A disabled or hidden control lets the click through to the window, so these rows expect
         // Form. That differs from an enabled label without a handler, which swallows the click.
         p.Write(Probe->Button->Enabled, false);
         p.Click(Probe->Button);
       },
       Form, 1},
      {"a hidden label",
       [](Program& p) {
         p.Write(Probe->Label->Visible, false);
         p.Click(Probe->Label);
       },
       Form, 1},
      {"a disabled label",
       [](Program& p) {
         p.Write(Probe->Label->Enabled, false);
         p.Click(Probe->Label);
       },
       Form, 1},
      {"a double click on the window", [](Program& p) { p.DoubleClick(Probe); }, Form, 1},
      {"a double click on a label", [](Program& p) { p.DoubleClick(Probe->Label); }, Label, 1},
      {"a double click on a button", [](Program& p) { p.DoubleClick(Probe->Button); }, Button, 2},
      {"two clicks apart",
       [](Program& p) {
         // Two calls to Click count as two clicks, whereas DoubleClick on the window or a label
         // counts once. A button counts both presses of a double click.
         p.Click(Probe);
         p.Click(Probe);
       },
       Form, 2},
  };
  for (const auto& c : cases) {
    // A new program for each row, because several rows disable or hide controls and all of them
    // expect the counts to start at zero.
    Program q(RunTestProgram);
    c.act(q);
    const int counts[] = {q.Read(Probe->formClicks), q.Read(Probe->labelClicks),
                          q.Read(Probe->buttonClicks), q.Read(Probe->innerClicks)};
    for (int target = Form; target <= Inner; ++target) {
      EXPECT_EQ(counts[target], target == c.expected ? c.times : 0)
          << c.what << ": clicks on target " << target;
    }
  }
}

TEST_F(Toolkit, DisabledFormIgnoresClicksKeysAndItsCloseBoxButKeepsItsLookAndTimers) {
  const driver::Image before = p.Look(Probe);
  // Both changes are made in one step. The timer is started first to show that disabling the form
  // does not stop it.
  p.On([] {
    Probe->Timer->Enabled = true;
    Probe->Enabled = false;
  });
  // A disabled window must not be drawn greyed out, so the picture is compared whole with the one
  // taken before.
  EXPECT_EQ(p.Look(Probe), before);
  p.Click(Probe);
  p.Click(Probe->Label);
  p.Click(Probe->Button);
  p.Key(Probe, keys::Space);
  p.CloseBox(Probe);
  EXPECT_FALSE(p.Ended());
  EXPECT_TRUE(p.Read(Probe->Visible));
  // Two periods of 300 milliseconds, hence two ticks although the form is disabled.
  p.Advance(600);
  EXPECT_EQ(p.Read(Probe->ticks), 2);
  // The counts only ever grow, so a sum of zero means that each of them is zero.
  EXPECT_EQ(p.Read(Probe->formClicks) + p.Read(Probe->labelClicks) + p.Read(Probe->buttonClicks),
            0);

  p.Write(Probe->Enabled, true);
  // The focus has survived the time the form was disabled: no Tab or click is needed before the
  // key reaches the button.
  p.Key(Probe, keys::Space);  // the first tab stop has the focus
  EXPECT_EQ(p.Read(Probe->buttonClicks), 1);
  p.Key(Probe, keys::Return);
  EXPECT_EQ(p.Read(Probe->buttonClicks), 2);
}

// The classic group box: its frame's top edge runs through the caption's line, so the
// controls placed below that line stay clear of the frame.
TEST_F(Toolkit, GroupBoxFrameRunsThroughTheMiddleOfItsCaption) {
  // A short caption keeps the middle column free of text. The column lies at 40 of the box's 80
  // pixels, and the designed caption could reach across it.
  p.Write(Probe->Group->Caption, "Да");
  const driver::Image box = p.Look(Probe->Group);
  const int middle = box.width / 2;  // right of the caption
  // Row 0 lies above the frame, so it gives the plain background colour to compare with.
  const int background = box.Gray(middle, 0);
  // Walks down until a pixel is at least 32 grey levels darker than the background: from 240, the
  // first one at 208 or less. If there is no frame, top ends at the box's height of 50 and the
  // upper limit below fails.
  int top = 0;
  while (top < box.height && box.Gray(middle, top) > background - 32) ++top;
  // At row 3 or lower the frame is clear of the box's top edge; above row 13, the height of a line
  // of text, it still meets the caption.
  EXPECT_GE(top, 3);
  EXPECT_LT(top, 13) << "the frame starts below the caption";
}

TEST_F(Toolkit, SilentAbortKeepsWhatTheHandlerChangedBeforeIt) {
  p.On([] {
    Probe->OnClick = [](TObject*) {
      Probe->Plain->Caption = "до";
      // Leaves the handler at once, so the last assignment never runs. The first one is not
      // undone, and no error box appears, unlike with other exceptions.
      Abort();
      Probe->Plain->Caption = "после";
    };
  });
  p.Click(Probe);
  EXPECT_EQ(p.Read(Probe->Plain->Caption), "до");
  EXPECT_FALSE(p.BoxOpen());
}

TEST_F(Toolkit, TerminateLetsTheHandlerRunToItsEndAndExitsWithZero) {
  bool finished = false;
  p.On([&] {
    Probe->OnClick = [&](TObject*) {
      // Only asks for the end. The handler goes on to its next line, and the program ends after it
      // has returned.
      Application->Terminate();
      finished = true;
    };
  });
  p.Click(Probe);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(p.Ended());
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST_F(Toolkit, UnexpectedExceptionIsShownAndTheProgramGoesOn) {
  p.On([] {
    // StrToInt throws before anything is assigned, which is why Plain still has its designed
    // caption afterwards.
    Probe->Label->OnClick = [](TObject*) { Probe->Plain->Caption = IntToStr(StrToInt("abc")); };
  });
  p.Click(Probe->Label);
  const driver::Box box = p.OpenBox();
  EXPECT_EQ(box.text, "'abc' is not a valid integer value.");
  // The box takes its caption from Application->Title, as set in RunTestProgram.
  EXPECT_EQ(box.caption, "Проба");
  EXPECT_EQ(box.icon, "critical");
  p.Answer(IDOK);
  EXPECT_FALSE(p.BoxOpen());
  EXPECT_EQ(p.Read(Probe->Plain->Caption), "Хакер");
  // One failed handler must not leave the window blocked, so an ordinary click is tried after the
  // box is gone.
  p.Click(Probe);
  EXPECT_EQ(p.Read(Probe->formClicks), 1);
}

TEST(Conversions, StrToIntTakesDecimalIntegersOnly) {
  // The last two rows are the ends of the int range. The lowest is written as a subtraction
  // because 2147483648 does not fit an int, so its negative cannot be written directly.
  const struct {
    const char* text;
    int value;
  } good[] = {{"0", 0},
              {"100", 100},
              {"-5", -5},
              {"+7", 7},
              {"2147483647", 2147483647},
              {"-2147483648", -2147483647 - 1}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  // Spaces, a lone sign, a fraction and a hexadecimal prefix are all refused, not skipped or read
  // in part. 2147483648 is one above the largest int and must throw, not wrap round.
  for (const char* bad : {"", " 1", "1 ", "abc", "1.5", "2147483648", "-", "+", "0x10", "--1"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << "\"" << bad << "\"";
  }
  EXPECT_EQ(IntToStr(-120), "-120");
  EXPECT_EQ(IntToStr(0), "0");
}

TEST_F(Toolkit, FormIsCentredOnItsFirstShowOnlyAndGrowsKeepingItsTopLeftCorner) {
  // 261 x 86 inside the tool window frame, centred on the 1024 x 768 screen.
  EXPECT_EQ(p.Read(Probe->Width), 267);
  EXPECT_EQ(p.Read(Probe->Height), 111);
  EXPECT_EQ(p.Read(Probe->Left), (1024 - 267) / 2);
  EXPECT_EQ(p.Read(Probe->Top), (768 - 111) / 2);

  // Growing by 5 adds the same 5 to the client area: 111 to 116 outside, 86 to 91 inside. Centring
  // again at width 272 would move Left from 378 to 376, so the unchanged 378 shows that the corner
  // stayed put.
  p.On([] {
    Probe->Height = Probe->Height + 5;
    Probe->Width = Probe->Width + 5;
  });
  EXPECT_EQ(p.Read(Probe->Height), 116);
  EXPECT_EQ(p.Read(Probe->ClientHeight), 91);
  EXPECT_EQ(p.Read(Probe->Width), 272);
  EXPECT_EQ(p.Read(Probe->Left), (1024 - 267) / 2);
  EXPECT_EQ(p.Read(Probe->Top), (768 - 111) / 2);

  p.On([] {
    // A position set by hand has to survive hiding and showing; only the first show centres the
    // window.
    Probe->Left = 10;
    Probe->Hide();
    Probe->Show();
  });
  EXPECT_EQ(p.Read(Probe->Left), 10);

  p.On([] { Other->Show(); });  // grown before its first show: centred by its size then
  // The outer width is the client's 200 plus 6 for the frame, so Left is 818 / 2 = 409.
  EXPECT_EQ(p.Read(Other->Left), (1024 - 206) / 2);
}

TEST_F(Toolkit, ClosingTheMainFormEndsTheProgramEvenWhileItIsHidden) {
  p.On([] {
    Other->Show();
    Probe->Hide();
  });
  // After this no window is visible at all, yet the program goes on: its end depends on the main
  // form being closed, not on the last window going away.
  p.CloseBox(Other);  // not the main form: only hidden
  EXPECT_FALSE(p.Ended());
  EXPECT_FALSE(p.Read(Other->Visible));
  // Called directly, since the hidden form offers no close box to press.
  p.On([] { Probe->Close(); });
  EXPECT_TRUE(p.Ended());
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST_F(Toolkit, CloseRunsOnCloseFirst) {
  int closes = 0;
  p.On([&] {
    Other->Show();
    // The handler leaves the close action as it was given, so the window is hidden as it would be
    // without a handler. Counting the calls shows that it runs once for each close.
    Other->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  });
  p.CloseBox(Other);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(p.Read(Other->Visible));
  EXPECT_FALSE(p.Ended());
}

TEST(Program, EveryProgramStartsWithItsUnitVariablesAtZero) {
  {
    // The inner scope ends the first program before the second begins, so the zero read below is a
    // new start and not a second look at the same run.
    Program first(RunTestProgram);
    first.On([] { Counter += 5; });
    EXPECT_EQ(first.Read(Counter), 5);
  }
  Program second(RunTestProgram);
  EXPECT_EQ(second.Read(Counter), 0);
}

// An icon for the tests: a blue square, as PNG bytes.
std::vector<unsigned char> BlueSquarePng() {
  // Opaque blue, with the alpha in the top byte and blue in the lowest. The icon test compares a
  // pixel with this same value, so change both together.
  driver::Image blue(16, 16, 0xff0000ff);
  blue.alpha = true;
  return driver::EncodePng(blue);
}

// The programs of one test process share Qt; nothing of one may reach the next.
TEST(Program, AProgramInheritsNothingFromTheOneBefore) {
  // Declared before the programs because the span given to Icon does not own the bytes. They have
  // to outlive any program that uses them.
  const std::vector<unsigned char> icon = BlueSquarePng();
  {
    Program first([&] {
      TApplication App;
      Application->Icon = std::span<const unsigned char>(icon);
      Application->CreateForm(&Probe);
      Application->Run();
      return 0;
    });
    first.Click(Probe);
    EXPECT_EQ(first.Read(Probe->formClicks), 1);
  }
  Program second(RunTestProgram);
  EXPECT_TRUE(second.WindowIconSizes(Probe).empty()) << "no icon";
  // The same spot as the last program's click: a click of its own, not half a double click.
  second.Click(Probe);
  EXPECT_EQ(second.Read(Probe->formClicks), 1);
}

TEST(Program, IconGoesOnEveryWindowAndBytesThatAreNoPictureChangeNothing) {
  const std::vector<unsigned char> icon = BlueSquarePng();
  const std::vector<unsigned char> junk = {'n', 'o', ' ', 'p', 'i', 'c'};
  Program p([&] {
    TApplication App;
    // Set before the forms are created; the checks below expect both windows to have it, including
    // Other, which has never been shown.
    Application->Icon = std::span<const unsigned char>(icon);
    Application->CreateForm(&Probe);
    Application->CreateForm(&Other);
    Application->Run();
    return 0;
  });
  // Tests for an absent icon first, then looks at the centre of the 16 x 16 picture, where scaling
  // or smoothing at the edges would not show.
  const auto shows = [&](TForm* form) {
    const driver::Image shown = p.WindowIcon(form, 16);
    return !shown.Null() && shown.Pixel(8, 8) == 0xff0000ff;
  };
  EXPECT_TRUE(shows(Probe));
  EXPECT_TRUE(shows(Other));

  const std::string error = p.On([&] {
    // The exception is caught inside the call, so the test gets its text as an ordinary result.
    // Both returns are std::string because a lambda needs one return type.
    try {
      Application->Icon = std::span<const unsigned char>(junk);
      return std::string("no error");
    } catch (const Exception& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ(error, "The application icon is not a picture");
  // Comparing the addresses proves two things: the failed assignment left the old icon in place,
  // and the property refers to the caller's bytes without copying them.
  EXPECT_EQ(p.On([] { return Application->Icon().data(); }), icon.data());
  EXPECT_TRUE(shows(Probe));
}

TEST_F(Toolkit, ShellOpensOnlyWebAddressesAndRecordsEachRequest) {
  const struct {
    const char* address;
    bool opened;
  } cases[] = {{"https://author.example/", true},
               {"http://author.example/games?x=1", true},
               {"file:///etc/passwd", false},
               {"--help", false},
               {"javascript:alert(1)", false},
               {"https://", false},
               {"calc.exe", false}};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // A result above 32 means success, by the convention of the Windows call.
    const HINSTANCE result = p.On(
        [&] { return ShellExecuteA(Probe->Handle, "open", c.address, nullptr, nullptr, SW_SHOW); });
    EXPECT_EQ(result > 32, c.opened) << c.address;
    // Only opened addresses are expected in the record, in the order of the calls, so a refused
    // one that slipped in would fail the final comparison.
    if (c.opened) expected.push_back(c.address);
  }
  EXPECT_EQ(p.OpenedUrls(), expected);
}

// ---- Keyboard ---------------------------------------------------------------------------

// The control that has the window's focus, by name.
std::string FocusOf(Program& p) {
  // Compares addresses of controls, so a control added to the form needs a row here. Without one,
  // its focus is reported as "?", while "nothing" means that no control has it.
  const TControl* focus = p.Focused(Probe);
  const std::pair<const TControl*, const char*> names[] = {
      {Probe->Button, "Button"}, {Probe->Label, "Label"}, {Probe->Plain, "Plain"},
      {Probe->Bar, "Bar"},       {Probe->Group, "Group"}, {Probe->Inner, "Inner"}};
  for (const auto& [control, name] : names) {
    if (control == focus) return name;
  }
  return focus == nullptr ? "nothing" : "?";
}

// Tab walks the designed tab stops, then the labels that react to clicks in the order they
// were made, past whatever the player cannot reach; Shift+Tab walks back.
TEST(Keyboard, TabAndShiftTabStopOnlyWhereThePlayerCanReach) {
  // The number of entries in tabs is also the number of key presses, and it must not be zero,
  // since the last entry is cut off below. With only two stops left the walk wraps after two
  // presses, so Button turns up in the middle. The progress bar has a TabOrder but is never a
  // stop.
  const struct {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> tabs;  // where each Tab puts the focus, from "Button"
  } cases[] = {
      {"everything in view", [] {}, {"Label", "Inner", "Button"}},
      {"a hidden label", [] { Probe->Label->Visible = false; }, {"Inner", "Button", "Inner"}},
      {"a disabled label", [] { Probe->Label->Enabled = false; }, {"Inner", "Button", "Inner"}},
      {"a label beyond the window's edge",
       [] { Probe->Group->Left = 270; },
       {"Label", "Button", "Label"}},
      {"the window grown over it",
       [] {
         // Inner is at 270 + 16 = 286. Widening the window by 40 makes the client area 301 wide,
         // which brings it back into reach.
         Probe->Group->Left = 270;
         Probe->Width = Probe->Width + 40;
       },
       {"Label", "Inner", "Button"}},
  };
  for (const auto& c : cases) {
    Program p(RunTestProgram);
    p.On(c.setup);
    ASSERT_EQ(FocusOf(p), "Button") << c.what << ": the first tab stop has the focus";
    std::vector<std::string> forth, back;
    for (std::size_t i = 0; i < c.tabs.size(); ++i) {
      p.Key(Probe, keys::Tab);
      forth.push_back(FocusOf(p));
    }
    EXPECT_EQ(forth, c.tabs) << c.what;
    for (std::size_t i = 0; i < c.tabs.size(); ++i) {
      p.Key(Probe, keys::Backtab, keys::Shift);
      back.push_back(FocusOf(p));
    }
    // Builds the focus before each Tab, which is what walking back must return in reverse. For
    // Label, Inner, Button the list is Button, Label, Inner, so the way back is Inner, Label,
    // Button.
    std::vector<std::string> walked{"Button"};
    walked.insert(walked.end(), c.tabs.begin(), c.tabs.end() - 1);
    EXPECT_EQ(back, std::vector<std::string>(walked.rbegin(), walked.rend())) << c.what;
  }
}

// Enter clicks the focused label and presses the focused button; Space presses the focused
// button and otherwise clicks the window's bare area, as Enter does where nothing takes it.
TEST(Keyboard, EnterAndSpaceClickAsTheMouseDoes) {
  enum Target { Form, Label, Button, Inner, Nobody };
  // Below zero, so that the loop pressing Tab does nothing for these rows.
  constexpr int NoFocus = -1;  // the button disabled and the labels hidden: nothing focused
  const struct {
    const char* what;
    // From the button, one press reaches Label and two reach Inner.
    int tabs;  // Tab presses from the first tab stop, the button
    int key;
    Target expected;
    // This and repeats have defaults, so the plain rows can leave them out. A row that gives
    // repeats must give the modifiers too, hence the 0 in the rows for held keys.
    int modifiers = 0;
    int repeats = 0;  // a held key: its repeats before it is let go
  } cases[] = {
      {"Space on the button", 0, keys::Space, Button},
      {"Enter on the button", 0, keys::Return, Button},
      {"Enter on the keypad", 0, keys::Enter, Button, keys::Keypad},
      {"Enter on a label", 1, keys::Return, Label},
      {"Space on a label", 1, keys::Space, Form},
      {"Enter on a label in a group box", 2, keys::Return, Inner},
      {"Space on a label in a group box", 2, keys::Space, Form},
      {"Enter on nothing", NoFocus, keys::Return, Form},
      {"Space on nothing", NoFocus, keys::Space, Form},
      {"Esc", 1, keys::Escape, Nobody},
      {"a letter", 1, keys::A, Nobody},
      // One press, one click, plain keys only, whatever has the focus.
      {"Enter held on the button", 0, keys::Return, Button, 0, 5},
      {"Space held on the button", 0, keys::Space, Button, 0, 5},
      {"Enter held on a label", 1, keys::Return, Label, 0, 5},
      {"Space held on a label", 1, keys::Space, Form, 0, 5},
      {"Enter held on nothing", NoFocus, keys::Return, Form, 0, 5},
      {"Ctrl+Enter on the button", 0, keys::Return, Nobody, keys::Ctrl},
      {"Alt+Enter on the button", 0, keys::Return, Nobody, keys::Alt},
      {"Ctrl+Space on the button", 0, keys::Space, Nobody, keys::Ctrl},
      {"Ctrl+Enter on a label", 1, keys::Return, Nobody, keys::Ctrl},
      {"Alt+Enter on a label", 1, keys::Return, Nobody, keys::Alt},
      {"Shift+Space on a label", 1, keys::Space, Nobody, keys::Shift},
      {"Ctrl+Enter on nothing", NoFocus, keys::Return, Nobody, keys::Ctrl},
      {"Alt+Space on nothing", NoFocus, keys::Space, Nobody, keys::Alt},
  };
  for (const auto& c : cases) {
    Program p(RunTestProgram);
    if (c.tabs == NoFocus) {
      p.On([] {
        // Takes away each of the three stops that can hold the focus. Leaving one of them would
        // let the focus move there.
        Probe->Button->Enabled = false;
        Probe->Label->Visible = false;
        Probe->Inner->Visible = false;
      });
      ASSERT_EQ(FocusOf(p), "nothing") << c.what;
    }
    for (int i = 0; i < c.tabs; ++i) p.Key(Probe, keys::Tab);
    p.Key(Probe, c.key, c.modifiers, c.repeats);
    const int counts[] = {p.Read(Probe->formClicks), p.Read(Probe->labelClicks),
                          p.Read(Probe->buttonClicks), p.Read(Probe->innerClicks)};
    for (int target = Form; target <= Inner; ++target) {
      // One click is expected even after 5 repeats, so a held key must not act as a series of
      // presses. A row for Nobody expects zero for all four targets.
      EXPECT_EQ(counts[target], target == c.expected ? 1 : 0) << c.what << ": target " << target;
    }
  }
}

TEST_F(Toolkit, WithNothingFocusedEnterAndSpaceClickTheWindowUnlessItIsDisabled) {
  p.On([] {
    Probe->Button->Enabled = false;
    Probe->Label->Visible = false;
    Probe->Inner->Visible = false;
  });
  EXPECT_EQ(FocusOf(p), "nothing");
  p.Key(Probe, keys::Return);
  p.Key(Probe, keys::Space);
  // One click from each key: without a focused control, Enter and Space both act on the window.
  EXPECT_EQ(p.Read(Probe->formClicks), 2);

  p.On([] {
    // Gives Tab somewhere to go again. Otherwise the focus would stay on nothing for lack of a
    // stop, and the test would say nothing about the disabled window.
    Probe->Label->Visible = true;
    Probe->Enabled = false;
  });
  for (int key : {keys::Tab, keys::Return, keys::Space}) p.Key(Probe, key);
  EXPECT_EQ(FocusOf(p), "nothing") << "a disabled window ignores Tab";
  EXPECT_EQ(p.Read(Probe->formClicks), 2);
  EXPECT_EQ(p.Read(Probe->labelClicks), 0);
}

// The player sees where the focus is once they move it with the keys; a mouse player, whose
// clicks never take the focus to a label, sees the labels as they were.
TEST_F(Toolkit, ALabelFocusedWithTheKeysIsDrawnWithAFocusRectangle) {
  const auto look = [&] { return p.Look(Probe->Label); };
  const driver::Image unfocused = look();
  // The label takes the click but not the focus, which stays on the button, so its look must not
  // change.
  p.Click(Probe->Label);
  EXPECT_EQ(FocusOf(p), "Button");
  EXPECT_EQ(look(), unfocused);
  p.Key(Probe, keys::Tab);
  ASSERT_EQ(FocusOf(p), "Label");
  EXPECT_NE(look(), unfocused);
  // Moves the focus on to Inner, and the rectangle has to disappear from the label it leaves.
  p.Key(Probe, keys::Tab);
  EXPECT_EQ(look(), unfocused);
}

// The button the window's first show gives the focus to looks as it would without it: the
// focus shows once the player moves it with the keys, whatever the style's habit.
TEST_F(Toolkit, AButtonShowsItsFocusOnlyOnceTheKeysMoveIt) {
  const auto look = [&] { return p.Look(Probe->Button); };
  // The button already has the focus when the test begins, so its unfocused look cannot be taken
  // from the window as it stands.
  const driver::Image unfocused = p.LookWithoutFocus(Probe->Button);
  ASSERT_EQ(FocusOf(p), "Button");
  EXPECT_EQ(look(), unfocused);
  // Goes away and straight back. The same button has the focus as before, but it was now moved
  // there with the keys, and only that makes it visible.
  p.Key(Probe, keys::Tab);
  p.Key(Probe, keys::Backtab, keys::Shift);
  ASSERT_EQ(FocusOf(p), "Button");
  EXPECT_NE(look(), unfocused);
}

// ---- Boxes ------------------------------------------------------------------------------

bool Russian() {
  // getenv returns null when the variable is not set, and that counts as not Russian. The button
  // captions are then left unchecked, because they depend on the language.
  const char* language = std::getenv("ZULMARA_EXPECT_LANGUAGE");
  return language != nullptr && std::string(language) == "ru";
}

TEST(Boxes, ShowMessageBlocksEveryWindowWhileTimersTickAndAnyKeyOrTheCloseBoxDismissesIt) {
  // One round for each way to dismiss the box: its button, Enter, Escape and the close box. Each
  // needs a program of its own because the box is answered only once.
  for (int way = 0; way < 4; ++way) {
    Program p(RunTestProgram);
    p.On([] {
      Other->Show();
      // Started before the box opens, so that 900 milliseconds spent waiting in it must give 900 /
      // 300 = 3 ticks.
      Probe->Timer->Enabled = true;
      Probe->OnClick = [](TObject*) {
        ShowMessage("Зря Вы разозлили дьявола.");
        Probe->Plain->Caption = "закрыто";
      };
    });
    p.Click(Probe);
    const driver::Box box = p.OpenBox();
    EXPECT_EQ(box.caption, "Проба");
    EXPECT_EQ(box.text, "Зря Вы разозлили дьявола.");
    EXPECT_EQ(box.icon, "");
    // The box belongs to no window, and the clicks below confirm that it holds up both of them.
    EXPECT_EQ(box.owner, nullptr);
    ASSERT_EQ(box.buttons.size(), 1u);

    p.Click(Other);
    p.Click(Probe->Label);
    p.Advance(900);
    EXPECT_EQ(p.Read(Other->clicks), 0);
    EXPECT_EQ(p.Read(Probe->labelClicks), 0);
    EXPECT_EQ(p.Read(Probe->ticks), 3);
    // The handler is still inside ShowMessage, so its second line has not run. The new caption
    // after the switch shows that it has returned.
    EXPECT_EQ(p.Read(Probe->Plain->Caption), "Хакер") << "the handler waits in the box";

    switch (way) {
      case 0:
        p.Answer(IDOK);
        break;
      case 1:
        p.KeyToBox(keys::Return);
        break;
      case 2:
        p.KeyToBox(keys::Escape);
        break;
      case 3:
        p.CloseOpenBox();
        break;
    }
    EXPECT_FALSE(p.BoxOpen()) << "way " << way;
    EXPECT_EQ(p.Read(Probe->Plain->Caption), "закрыто") << "way " << way;
  }
}

TEST(Boxes, MessageBoxIsModalToItsOwnerOnlyAndReturnsTheAnswer) {
  for (const int answer : {IDYES, IDNO}) {
    Program p(RunTestProgram);
    // Zero is neither IDYES nor IDNO, so while result is still 0 the call has not returned.
    int result = 0;
    p.On([&] {
      Other->Show();
      Probe->Button->OnClick = [&](TObject*) {
        result = MessageBoxA(Probe->Handle, "Ночь стоит 40 рублей.\r\nХотите?", "Поесть/поспать",
                             MB_YESNO | MB_ICONQUESTION);
      };
    });
    p.Click(Probe->Button);
    const driver::Box box = p.OpenBox();
    EXPECT_EQ(box.caption, "Поесть/поспать");
    EXPECT_EQ(box.text, "Ночь стоит 40 рублей.\r\nХотите?");
    EXPECT_EQ(box.icon, "question");
    EXPECT_EQ(box.owner, Probe);
    // Checked only if the environment asks for Russian; elsewhere the captions may be in another
    // language.
    if (Russian()) {
      EXPECT_EQ(box.buttons, (std::vector<std::string>{"&Да", "&Нет"}));
    }

    p.Click(Probe);  // the owner waits for the answer
    // Other is not the box's owner, so it still takes the click. This is the difference from
    // ShowMessage, which blocks both windows.
    p.Click(Other);  // another window goes on
    EXPECT_EQ(p.Read(Probe->formClicks), 0);
    EXPECT_EQ(p.Read(Other->clicks), 1);
    EXPECT_EQ(result, 0);

    p.Answer(answer);
    EXPECT_FALSE(p.BoxOpen());
    EXPECT_EQ(result, answer);
  }
}

TEST(Boxes, TerminateWhileABoxIsOpenEndsTheProgram) {
  Program p(RunTestProgram);
  p.On([] {
    Other->Show();
    Probe->OnClick = [](TObject*) {
      MessageBoxA(Probe->Handle, "?", "?", MB_YESNO);
      // Reached once Terminate has released the box above. It must return at once, since a box
      // waiting here would keep the program from ending.
      ShowMessage("после конца");  // the program is ending: no box any more
    };
    // Other can end the program because the open box holds up only its owner, Probe.
    Other->OnClick = [](TObject*) { Application->Terminate(); };
  });
  p.Click(Probe);
  // Without an open box the next click would just end an idle program and prove nothing, so the
  // test stops here if there is none.
  ASSERT_TRUE(p.BoxOpen());
  p.Click(Other);
  EXPECT_TRUE(p.Ended());
  EXPECT_EQ(p.ExitCode(), 0);
}

}  // namespace
