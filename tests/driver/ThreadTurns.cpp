// Taking turns on a desktop: the tester on a thread of its own, the program on the main
// thread, handing over through a condition variable.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "tests/driver/Turns.h"

namespace driver {
namespace {

class ThreadTurns : public Turns {
 public:
  void Play(const std::function<void()>& tests, const std::function<void()>& programs) override {
    programThread_ = std::this_thread::get_id();
#ifdef _WIN32
    // Under Wine, a thread still on its way out as the process ends can fault the process:
    // the tester, and the thread GoogleTest keeps to watch it once it has used GoogleTest's
    // thread-local state (SCOPED_TRACE). So the tester waits for the process's end instead.
    std::thread tester([&] {
      tests();
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    programs();
    tester.detach();
#else
    std::thread tester(tests);
    programs();
    tester.join();
#endif
  }

  void GiveToProgram(std::function<void()> job, std::function<int()> entry) override {
    std::unique_lock lock(mutex_);
    job_ = std::move(job);
    entry_ = std::move(entry);
    programsTurn_ = true;
    changed_.notify_all();
    const auto limit = std::chrono::seconds(120);
    // Waiting releases mutex_, which the program needs to take the job. The condition also covers
    // wake-ups without a change of turn.
    if (!changed_.wait_for(lock, limit, [&] { return !programsTurn_; })) {
      std::fprintf(stderr, "The program did not come back to its player within %d s.\n",
                   int(limit.count()));
      std::abort();
    }
  }

  std::function<void()> NextJob() override {
    std::unique_lock lock(mutex_);
    programsTurn_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return programsTurn_; });
    // Emptied on taking, so a job runs once; a turn given without a job returns nullptr.
    return std::exchange(job_, nullptr);
  }

  void Stop() override {
    std::unique_lock lock(mutex_);
    // An empty entry is what ends the program side's loop. Stop does not wait, so the tester's
    // thread can finish and be joined in Play.
    entry_ = nullptr;
    programsTurn_ = true;
    changed_.notify_all();
  }

  std::function<int()> NextProgram() override {
    std::unique_lock lock(mutex_);
    // Does not give the turn away itself: Ended has done so, and before the first program the turn
    // starts as the tester's.
    changed_.wait(lock, [&] { return programsTurn_; });
    return std::exchange(entry_, nullptr);
  }

  void Ended(int code) override {
    std::unique_lock lock(mutex_);
    ended_ = true;
    exitCode_ = code;
    programsTurn_ = false;
    changed_.notify_all();
  }

  void Started() override {
    std::unique_lock lock(mutex_);
    ended_ = false;
  }

  bool ended() override {
    std::unique_lock lock(mutex_);
    return ended_;
  }
  int exitCode() override {
    std::unique_lock lock(mutex_);
    return exitCode_;
  }
  bool OnProgramsSide() override { return std::this_thread::get_id() == programThread_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool programsTurn_ = false;
  std::function<void()> job_;
  std::function<int()> entry_;
  bool ended_ = true;
  int exitCode_ = 0;
  std::thread::id programThread_;
};

}  // namespace

Turns& TheTurns() {
  static ThreadTurns turns;
  return turns;
}

}  // namespace driver
