/*
 * Lets a test drive a running program by handing it jobs. Input and reading calls on Program pack
 * their work into a job, Run passes it through the turns to the main thread, and ServeUntil takes
 * it up there, in the event loop or in a box, for the window system or the virtual clock to carry
 * out. Successive programs share the platform object, whose clock and address list are cleared
 * before each one, and the mouse time, which keeps rising. Only one program may run at a time, and
 * an ended one takes no more jobs.
 */
#include "tests/driver/Driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/driver/Turns.h"
#include "tests/driver/WindowSystem.h"
#include "toolkit/Platform.h"

namespace driver {
namespace {

Turns& turns = TheTurns();

// Times of the synthetic mouse events, rising across programs: the window system, which
// outlives each program, must never take its first click for the second half of a double click.
long long mouseTime = 0;

// ---- The program's side -----------------------------------------------------------------

WindowSystem& windows = TheWindowSystem();

void Flush() { windows.Flush(); }

// Handles the tester's jobs until `done`: the program's event loop, and every box's.
void ServeUntil(const std::function<bool()>& done) {
  for (;;) {
    // Flushing first lets the effects of the last job show before `done` is asked; asking before
    // NextJob keeps a finished loop from waiting for a job it has no use for.
    Flush();
    if (done()) return;
    // Held in a local because calls nest: a job that opens a box stays on the stack while the
    // box's own ServeUntil takes the later jobs. The job may be empty, as the one Program's
    // constructor hands over is.
    const std::function<void()> job = turns.NextJob();
    if (job) job();
  }
}

// Time that moves only in Advance. The clock keeps plain pointers to its slots, which enter and
// remove themselves, so it must outlive every slot.
class VirtualClock {
 public:
  class Slot : public toolkit::TimerSlot {
   public:
    Slot(VirtualClock& clock, std::function<void()> tick) : clock_(clock), tick_(std::move(tick)) {
      clock_.slots_.push_back(this);
    }
    ~Slot() override { std::erase(clock_.slots_, this); }
    void Start(int intervalMs) override {
      interval_ = intervalMs;
      due_ = clock_.now_ + intervalMs;
      // A fresh number on every start: of two timers due at the same millisecond, the one started
      // earlier ticks first, and restarting a timer puts it behind the others.
      order_ = clock_.starts_++;
      running_ = true;
    }
    void Stop() override { running_ = false; }

   private:
    friend class VirtualClock;
    VirtualClock& clock_;
    std::function<void()> tick_;
    long long interval_ = 0, due_ = 0;
    unsigned long long order_ = 0;
    bool running_ = false;
  };

  void Reset() { now_ = 0, starts_ = 0; }
  long long Now() const { return now_; }

  // Moves time on, ticking every timer that falls due on the way, earliest first.
  void Advance(long long ms) {
    const long long target = now_ + ms;
    // The next slot is searched for afresh on each pass, since a tick may start, stop, create or
    // destroy timers, or end the program.
    while (Application != nullptr && !Application->Terminated) {
      Slot* next = nullptr;
      for (Slot* slot : slots_) {
        if (!slot->running_ || slot->due_ > target) continue;
        if (next == nullptr || slot->due_ < next->due_ ||
            (slot->due_ == next->due_ && slot->order_ < next->order_)) {
          next = slot;
        }
      }
      if (next == nullptr) break;
      // The tick sees its own due time as now: a timer of 50 ms started by a tick at 300 falls due
      // at 350, and still ticks in this Advance if the target reaches that far.
      now_ = next->due_;
      // Set before the tick, so that a Start made by the tick has the last word. Counting from the
      // due time avoids drift: a 300 ms timer started at 0 ticks at 300 and 600 during
      // Advance(700) and is next due at 900.
      next->due_ += next->interval_;
      const std::function<void()> tick = next->tick_;  // the slot may go while it ticks
      tick();
      Flush();
    }
    // A tick may open a box in which the test advances the clock further. If that inner call
    // reached 550 and this target is 100, time stays at 550 instead of going back.
    now_ = std::max(now_, target);
  }

 private:
  long long now_ = 0;
  unsigned long long starts_ = 0;
  std::vector<Slot*> slots_;
};

class TestPlatform : public toolkit::Platform {
 public:
  VirtualClock clock;
  std::vector<std::string> urls;

