// The real platform: Qt's precise timers, Qt's event loops and the desktop's URL handler.
#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "toolkit/Platform.h"

namespace toolkit {
namespace {

class QtTimerSlot : public TimerSlot {
 public:
  explicit QtTimerSlot(std::function<void()> tick) {
    // Precise timers keep their period without drift: 13 ticks of 300 ms take 3.9 s.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
  }
  void Start(int intervalMs) override { timer_.start(intervalMs); }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

class QtPlatform : public Platform {
 public:
  std::unique_ptr<TimerSlot> NewTimer(std::function<void()> tick) override {
    return std::make_unique<QtTimerSlot>(std::move(tick));
  }
  void RunLoop() override { QApplication::exec(); }
  int RunModal(ModalWindow& box) override { return box.Exec(nullptr); }
  bool OpenUrl(const std::string& address) override {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  }
};

}  // namespace

Platform& RealPlatform() {
  static QtPlatform real;
  return real;
}

}  // namespace toolkit
