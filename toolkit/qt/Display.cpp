#include "toolkit/qt/Display.h"

#include <QRegularExpression>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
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

// The display libwayland-client connects to: $WAYLAND_DISPLAY, by default "wayland-0".
std::string WaylandName() {
  const std::string name = Env("WAYLAND_DISPLAY");
  return name.empty() ? "wayland-0" : name;
}

// Where libwayland-client looks for it: in $XDG_RUNTIME_DIR unless it is a path of its own;
// empty where that is not set.
std::string WaylandSocket() {
  const std::string name = WaylandName();
  if (name.front() == '/') return name;
  const std::string dir = Env("XDG_RUNTIME_DIR");
  return dir.empty() ? "" : dir + "/" + name;
}

std::string WaylandDisplay() {
  const std::string socket = WaylandSocket();
  if (socket.empty()) {
    return "XDG_RUNTIME_DIR is not set for the Wayland display \"" + WaylandName() + "\"";
  }
  return "cannot connect to the Wayland display \"" + socket + "\"";
}

// The platforms Qt tries, in its order: QT_QPA_PLATFORM's list, each name with its options
// after a colon; otherwise X, after Wayland in a Wayland session.
std::string PlatformsTried() {
  std::string platforms = Env("QT_QPA_PLATFORM");
  if (platforms.empty()) {
    const bool wayland = Env("XDG_SESSION_TYPE") == "wayland" || !Env("WAYLAND_DISPLAY").empty();
    platforms = wayland ? "wayland;xcb" : "xcb";
  }
  std::transform(platforms.begin(), platforms.end(), platforms.begin(), ::tolower);  // as Qt
  return platforms;
}

// The displays Qt tried, and why each failed.
std::string DisplaysTried() {
  std::string tried;
  std::istringstream list(PlatformsTried());
  for (std::string entry; std::getline(list, entry, ';');) {
    const std::string name = entry.substr(0, entry.find(':'));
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

// Whether a Wayland compositor takes connections on the socket libwayland-client would use.
bool WaylandAnswers() {
  const std::string name = WaylandSocket();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  name.copy(address.sun_path, name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

// The platform Qt has no plugin for, from Qt's own words.
QString PluginMissing(const QString& text) {
  static const QRegularExpression missing(
      QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
  return missing.match(text).captured(1);
}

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
  // A Wayland display that answers, and no plugin of Qt's to speak to it.
  for (const Message& m : *held) {
    if (PluginMissing(m.text).startsWith(QLatin1String("wayland")) && WaylandAnswers()) {
      std::fprintf(stderr,
                   "%s: cannot show its windows on the Wayland display \"%s\": Qt's Wayland "
                   "platform plugin is not installed (package qt6-wayland)\n",
                   program_invocation_short_name, WaylandSocket().c_str());
      std::_Exit(1);
    }
  }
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

// libwayland-client writes its complaints (no XDG_RUNTIME_DIR, say) straight to stderr: while
// Qt starts they are held with Qt's own, and afterwards they go out as Qt's messages do.
void WaylandLog(const char* format, va_list args) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  const QString text = QString::fromLocal8Bit(line).trimmed();
  if (held != nullptr) {
    held->push_back({QtWarningMsg, nullptr, 0, nullptr, "wayland", text});
  } else {
    qWarning("%s", qPrintable(text));
  }
}

// Only where Qt will try Wayland: its plugin loads the library anyway.
void CatchWaylandLog() {
  if (PlatformsTried().find("wayland") == std::string::npos) return;
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return;  // nor can Qt's plugin have it
  using Handler = void (*)(const char*, va_list);
  if (auto set = reinterpret_cast<void (*)(Handler)>(dlsym(library, "wl_log_set_handler_client"))) {
    set(WaylandLog);
  }
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const Message message{type, context.file, context.line, context.function, context.category, text};
  if (type == QtFatalMsg) Failed(message);  // no platform could be started
  held->push_back(message);
}

// The display the program shows its windows on.
std::string DisplayInUse() {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    return "the X display \"" + Env("DISPLAY") + "\"";
  }
  return "the Wayland display \"" + WaylandSocket() + "\"";
}

// Once its display has gone, Qt says so and ends the program: from the X platform with
// exit(), which would run the program's destructors under the running event loop and die of a
// fault. The game ends here instead, at once, with one line.
QtMessageHandler passOn = nullptr;

void WatchForTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  static const QRegularExpression broke(
      QStringLiteral("^The (X11|Wayland) connection (broke|experienced a fatal error: (.*))"));
  const QRegularExpressionMatch match = broke.match(text);
  if (!match.hasMatch()) {
    passOn(type, context, text);
    return;
  }
  // Qt may say it from more than one thread at once: the first ends the program, the others
  // wait for it rather than end it before its line is out.
  static std::atomic_flag said;
  if (said.test_and_set()) {
    for (;;) pause();
  }
  const QString why = match.captured(3);
  std::fprintf(stderr, "%s: lost the connection to %s%s\n", program_invocation_short_name,
               DisplayInUse().c_str(), why.isEmpty() ? "" : qPrintable(" (" + why + ")"));
  std::_Exit(1);
}

}  // namespace

std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
  std::vector<Message> messages;
  held = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(Hold);
  CatchWaylandLog();
  auto app = std::make_unique<QApplication>(argc, argv);
  if (previous != WatchForTheDisplay) passOn = previous;
  qInstallMessageHandler(WatchForTheDisplay);
  held = nullptr;
  for (const Message& m : messages) {
    qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
  }
  return app;
}

}  // namespace toolkit
