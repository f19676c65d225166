#pragma once
// What the toolkit asks of the machine it runs on: a clock for timers, a way to wait for the
// player (the event loop and modal boxes), and the desktop's URL handler. The program uses
// the real ones; tests put in a virtual clock and answer the boxes themselves.
#include <functional>
#include <memory>
#include <string>

namespace toolkit {

class TimerSlot {
 public:
  virtual ~TimerSlot() = default;
  // Ticks every interval from now on; starting a started slot restarts its period.
  virtual void Start(int intervalMs) = 0;
  virtual void Stop() = 0;
};

// A window that keeps the player from the program's other windows, or from its owner, until
// it is closed: a message box, say. How it waits is the platform's business.
class ModalWindow {
 public:
  virtual ~ModalWindow() = default;
  virtual bool IsOpen() const = 0;
  virtual int Result() const = 0;  // what closed it
  // Shows it and waits until it is closed: in the window system's own loop for it, or with
  // `serve` in that (a test's loop, which delivers the input it brings), called once while
  // the window is open. Still open once `serve` returns, it is closed.
  virtual int Exec(const std::function<void()>& serve) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::unique_ptr<TimerSlot> NewTimer(std::function<void()> tick) = 0;
  // Handles the player's input until the application is terminated.
  virtual void RunLoop() = 0;
  // Shows the box, with the modality it was given, and handles input until it is closed
  // or the application is terminated; returns the box's result.
  virtual int RunModal(ModalWindow& box) = 0;
  // Asks the desktop to open the address; true when it took the request.
  virtual bool OpenUrl(const std::string& address) = 0;
};

// The platform in use: the real one unless a test has put in its own.
Platform& CurrentPlatform();
Platform& RealPlatform();              // the window system's: Qt's, or the Windows API's
void UsePlatform(Platform* platform);  // nullptr goes back to the real one

// Runs an event handler the way every handler of the program runs: the silent abort is
// dropped, any other exception is shown in a message box, and the event loop carries on.
void RunHandler(const std::function<void()>& handler);

}  // namespace toolkit
