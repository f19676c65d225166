#include "tests/driver/Driver.h"

#include <gtest/gtest.h>

#include <private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "toolkit/Platform.h"
#include "toolkit/qt/Widgets.h"

namespace driver {
namespace {

using Delivery = QWindowSystemInterface::AsynchronousDelivery;

// ---- Taking turns -----------------------------------------------------------------------
// Exactly one of the two threads runs at a time: the tester, or the program's main thread.

class Turns {
 public:
  // Tester: hands the program a job (or a program to start) and waits for its turn back.
  void GiveToProgram(std::function<void()> job, std::function<int()> entry = nullptr) {
    std::unique_lock lock(mutex_);
    job_ = std::move(job);
    entry_ = std::move(entry);
    programsTurn_ = true;
    changed_.notify_all();
    const auto limit = std::chrono::seconds(120);
    if (!changed_.wait_for(lock, limit, [&] { return !programsTurn_; })) {
      std::fprintf(stderr, "The program did not come back to its player within %d s.\n",
                   int(limit.count()));
      std::abort();
    }
  }

  // Program thread, idle: gives the tester its turn and waits for the next job.
  std::function<void()> NextJob() {
    std::unique_lock lock(mutex_);
    programsTurn_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return programsTurn_; });
    return std::exchange(job_, nullptr);
  }

  // Tester: there will be no more programs.
  void Stop() {
    std::unique_lock lock(mutex_);
    entry_ = nullptr;
    programsTurn_ = true;
    changed_.notify_all();
  }

  // Main thread, between programs: waits for the next program (nullptr: the tests are over).
  std::function<int()> NextProgram() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return programsTurn_; });
    return std::exchange(entry_, nullptr);
  }

  // Main thread: the program has ended.
  void Ended(int code) {
    std::unique_lock lock(mutex_);
    ended_ = true;
    exitCode_ = code;
    programsTurn_ = false;
    changed_.notify_all();
  }

  void Started() {
    std::unique_lock lock(mutex_);
    ended_ = false;
  }

  bool ended() {
    std::unique_lock lock(mutex_);
    return ended_;
  }
  int exitCode() {
    std::unique_lock lock(mutex_);
    return exitCode_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool programsTurn_ = false;
  std::function<void()> job_;
  std::function<int()> entry_;
  bool ended_ = true;
  int exitCode_ = 0;
};

Turns turns;

// Times of the synthetic mouse events, rising across programs: Qt, which outlives each
// program, must never take a new program's first click for the second half of a double click.
long long mouseTime = 0;

// ---- The program's side -----------------------------------------------------------------

void Flush() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

// Handles the tester's jobs until `done`: the program's event loop, and every box's.
void ServeUntil(const std::function<bool()>& done) {
  for (;;) {
    Flush();
    if (done()) return;
    const std::function<void()> job = turns.NextJob();
    if (job) job();
  }
}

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
      now_ = next->due_;
      next->due_ += next->interval_;
      const std::function<void()> tick = next->tick_;  // the slot may go while it ticks
      tick();
      Flush();
    }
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
    box.Show();
    ServeUntil([&] { return !box.IsOpen() || bool(Application->Terminated); });
    box.Hide();
    return box.Result();
  }
  bool OpenUrl(const std::string& address) override {
    urls.push_back(address);
    return true;
  }
};

TestPlatform platform;

// Main thread: runs each program the tests start, until there are no more. They share one
// QApplication, which each program's TApplication takes up as its own. A program's end
// (QCoreApplication::exit) leaves Qt's quit flag set for good, so nothing here may wait in a
// QEventLoop: the boxes and the program's loop are served by ServeUntil.
void ServePrograms() {
  int argc = 1;
  char name[] = "zulmara";
  char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  while (const std::function<int()> entry = turns.NextProgram()) {
    platform.clock.Reset();
    platform.urls.clear();
    toolkit::UsePlatform(&platform);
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

QWidget* TopBox() {
  QWidget* box = QApplication::activeModalWidget();
  return box != nullptr && box->property("message").isValid() ? box : nullptr;
}

QPoint CentreOf(const QWidget* widget) {
  return widget->mapTo(widget->window(), widget->rect().center());
}

// The window system reports the pointer in the screen's own pixels, which on a dense screen
// are smaller than the window's.
void QueueMouse(QWindow* window, QPoint at, int presses, long long time) {
  const QPointF local = QHighDpi::toNativeLocalPosition(QPointF(at), window);
  const QPointF global = QHighDpi::toNativeGlobalPosition(QPointF(window->mapToGlobal(at)), window);
  for (int i = 0; i < presses; ++i) {
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, ulong(time + 2 * i), local, global,
                                                       Qt::LeftButton, Qt::LeftButton,
                                                       QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, ulong(time + 2 * i + 1), local,
                                                       global, Qt::NoButton, Qt::LeftButton,
                                                       QEvent::MouseButtonRelease);
  }
}

// What the keyboard sends: the key, and the text it types; a held key, its repeats between.
void QueueKey(QWindow* window, int key, int modifiers = 0, int repeats = 0) {
  const Qt::KeyboardModifiers mods = toolkit::QtModifiersOf(modifiers);
  QString text;
  if (key == keys::Return || key == keys::Enter) {
    text = QStringLiteral("\r");
  } else if (key == keys::Escape) {
    text = QString(QChar(27));
  } else if (key == keys::Tab) {
    text = QStringLiteral("\t");
  } else if (key >= keys::Space && key < 0x10000) {
    text = QString(QChar(key));
    if (!(mods & Qt::ShiftModifier)) text = text.toLower();
  }
  const int qtKey = toolkit::QtKeyOf(key);
  QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyPress, qtKey, mods, text);
  for (int i = 0; i < repeats; ++i) {
    for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
      QWindowSystemInterface::handleKeyEvent<Delivery>(window, type, qtKey, mods, text, true);
    }
  }
  QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyRelease, qtKey, mods, text);
}

