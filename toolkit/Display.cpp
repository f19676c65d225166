#include "Display.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace toolkit {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string XDisplay() {
  const std::string name = Env("DISPLAY");
  if (name.empty()) return "DISPLAY is not set";
  return "cannot connect to the X display \"" + name + "\"";
}

// Where libwayland-client looks: $WAYLAND_DISPLAY, by default "wayland-0", in
// $XDG_RUNTIME_DIR unless it is a path of its own.
std::string WaylandDisplay() {
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  if (name.front() != '/') {
    const std::string dir = Env("XDG_RUNTIME_DIR");
    if (dir.empty()) return "XDG_RUNTIME_DIR is not set for the Wayland display \"" + name + "\"";
    name = dir + "/" + name;
  }
  return "cannot connect to the Wayland display \"" + name + "\"";
}

// The displays Qt tried, in its order: QT_QPA_PLATFORM's list, each name with its options
// after a colon; otherwise X, after Wayland in a Wayland session.
std::string DisplaysTried() {
  std::string platforms = Env("QT_QPA_PLATFORM");
  if (platforms.empty()) {
    const bool wayland = Env("XDG_SESSION_TYPE") == "wayland" || !Env("WAYLAND_DISPLAY").empty();
    platforms = wayland ? "wayland;xcb" : "xcb";
  }
  std::string tried;
  std::istringstream list(platforms);
  for (std::string entry; std::getline(list, entry, ';');) {
    std::string name = entry.substr(0, entry.find(':'));
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);  // as Qt reads it
    if (name.empty()) continue;
    const std::string why = name == "xcb"                 ? XDisplay()
                            : name.starts_with("wayland") ? WaylandDisplay()
                                                          : "cannot start \"" + name + "\"";
    tried += (tried.empty() ? "" : "; ") + why;
  }
  return tried;
}

// What Qt says while it starts, held back: where it fails, the one line says it all.
struct Message {
  QtMsgType type;
  const char* file;
  int line;
  const char* function;
  const char* category;
  QString text;
};
std::vector<Message>* held = nullptr;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The one fatal message while Qt starts: no platform could be started.
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s: needs a graphical desktop: %s\n", program_invocation_short_name,
                 DisplaysTried().c_str());
    std::_Exit(1);  // Qt is half made: nothing of it is to be torn down
  }
  held->push_back({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
  std::vector<Message> messages;
  held = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(Hold);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  held = nullptr;
  for (const Message& m : messages) {
    qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
  }
  return app;
}

}  // namespace toolkit
