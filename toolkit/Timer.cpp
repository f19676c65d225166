#include "Timer.h"

#include "Platform.h"

TTimer::TTimer(TComponent* AOwner, const Design& design)
    : TComponent(AOwner),
      OnTimer(design.OnTimer),
      enabled_(design.Enabled),
      interval_(design.Interval),
      slot_(toolkit::CurrentPlatform().NewTimer([this] { Tick(); })) {
  Update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(const bool& value) {
  if (value == enabled_) return;
  enabled_ = value;
  Update();
}

void TTimer::SetInterval(const int& value) {
  if (value == interval_) return;
  interval_ = value;
  Update();
}

// A timer runs only while it is enabled, has an interval and has a handler to call.
void TTimer::Update() {
  if (enabled_ && interval_ > 0 && OnTimer) {
    slot_->Start(interval_);
  } else {
    slot_->Stop();
  }
}

void TTimer::Tick() {
  if (!enabled_) return;
  toolkit::RunHandler([this] { OnTimer(Owner(), this); });
}