QWindow* WindowOf(TForm* form) {
  QWidget* widget = WidgetOf(form);
  if (!widget->isVisible()) {
    ADD_FAILURE() << "The window \"" << String(form->Caption) << "\" is not on screen.";
    return nullptr;
  }
  return widget->windowHandle();
}

// Drops Qt's remarks about what the offscreen platform cannot do.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support"))) return;
  qt_message_output(type, context, message);
}

}  // namespace

// ---- Starting and ending ----------------------------------------------------------------

int RunTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A 1024 x 768 screen at 96 dpi, with no window frames: the toolkit's own frame applies.
  // A dense screen (QT_SCALE_FACTOR) has as many more pixels, so that it holds as much.
  const double density = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
  const std::string config = QDir::tempPath().toStdString() + "/zulmara-offscreen-" +
                             std::to_string(QCoreApplication::applicationPid()) + ".json";
  std::ofstream(config) << R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
    "screens": [{"name": "screen", "x": 0, "y": 0, "width": )"
                        << std::lround(1024 * density) << R"(, "height": )"
                        << std::lround(768 * density) << R"(,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  const std::string runtime = QDir::tempPath().toStdString() + "/zulmara-runtime";
  QDir().mkpath(QString::fromStdString(runtime));
  QFile::setPermissions(QString::fromStdString(runtime),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  qInstallMessageHandler(QuietOffscreen);

  int result = 0;
  std::thread tests([&] {
    result = RUN_ALL_TESTS();
    turns.Stop();
  });
  ServePrograms();
  tests.join();
  return result;
}

Program::Program(std::function<int()> entry) {
  if (!turns.ended()) {
    std::fprintf(stderr, "A program is already running: one at a time.\n");
    std::abort();
  }
  turns.Started();
  turns.GiveToProgram(nullptr, std::move(entry));
}

Program::~Program() {
  if (!Ended()) Run([] { Application->Terminate(); });
}

bool Program::Ended() const { return turns.ended(); }
int Program::ExitCode() const { return turns.exitCode(); }

void Program::Run(const std::function<void()>& job) {
  if (Ended()) {
    ADD_FAILURE() << "The program has already ended.";
    return;
  }
  turns.GiveToProgram(job);
}

// ---- Input ------------------------------------------------------------------------------

// One turn of the program's: the point is found and the presses queued in the same job.
void Program::Mouse(TForm* form, std::function<QPoint()> at, int presses) {
  mouseTime += 1000;  // well apart from the last click: no accidental double click
  const long long time = mouseTime;
  Run([=] {
    QWindow* window = WindowOf(form);
    if (window == nullptr) return;
    const QPoint point = at();
    if (!WidgetOf(form)->rect().contains(point)) {
      ADD_FAILURE() << "(" << point.x() << ", " << point.y()
                    << ") lies outside the client area of \"" << String(form->Caption)
                    << "\": no player can click there.";
      return;
    }
    QueueMouse(window, point, presses, time);
  });
}

namespace {
// A spot of the client area that no visible, enabled control covers, from the bottom right.
QPoint BareSpot(TForm* form) {
  const QWidget* widget = WidgetOf(form);
  for (int y = widget->height() - 1; y >= 0; --y) {
    for (int x = widget->width() - 1; x >= 0; --x) {
      if (widget->childAt(x, y) == nullptr) return {x, y};
    }
  }
  ADD_FAILURE() << "The window has no bare spot to click.";
  return {0, 0};
}
}  // namespace

void Program::Click(TControl* control) {
  Mouse(
      control->Form(), [control] { return CentreOf(WidgetOf(control)); }, 1);
}

void Program::DoubleClick(TControl* control) {
  Mouse(
      control->Form(), [control] { return CentreOf(WidgetOf(control)); }, 2);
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
      form, [=] { return QPoint(x, y); }, 1);
}

void Program::DoubleClickAt(TForm* form, int x, int y) {
  Mouse(
      form, [=] { return QPoint(x, y); }, 2);
}

