#pragma once
// A timer on the program's clock: its first tick comes one interval after it is enabled;
// enabling a running timer changes nothing; disabling stops its ticks.
#include <memory>

#include "Core.h"

namespace toolkit {
class TimerSlot;
}

class TTimer : public TComponent {
 public:
  struct Design {
    int Interval = 1000;
    bool Enabled = true;
    TNotifyEvent OnTimer{};
  };
  TTimer(TComponent* AOwner, const Design& design);
  ~TTimer() override;

 private:
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(const bool& value);
  int GetInterval() const { return interval_; }
  void SetInterval(const int& value);
  void Update();
  void Tick();

 public:
  Property<&TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
  Property<&TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
  TNotifyEvent OnTimer;

 private:
  bool enabled_;
  int interval_;
  std::unique_ptr<toolkit::TimerSlot> slot_;
};