  std::unique_ptr<toolkit::TimerSlot> NewTimer(std::function<void()> tick) override {
    return std::make_unique<VirtualClock::Slot>(clock, std::move(tick));
  }
  void RunLoop() override {
    ServeUntil([] { return bool(Application->Terminated); });
  }
  int RunModal(toolkit::ModalWindow& box) override {
    // Termination also ends the wait, so a program told to end while a box is open gets out of the
    // box's loop and then out of RunLoop.
    return box.Exec(
        [&] { ServeUntil([&] { return !box.IsOpen() || bool(Application->Terminated); }); });
  }
  bool OpenUrl(const std::string& address) override {
    // Nothing is opened: the address is noted for OpenedUrls, and the program is told that it
    // worked.
    urls.push_back(address);
    return true;
  }
};

TestPlatform platform;

// Main thread: runs each program the tests start, until there are no more. They share one
// window system, which each program's TApplication takes up as its own.
void ServePrograms() {
  while (const std::function<int()> entry = turns.NextProgram()) {
    platform.clock.Reset();
    platform.urls.clear();
    toolkit::UsePlatform(&platform);
    // Stays -1 when the entry throws. The exception becomes a test failure, and turns.Ended is
    // still reached, so the end is reported either way.
    int code = -1;
    try {
      code = entry();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "The program ended with an exception: " << e.what();
    }
    toolkit::UsePlatform(nullptr);
    turns.Ended(code);
  }
}

// Fails the test, as a player would find, when the window is not on screen.
bool OnScreen(TForm* form) {
  if (windows.Shown(form)) return true;
  ADD_FAILURE() << "The window \"" << String(form->Caption) << "\" is not on screen.";
  return false;
}

}  // namespace

// ---- Starting and ending ----------------------------------------------------------------

int RunTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  windows.Prepare();
  int result = 0;
  windows.Serve([&] {
    turns.Play(
        [&] {
          result = RUN_ALL_TESTS();
          turns.Stop();
        },
        ServePrograms);
  });
  return result;
}

bool SeesPixels() { return windows.SeesPixels(); }

Program::Program(std::function<int()> entry) {
  if (!turns.ended()) {
    std::fprintf(stderr, "A program is already running: one at a time.\n");
    // Stops the whole test run, because two programs would share one clock, one platform and one
    // window system.
    std::abort();
  }
  turns.Started();
  turns.GiveToProgram(nullptr, std::move(entry));
}

Program::~Program() {
  // A program that has already ended is left alone, since Run would count a job for it as a test
  // failure.
  if (!Ended()) Run([] { Application->Terminate(); });
}

bool Program::Ended() const { return turns.ended(); }
int Program::ExitCode() const { return turns.exitCode(); }

void Program::Run(const std::function<void()>& job) {
  // Calls made inside On arrive here already on the program's side, where handing over a job would
  // mean waiting for itself.
  if (turns.OnProgramsSide()) {  // inside On: it is the program's turn
    job();
    return;
  }
  if (Ended()) {
    ADD_FAILURE() << "The program has already ended.";
    return;
  }
  turns.GiveToProgram(job);
}

// ---- Input ------------------------------------------------------------------------------

// One turn of the program's: the point is found and the presses queued in the same job.
void Program::Mouse(TForm* form, std::function<Point()> at, int presses) {
  mouseTime += 1000;  // well apart from the last click: no accidental double click
  const long long time = mouseTime;
  Run([=] {
    if (!OnScreen(form)) return;
    const Point point = at();
    // The right and bottom edges are outside: a client area 200 wide takes x from 0 to 199.
    if (!windows.Bounds(form).Contains(point.x, point.y)) {
      ADD_FAILURE() << "(" << point.x << ", " << point.y << ") lies outside the client area of \""
                    << String(form->Caption) << "\": no player can click there.";
      return;
    }
    windows.Press(form, point.x, point.y, presses, time);
  });
}

namespace {
// A spot of the client area that no shown control covers, from the bottom right.
Point BareSpot(TForm* form) {
  const Rect client = windows.Bounds(form);
  // Goes row by row upwards, each from right to left, so an uncovered corner of a 300 by 86 area
  // gives (299, 85) at once.
  for (int y = client.height - 1; y >= 0; --y) {
    for (int x = client.width - 1; x >= 0; --x) {
      if (windows.ControlAt(form, x, y) == nullptr) return {x, y};
    }
  }
  ADD_FAILURE() << "The window has no bare spot to click.";
  return {0, 0};
}

Point CentreOf(TControl* control) {
  // Client coordinates of the form, as Mouse expects. With an even size the pixel left of the
  // middle is taken: left 10 and width 4 give 23 / 2 = 11.
  const Rect bounds = windows.Bounds(control);
  return {bounds.CentreX(), bounds.CentreY()};
}
}  // namespace

void Program::Click(TControl* control) {
  Mouse(
      control->Form(), [control] { return CentreOf(control); }, 1);
}

void Program::DoubleClick(TControl* control) {
  Mouse(
      control->Form(), [control] { return CentreOf(control); }, 2);
}

void Program::Click(TForm* form) {
  Mouse(
      form, [form] { return BareSpot(form); }, 1);
}

void Program::DoubleClick(TForm* form) {
  Mouse(
      form, [form] { return BareSpot(form); }, 2);
}

void Program::ClickAt(TForm* form, int x, int y) {
  Mouse(
      form,
      [=] {
        return Point{x, y};
      },
      1);
}

void Program::DoubleClickAt(TForm* form, int x, int y) {
  Mouse(
      form,
      [=] {
        return Point{x, y};
      },
      2);
}

void Program::CloseBox(TForm* form) {
  Run([=] {
    if (OnScreen(form)) windows.CloseBox(form);
  });
}

void Program::Key(TForm* form, int key, int modifiers, int repeats) {
  Run([=] {
    if (OnScreen(form)) windows.Key(form, key, modifiers, repeats);
  });
}

