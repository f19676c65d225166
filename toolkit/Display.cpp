#include "Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

namespace toolkit {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Each returns nothing when the display answers, or why it did not.
std::optional<std::string> TryX(std::shared_ptr<void>& held) {
  const std::string name = Env("DISPLAY");
  if (name.empty()) return "DISPLAY is not set";
  std::shared_ptr<xcb_connection_t> connection(xcb_connect(name.c_str(), nullptr), xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) == 0) {
    held = connection;
    return std::nullopt;
  }
  return "cannot connect to the X display \"" + name + "\"";
}

// Where libwayland-client looks: $WAYLAND_DISPLAY, by default "wayland-0", in
// $XDG_RUNTIME_DIR unless it is a path of its own.
std::optional<std::string> TryWayland() {
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  if (name.front() != '/') {
    const std::string dir = Env("XDG_RUNTIME_DIR");
    if (dir.empty()) return "XDG_RUNTIME_DIR is not set for the Wayland display \"" + name + "\"";
    name = dir + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  bool reached = false;
  if (name.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    reached = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
  }
  if (reached) return std::nullopt;
  return "cannot connect to the Wayland display \"" + name + "\"";
}

}  // namespace

std::shared_ptr<void> RequireDisplay() {
  // Qt's choice of platform: QT_QPA_PLATFORM, a list tried in order with each name's
  // options after a colon; otherwise xcb, with wayland first in a Wayland session.
  std::string platforms = Env("QT_QPA_PLATFORM");
  if (platforms.empty()) platforms = Env("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
  std::shared_ptr<void> held;
  std::string why;
  std::istringstream list(platforms);
  for (std::string entry; std::getline(list, entry, ';');) {
    std::string name = entry.substr(0, entry.find(':'));
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);  // as Qt reads it
    if (name.empty()) continue;
    std::optional<std::string> failure;
    if (name == "xcb") {
      failure = TryX(held);
    } else if (name.starts_with("wayland")) {
      failure = TryWayland();
    } else {
      return nullptr;  // a platform without a display server to reach (offscreen, vnc, ...)
    }
    if (!failure) return held;
    why += (why.empty() ? "" : "; ") + *failure;
  }
  if (why.empty()) return nullptr;
  std::fprintf(stderr, "%s: needs a graphical desktop: %s\n", program_invocation_short_name,
               why.c_str());
  std::exit(1);
}

}  // namespace toolkit