void Program::CloseBox(TForm* form) {
  Run([=] {
    if (QWindow* window = WindowOf(form)) {
      QWindowSystemInterface::handleCloseEvent<Delivery>(window);
    }
  });
}

void Program::Key(TForm* form, int key, int modifiers, int repeats) {
  Run([=] {
    if (QWindow* window = WindowOf(form)) QueueKey(window, key, modifiers, repeats);
  });
}

void Program::Activate(TForm* form) {
  Run([=] {
    QWindow* window = form != nullptr ? WindowOf(form) : nullptr;
    if (form == nullptr || window != nullptr) {
      QWindowSystemInterface::handleWindowActivated<Delivery>(window, Qt::ActiveWindowFocusReason);
    }
  });
}

TControl* Program::Focused(TForm* form) {
  return On([=]() -> TControl* {
    const QWidget* focus = WidgetOf(form)->focusWidget();
    return focus != nullptr ? toolkit::ControlOf(focus) : nullptr;
  });
}

void Program::Advance(int ms) {
  Run([=] { platform.clock.Advance(ms); });
}

long long Program::Now() {
  return On([] { return platform.clock.Now(); });
}

std::vector<std::string> Program::OpenedUrls() {
  return On([] { return platform.urls; });
}

// ---- Looking ----------------------------------------------------------------------------

Image::Rgb Image::At(int x, int y) const {
  const unsigned char* pixel = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
  return {pixel[0], pixel[1], pixel[2]};
}

// Weighted as the eye sees it, as Qt's qGray does.
int Image::Gray(int x, int y) const {
  const Rgb pixel = At(x, y);
  return (pixel.red * 11 + pixel.green * 16 + pixel.blue * 5) / 32;
}

namespace {
Image Grab(QWidget* widget) {
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB888);
  Image image;
  image.width = shot.width();
  image.height = shot.height();
  image.rgb.reserve(std::size_t(image.width) * std::size_t(image.height) * 3);
  for (int y = 0; y < shot.height(); ++y) {
    const uchar* row = shot.constScanLine(y);
    image.rgb.insert(image.rgb.end(), row, row + std::size_t(image.width) * 3);
  }
  return image;
}
}  // namespace

Image Program::Look(TControl* control) {
  return On([=] { return Grab(WidgetOf(control)); });
}

Image Program::Look(TForm* form) {
  return On([=] { return Grab(WidgetOf(form)); });
}

// ---- Boxes ------------------------------------------------------------------------------

bool Program::BoxOpen() {
  return !Ended() && On([] { return TopBox() != nullptr; });
}

Box Program::OpenBox() {
  if (!BoxOpen()) {
    ADD_FAILURE() << "No box is open.";
    return {};
  }
  return On([] {
    QWidget* widget = TopBox();
    Box box;
    box.caption = widget->windowTitle().toStdString();
    box.text = widget->property("message").toString().toStdString();
    for (const QPushButton* button : widget->findChildren<QPushButton*>()) {
      box.buttons.push_back(button->text().toStdString());
    }
    if (const auto* message = qobject_cast<QMessageBox*>(widget)) {
      switch (message->icon()) {
        case QMessageBox::Question:
          box.icon = "question";
          break;
        case QMessageBox::Critical:
          box.icon = "critical";
          break;
        case QMessageBox::Warning:
          box.icon = "warning";
          break;
        case QMessageBox::Information:
          box.icon = "information";
          break;
        default:
          break;
      }
    }
    if (widget->windowModality() == Qt::WindowModal) {
      for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(Application->Components(i));
        if (form != nullptr && WidgetOf(form) == widget->parentWidget()) box.owner = form;
      }
    }
    return box;
  });
}

void Program::Answer(int result) {
  if (!BoxOpen()) {
    ADD_FAILURE() << "No box is open to answer.";
    return;
  }
  mouseTime += 1000;
  const long long time = mouseTime;
  Run([=] {
    QWidget* box = TopBox();
    QAbstractButton* button = nullptr;
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
      const auto standard = result == IDYES  ? QMessageBox::Yes
                            : result == IDNO ? QMessageBox::No
                            : result == IDOK ? QMessageBox::Ok
                                             : QMessageBox::Cancel;
      button = message->button(standard);
    } else if (result == IDOK) {
      button = box->findChild<QPushButton*>();
    }
    if (button == nullptr) {
      ADD_FAILURE() << "The box has no button for the answer " << result << ".";
      return;
    }
    QueueMouse(box->windowHandle(), CentreOf(button), 1, time);
  });
}

void Program::KeyToBox(int key) {
  Run([=] {
    if (QWidget* box = TopBox()) QueueKey(box->windowHandle(), key);
  });
}

void Program::CloseOpenBox() {
  Run([] {
    if (QWidget* box = TopBox()) {
      QWindowSystemInterface::handleCloseEvent<Delivery>(box->windowHandle());
    }
  });
}

}  // namespace driver
