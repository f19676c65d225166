// The player's hands on kwin: its fake-input protocol, driven by lines on stdin.
//   move X Y          the pointer to a point of the desktop, in its logical pixels
//   button CODE 1|0   a pointer button (Linux's code: 272 is the left one) down or up
//   key CODE 1|0      a key (Linux's code) down or up
// Each line is answered with "ok" once kwin has had it, so that what follows comes after it.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener listener = {Global, GlobalRemove};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "fake_input: cannot connect to the Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
  wl_display_roundtrip(display);
  if (fakeInput == nullptr) {
    std::fprintf(stderr, "fake_input: the compositor offers no org_kde_kwin_fake_input 4\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fakeInput, "tests", "plays the game");

  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    double x, y;
    unsigned code, state;
    if (std::sscanf(line, "move %lf %lf", &x, &y) == 2) {
      org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(x),
                                                      wl_fixed_from_double(y));
    } else if (std::sscanf(line, "button %u %u", &code, &state) == 2) {
      org_kde_kwin_fake_input_button(fakeInput, code, state);
    } else if (std::sscanf(line, "key %u %u", &code, &state) == 2) {
      org_kde_kwin_fake_input_keyboard_key(fakeInput, code, state);
    } else {
      std::fprintf(stderr, "fake_input: what is \"%.*s\"?\n", int(std::strcspn(line, "\n")), line);
      return 2;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "fake_input: the compositor has gone\n");
      return 1;
    }
    std::puts("ok");
    std::fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
