// The real platform in a web page: the page's timers, the program's loop waiting for the
// page's next event, and a new tab for the link.
#include <emscripten.h>

#include <map>

#include "toolkit/Platform.h"
#include "toolkit/web/Page.h"

// The one wait of the program: the page's next event, into `event`. Through Asyncify the
// program's stack is put aside meanwhile and the page goes on; there is never more than one
// wait, since the page's listeners and timers only queue events.
// clang-format off
EM_ASYNC_JS(void, tk_next_event, (int* event), {
  const e = await Module.toolkit.next();
  for (let i = 0; i < 6; i++) HEAP32[(event >> 2) + i] = e[i] || 0;
});
EM_JS(int, tk_start_timer, (int id, int interval), {
  const t = Module.toolkit;
  // A tick waiting in the queue is not queued again, as a desktop's timers coalesce.
  return setInterval(() => {
    if (!t.queue.some((e) => e[0] === t.TICK && e[1] === id)) t.post([t.TICK, id]);
  }, interval);
});
EM_JS(void, tk_stop_timer, (int handle), { clearInterval(handle); });
EM_JS(int, tk_open_url, (const char* address), { return Module.toolkit.openUrl(UTF8ToString(address)); });
// clang-format on

namespace toolkit {
namespace web {
namespace {

std::map<int, class WebTimerSlot*> timers;
int lastTimer = 0;

class WebTimerSlot : public TimerSlot {
 public:
  explicit WebTimerSlot(std::function<void()> tick) : id_(++lastTimer), tick_(std::move(tick)) {
    timers[id_] = this;
  }
  ~WebTimerSlot() override {
    Stop();
    timers.erase(id_);
  }
  void Start(int intervalMs) override {
    Stop();
    handle_ = tk_start_timer(id_, intervalMs);
  }
  void Stop() override {
    if (handle_ != 0) tk_stop_timer(handle_);
    handle_ = 0;
  }
  void Tick() {
    if (handle_ != 0) tick_();
  }

 private:
  int id_;
  int handle_ = 0;
  std::function<void()> tick_;
};

class WebPlatform : public Platform {
 public:
  std::unique_ptr<TimerSlot> NewTimer(std::function<void()> tick) override {
    return std::make_unique<WebTimerSlot>(std::move(tick));
  }
  void RunLoop() override {
    while (!Quitting()) HandleNextEvent();
  }
  int RunModal(ModalWindow& box) override { return box.Exec(nullptr); }
  bool OpenUrl(const std::string& address) override { return tk_open_url(address.c_str()) != 0; }
};

}  // namespace

Event NextEvent() {
  Event event{};
  tk_next_event(event.data());
  return event;
}

void TimerTicked(int id) {
  const auto found = timers.find(id);
  if (found != timers.end()) found->second->Tick();
}

}  // namespace web

Platform& RealPlatform() {
  static web::WebPlatform real;
  return real;
}

}  // namespace toolkit
