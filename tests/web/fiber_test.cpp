// The page's turns on their own (tests/driver/web/FiberTurns.cpp), without the driver: the
// tester's fiber keeps its locals wherever in the heap its stack comes to lie. They are played
// twice, with the heap's next block on 16 bytes and 8 past, as malloc may put that stack.
#include <emscripten/stack.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/driver/Driver.h"
#include "tests/driver/Turns.h"

namespace {

using driver::Turns;

// Each case a program that serves jobs until given none, and three jobs from a table in the
// tester's frame, as the suites keep their cases.
void PlayTheCases(Turns& turns) {
  EXPECT_EQ(emscripten_stack_get_current() % 16, 0u) << "the tester's frames start on 16 bytes";
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> step;
    std::string after;
  } cases[] = {
      {"a letter added", [](const std::string& s) { return s + "a"; }, "aaa"},
      {"doubled", [](const std::string& s) { return s.empty() ? "b" : s + s; }, "bbbb"},
      {"a letter put before", [](const std::string& s) { return "c" + s; }, "ccc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    turns.Started();
    turns.GiveToProgram(nullptr, [&turns] {
      while (const std::function<void()> job = turns.NextJob()) job();
      return 7;
    });
    std::string value;
    for (int i = 0; i < 3; ++i) turns.GiveToProgram([&] { value = c.step(value); });
    EXPECT_FALSE(turns.ended());
    turns.GiveToProgram(nullptr);  // no job: the program ends
    EXPECT_TRUE(turns.ended());
    EXPECT_EQ(turns.exitCode(), 7);
    EXPECT_EQ(value, c.after);
  }
}

// Small blocks held until malloc, which promises 8 bytes here, would put a block the size of
// the tester's stack 8 bytes past 16 (`onEight`) or on 16.
std::vector<std::unique_ptr<char[]>> HeapWithTheNextBlock(bool onEight) {
  std::vector<std::unique_ptr<char[]>> held;
  for (int i = 0; i < 64; ++i) {
    void* probe = std::malloc(2 << 20);
    const bool eight = reinterpret_cast<std::uintptr_t>(probe) % 16 == 8;
    std::free(probe);
    if (eight == onEight) return held;
    held.push_back(std::make_unique<char[]>(16));
  }
  ADD_FAILURE() << "The heap kept its blocks on the same bytes.";
  return held;
}

TEST(FiberTurns, TheTestersLocalsHoldWhereverItsStackLies) {
  Turns& turns = driver::TheTurns();
  for (const bool onEight : {false, true}) {
    SCOPED_TRACE(onEight ? "the heap's next block 8 bytes past 16" : "the heap's next block on 16");
    const auto held = HeapWithTheNextBlock(onEight);
    turns.Play(
        [&] {
          PlayTheCases(turns);
          turns.Stop();
        },
        [&] {
          while (const std::function<int()> entry = turns.NextProgram()) turns.Ended(entry());
        });
  }
}

}  // namespace

// The page's main (tests/driver/web/Main.cpp) runs these tests on its own side.
int driver::RunTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
