// Taking turns in a web page, which has one thread: the tester on a fiber of its own, the
// program in the page's main context, each swapping to the other where a desktop's thread
// would wait. Asyncify puts the stack of the side that waits aside meanwhile.
#include <emscripten/fiber.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "tests/driver/Turns.h"

namespace driver {
namespace {

// Room for the tester's C stack, and for what Asyncify keeps of each side's calls while the
// other runs: the suites' deepest calls (a box in a handler in a job) fit many times over.
constexpr std::size_t StackBytes = 2 << 20;
constexpr std::size_t AsyncifyBytes = 1 << 20;

// The tester's stack starts on 16 bytes, as the compiler takes every frame to: it finds some
// locals by setting a bit of an address rather than adding to it, so that on a stack that
// malloc put on 8 (all it promises here) they come to lie over other locals of the frame.
struct alignas(16) StackSlice {
  char bytes[16];
};

class FiberTurns : public Turns {
 public:
  void Play(const std::function<void()>& tests, const std::function<void()>& programs) override {
    tests_ = &tests;
    cStack_ = std::make_unique<StackSlice[]>(StackBytes / sizeof(StackSlice));
    programsData_ = std::make_unique<char[]>(AsyncifyBytes);
    testerData_ = std::make_unique<char[]>(AsyncifyBytes);
    emscripten_fiber_init_from_current_context(&programs_, programsData_.get(), AsyncifyBytes);
    emscripten_fiber_init(&tester_, &FiberTurns::Tester, this, cStack_.get(), StackBytes,
                          testerData_.get(), AsyncifyBytes);
    programs();
  }

  void GiveToProgram(std::function<void()> job, std::function<int()> entry) override {
    job_ = std::move(job);
    entry_ = std::move(entry);
    ToProgram();
  }

  std::function<void()> NextJob() override {
    ToTester();
    return std::exchange(job_, nullptr);
  }

  // The tester's fiber is left where it is, never to run again.
  void Stop() override {
    entry_ = nullptr;
    ToProgram();
  }

  // The first time, the tester's fiber starts; later, the tester learns the program ended.
  std::function<int()> NextProgram() override {
    ToTester();
    return std::exchange(entry_, nullptr);
  }

  void Ended(int code) override {
    ended_ = true;
    exitCode_ = code;
    programsTurn_ = false;
  }

  void Started() override { ended_ = false; }
  bool ended() override { return ended_; }
  int exitCode() override { return exitCode_; }
  bool OnProgramsSide() override { return programsTurn_; }

 private:
  static void Tester(void* self) {
    const auto& turns = *static_cast<FiberTurns*>(self);
    (*turns.tests_)();
    std::abort();  // the tests end with Stop, which never comes back
  }

  void ToProgram() {
    programsTurn_ = true;
    emscripten_fiber_swap(&tester_, &programs_);
  }
  void ToTester() {
    programsTurn_ = false;
    emscripten_fiber_swap(&programs_, &tester_);
  }

  emscripten_fiber_t programs_{}, tester_{};
  std::unique_ptr<StackSlice[]> cStack_;
  std::unique_ptr<char[]> programsData_, testerData_;
  const std::function<void()>* tests_ = nullptr;
  bool programsTurn_ = true;
  std::function<void()> job_;
  std::function<int()> entry_;
  bool ended_ = true;
  int exitCode_ = 0;
};

}  // namespace

Turns& TheTurns() {
  static FiberTurns turns;
  return turns;
}

}  // namespace driver
