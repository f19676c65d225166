#include "toolkit/qt/Display.h"

#include <QRegularExpression>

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

// What Qt says while it starts, held back: where it fails for want of a display, the one
// line says it all.
struct Message {
  QtMsgType type;
  const char* file;
  int line;
  const char* function;
  const char* category;
  QString text;
};
std::vector<Message>* held = nullptr;

// The platform whose plugin Qt found but could not start, from Qt's own words.
QString PluginNotStarted(const QString& text) {
  static const QRegularExpression notStarted(QStringLiteral(
      "^Could not load the Qt platform plugin \"([^\"]*)\" .*even though it was found"));
  return notStarted.match(text).captured(1);
}

// Whether Qt said it could not connect to the platform's display.
bool CouldNotConnect(const std::vector<Message>& messages, const QString& platform) {
  const QString words = platform == QLatin1String("xcb")
                            ? QStringLiteral("could not connect to display")
                        : platform.startsWith(QLatin1String("wayland"))
                            ? QStringLiteral("Failed to create wl_display")
                            : QString();
  return !words.isEmpty() && std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
    return m.text.startsWith(words);
  });
}

// Qt could start no platform. Only where each one it found could not reach its display is that
// a matter of the desktop; otherwise a library of Qt's is broken or missing, and Qt's own
// words say more than ours could.
[[noreturn]] void Failed(const Message& fatal) {
  held->push_back(fatal);
  bool noDisplay = true;
  for (const Message& m : *held) {
    const QString platform = PluginNotStarted(m.text);
    if (!platform.isEmpty() && !CouldNotConnect(*held, platform)) noDisplay = false;
  }
  if (noDisplay) {
    std::fprintf(stderr, "%s: needs a graphical desktop: %s\n", program_invocation_short_name,
                 DisplaysTried().c_str());
  } else {
    for (const Message& m : *held) {
      const QMessageLogContext context(m.file, m.line, m.function, m.category);
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(m.type, context, m.text)));
    }
    std::fprintf(stderr, "%s: the window system could not be started\n",
                 program_invocation_short_name);
  }
  std::_Exit(1);  // Qt is half made: nothing of it is to be torn down
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const Message message{type, context.file, context.line, context.function, context.category, text};
  if (type == QtFatalMsg) Failed(message);  // no platform could be started
  held->push_back(message);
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