void Program::Activate(TForm* form) {
  Run([=] {
    if (form == nullptr || OnScreen(form)) windows.Activate(form);
  });
}

void Program::ResizeByWindowManager(TForm* form, int wider, int taller) {
  Run([=] {
    if (OnScreen(form)) windows.ResizeByWindowManager(form, wider, taller);
  });
}

void Program::Advance(int ms) {
  // Captured by value: when a tick opens a box, Run returns to the test while this job is still
  // under way.
  Run([=] { platform.clock.Advance(ms); });
}

long long Program::Now() {
  return On([] { return platform.clock.Now(); });
}

std::vector<std::string> Program::OpenedUrls() {
  return On([] { return platform.urls; });
}

// ---- Looking ----------------------------------------------------------------------------

Image::Image(int width, int height, std::uint32_t fill)
    : width(width), height(height), argb(std::size_t(width) * std::size_t(height), fill) {}

Image::Rgb Image::At(int x, int y) const {
  const std::uint32_t pixel = Pixel(x, y);
  return {int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff)};
}

// Weighted as the eye sees it, as Qt's qGray does.
int Image::Gray(int x, int y) const {
  const Rgb pixel = At(x, y);
  // The weights add up to 32, so white stays 255; pure red gives 2805 / 32 = 87.
  return (pixel.red * 11 + pixel.green * 16 + pixel.blue * 5) / 32;
}

// Rounded as Qt's qPremultiply rounds.
Image Image::Premultiplied() const {
  Image result = *this;
  for (std::uint32_t& pixel : result.argb) {
    const std::uint32_t alpha = pixel >> 24;
    // Red and blue are multiplied together, 16 bits apart; 255 * 255 fits in 16 bits, so neither
    // spills into the other.
    std::uint32_t t = (pixel & 0xff00ff) * alpha;
    // Divides by 255 with rounding, without a division: colour 255 at alpha 128 gives 32640, plus
    // 127 and 128 is 32895, and the shift leaves 128.
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    std::uint32_t g = ((pixel >> 8) & 0xff) * alpha;
    g = (g + (g >> 8) + 0x80);
    // Green's result is already in bits 8 to 15, its place in the pixel, so it is masked and not
    // shifted.
    g &= 0xff00;
    pixel = (alpha << 24) | t | g;
  }
  return result;
}

Image Program::Look(TControl* control) {
  // Through On, as are the calls below: after the program's end they fail the test and return an
  // empty value, here an Image that is Null().
  return On([=] { return windows.Look(control); });
}

Image Program::Look(TForm* form) {
  return On([=] { return windows.Look(form); });
}

Image Program::LookWithoutFocus(TControl* control) {
  return On([=] { return windows.LookWithoutFocus(control); });
}

Image Program::Screen(TForm* form) {
  return On([=] { return windows.Screen(form); });
}

double Program::Density(TForm* form) {
  return On([=] { return windows.Density(form); });
}

bool Program::Shown(TForm* form) {
  return On([=] { return windows.Shown(form); });
}

Rect Program::Bounds(TControl* control) {
  return On([=] { return windows.Bounds(control); });
}

bool Program::Usable(TControl* control) {
  return On([=] { return windows.Usable(control); });
}

TControl* Program::Parent(TControl* control) {
  return On([=] { return windows.Parent(control); });
}

TControl* Program::ControlAt(TForm* form, int x, int y) {
  return On([=] { return windows.ControlAt(form, x, y); });
}

TControl* Program::Focused(TForm* form) {
  return On([=] { return windows.Focused(form); });
}

std::vector<Size> Program::WindowIconSizes(TForm* form) {
  return On([=] { return windows.WindowIconSizes(form); });
}

Image Program::WindowIcon(TForm* form, int size) {
  return On([=] { return windows.WindowIcon(form, size); });
}

// ---- Boxes ------------------------------------------------------------------------------

bool Program::BoxOpen() {
  // Ended is asked first, so that after the end the answer is a plain false and not a failure from
  // Run.
  return !Ended() && On([] { return windows.TopBox().has_value(); });
}

Box Program::OpenBox() {
  if (!BoxOpen()) {
    ADD_FAILURE() << "No box is open.";
    return {};
  }
  return On([] { return windows.TopBox().value_or(Box{}); });
}

void Program::Answer(int result) {
  if (!BoxOpen()) {
    ADD_FAILURE() << "No box is open to answer.";
    return;
  }
  // The answer is given a mouse time too, kept as far from the last click as Mouse keeps its own.
  mouseTime += 1000;
  const long long time = mouseTime;
  Run([=] {
    if (!windows.AnswerBox(result, time)) {
      ADD_FAILURE() << "The box has no button for the answer " << result << ".";
    }
  });
}

void Program::KeyToBox(int key) {
  Run([=] {
    // With no box open the key is dropped quietly, where Answer would fail the test.
    if (windows.TopBox()) windows.Key(nullptr, key, 0, 0);
  });
}

void Program::CloseOpenBox() {
  Run([] {
    if (windows.TopBox()) windows.CloseBox(nullptr);
  });
}

}  // namespace driver
