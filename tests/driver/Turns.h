#pragma once
// The tester and the program take turns: exactly one of them runs at a time. On a desktop
// each has a thread of its own (ThreadTurns.cpp); in a page, which has one thread, each has
// a fiber (web/FiberTurns.cpp).
#include <functional>

namespace driver {

class Turns {
 public:
  virtual ~Turns() = default;

  // Runs `tests` on the tester's side and `programs` on the program's, starting with the
  // program's; returns once both are done.
  virtual void Play(const std::function<void()>& tests, const std::function<void()>& programs) = 0;

  // Tester: hands the program a job (or a program to start) and waits for its turn back.
  virtual void GiveToProgram(std::function<void()> job, std::function<int()> entry = nullptr) = 0;
  // Program, idle: gives the tester its turn and waits for the next job.
  virtual std::function<void()> NextJob() = 0;
  // Tester: there will be no more programs.
  virtual void Stop() = 0;
  // Program's side, between programs: waits for the next program (nullptr: the tests are over).
  virtual std::function<int()> NextProgram() = 0;
  // Program's side: the program has ended.
  virtual void Ended(int code) = 0;
  // Tester: a program is about to start.
  virtual void Started() = 0;

  virtual bool ended() = 0;
  virtual int exitCode() = 0;
  // The caller runs on the program's side: it is the program's turn.
  virtual bool OnProgramsSide() = 0;
};

// The turns of this build.
Turns& TheTurns();

}  // namespace driver
