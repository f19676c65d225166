// Measures the game from outside, beside a bare Qt program and, where given, the first
// window's twin (the same window written by hand in Qt alone), on the X server named by DISPLAY
// (no window manager), and prints one table. bench/run.sh starts the server and runs it:
//
//   xbench --game PATH --bare PATH [--twin PATH] [--runs N] [--idle SECONDS] [--timing-runs N]
//          [--stripped-game BYTES] [--stripped-bare BYTES] [--embedded BYTES] [--raw FILE]
//   xbench --wine LOADER --game EXE --bare EXE [--twin EXE] [--runs N] [--stripped-game BYTES]
//          [--stripped-bare BYTES] [--imports-game DLLS] [--imports-bare DLLS] [--raw FILE]
//
// --raw appends every start to FILE, one line each: the table's kind (start, cold or warm), the
// program (game, bare, text or twin), the round, the start-up and CPU time in ms and the peak
// memory in KiB.
//
// Start-up is the wall time from fork to the first top-level window of 261 x 86 being mapped
// and painted: the client's first drawing into it (a Damage event) that has put the window's
// colour where the bare root showed through. Memory is the peak resident set (VmHWM) once the
// window is up. Idle CPU is the run time of all the program's threads over a quiet spell.
// Timing presses "Качнуться" through XTest and times the window's growth in ConfigureNotify.
//
// With --wine, the Windows program, the bare Win32 one and the twin run under that Wine loader
// in the prefix named by WINEPREFIX, and only their start-up is measured, cold and warm (see
// MeasureUnderWine). The programs take turns in every round, so that all meet the same machine.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ClientWidth = 261, ClientHeight = 86;
// Where both windows show their background colour once painted.
constexpr int ProbeX = 3, ProbeY = ClientHeight - 3;
// "Качнуться", in the prologue window's client coordinates.
constexpr int LevelUpX = 80 + 75 / 2, LevelUpY = 48 + 25 / 2;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "xbench: %s\n", message.c_str());
  std::exit(2);
}

// Windows come and go while we watch them; requests on a window that has gone are no fault.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

class Server {
 public:
  Server() {
    dpy_ = XOpenDisplay(nullptr);
    if (dpy_ == nullptr) Die("cannot open the display");
    XSetErrorHandler(IgnoreErrors);
    int error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(dpy_, &damageBase_, &error)) Die("no DAMAGE extension");
    if (!XTestQueryExtension(dpy_, &error, &error, &major, &minor)) Die("no XTEST extension");
    root_ = DefaultRootWindow(dpy_);
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~Server() { XCloseDisplay(dpy_); }

  Display* dpy() const { return dpy_; }
  Window root() const { return root_; }
  int DamageNotifyType() const { return damageBase_ + XDamageNotify; }

  // The next event, or false once the deadline has passed.
  bool Next(XEvent& event, double deadline) {
    while (XPending(dpy_) == 0) {
      const double left = deadline - Now();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&fd, 1, int(left * 1000) + 1);
    }
    XNextEvent(dpy_, &event);
    return true;
  }

  void Drain() {
    XSync(dpy_, False);
    XEvent event;
    while (XPending(dpy_) != 0) XNextEvent(dpy_, &event);
  }

  // Events go on arriving while we wait; they are of no interest.
  void Wait(double seconds) {
    const double deadline = Now() + seconds;
    XEvent event;
    while (Next(event, deadline)) {
    }
  }

  // Whether the client area, at (left, top) in the window, shows its colour at the probe.
  bool Painted(Window window, int left, int top) {
    XImage* image = XGetImage(dpy_, window, left + ProbeX, top + ProbeY, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel != 0;  // the server runs with a black root (-br)
  }

 private:
  Display* dpy_;
  Window root_;
  int damageBase_ = 0;
};

struct Launch {
  pid_t pid = -1;
  Window window = 0;
  int left = 0, top = 0;  // where the client area is in the window
  double started = 0, mapped = 0, painted = 0;
  double StartUpMs() const { return (painted - started) * 1000; }
};

// Whether a newly mapped top-level window is the one looked for, and where its client area
// of ClientWidth x ClientHeight is in it. Qt's windows, and Wine's with a frame that would be
// the window manager's, are the client area itself. Under Wine a tool window's frame is
// Wine's own, drawn in the X window around the client area: equal sides and bottom, a taller
// top for the caption.
bool IsTheWindow(const XWindowAttributes& attributes, bool wine, Launch& run) {
  if (attributes.width == ClientWidth && attributes.height == ClientHeight)
    return !attributes.override_redirect;
  if (!wine) return false;
  const int sides = attributes.width - ClientWidth, side = sides / 2;
  const int top = attributes.height - ClientHeight - side;
  if (sides <= 0 || sides % 2 != 0 || side > 8 || top <= side || top > 40) return false;
  run.left = side;
  run.top = top;
  return true;
}

// Starts the program (its path and any arguments) and waits for its first window to be
// mapped and painted.
Launch Start(Server& x, const std::vector<std::string>& command, bool wine = false) {
  const std::string& path = command.front();
  Display* dpy = x.dpy();
  x.Drain();
  Launch run;
  run.started = Now();
  run.pid = fork();
  if (run.pid < 0) Die("fork failed");
  if (run.pid == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  std::map<Window, Damage> damages;
  const double deadline = run.started + 30;
  XEvent event;
  while (true) {
    // Once the window is mapped, look at it now and then as well as on every drawing.
    const double until = run.mapped > 0 ? std::min(deadline, Now() + 0.002) : deadline;
    if (!x.Next(event, until)) {
      if (Now() >= deadline) Die(path + ": no window within 30 s");
      if (x.Painted(run.window, run.left, run.top)) break;
      continue;
    }
    if (event.type == CreateNotify && event.xcreatewindow.parent == x.root()) {
      const Window w = event.xcreatewindow.window;
      XSelectInput(dpy, w, StructureNotifyMask);
      damages[w] = XDamageCreate(dpy, w, XDamageReportRawRectangles);
    } else if (event.type == MapNotify && event.xmap.event == x.root() && run.window == 0) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(dpy, event.xmap.window, &attributes) &&
          IsTheWindow(attributes, wine, run)) {
        run.window = event.xmap.window;
        run.mapped = Now();
      }
    } else if (event.type == x.DamageNotifyType() && run.window != 0) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (damage.drawable == run.window && x.Painted(run.window, run.left, run.top)) break;
    }
  }
  run.painted = Now();
  for (const auto& [window, damage] : damages) XDamageDestroy(dpy, damage);
  x.Drain();
  return run;
}

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long StatusField(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + field.size() + 1);
}

// Run time (ns) and context switches of all the process's threads.
struct Cpu {
  double ns = 0;
  long switches = 0;
  int threads = 0;
};

Cpu CpuOf(pid_t pid) {
  Cpu cpu;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(dir.c_str());
  if (tasks == nullptr) Die("cannot read " + dir);
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = std::string("task/") + entry->d_name;
    cpu.ns += std::atof(ProcFile(pid, task + "/schedstat").c_str());
    const std::string status = ProcFile(pid, task + "/status");
    cpu.switches += StatusField(status, "voluntary_ctxt_switches") +
                    StatusField(status, "nonvoluntary_ctxt_switches");
    ++cpu.threads;
  }
  closedir(tasks);
  return cpu;
}

struct Usage {
  double peakKiB = 0;  // the peak resident set
  double cpuMs = 0;    // user and system time
};

// Ends the program.
Usage Stop(Server& x, Launch& run) {
  const long hwm = StatusField(ProcFile(run.pid, "status"), "VmHWM");
  kill(run.pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(run.pid, &status, 0, &usage);
  run.pid = -1;
  x.Drain();
  const auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return {double(std::max(hwm, long(usage.ru_maxrss))), ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each round starts the programs one right after the other: the median of the rounds' ratios
// holds up better than the ratio of medians when the machine's load drifts.
double PairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  return Median(ratios);
}

struct Timing {
  double sweepMs = 0, growthMs = 0, periodMs = 0;
  int steps = 0;
};

// Presses "Качнуться" and times the window's growth: the bar sweeps up for 13 ticks of
// 300 ms, then the window grows 5 px every 50 ms, its first step 50 ms after the sweep.
Timing TimeTheLevelUp(Server& x, const std::vector<std::string>& game) {
  Display* dpy = x.dpy();
  Launch run = Start(x, game);
  XSelectInput(dpy, run.window, StructureNotifyMask);
  x.Wait(0.5);
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, run.window, x.root(), LevelUpX, LevelUpY, &rootX, &rootY, &child);
  XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
  x.Drain();
  x.Wait(0.1);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
  const double clicked = Now();  // the server has taken the click and passed it on

  // Without a window manager the toolkit counts a 3/22/3/3 frame: outer height 111 grows
  // to 266, a client height of 241, in 31 steps.
  constexpr int FinalHeight = 266 - 25;
  std::vector<double> steps;
  int height = ClientHeight;
  XEvent event;
  const double deadline = clicked + 20;
  while (height < FinalHeight && x.Next(event, deadline)) {
    if (event.type == ConfigureNotify && event.xconfigure.window == run.window &&
        event.xconfigure.height != height) {
      steps.push_back(Now());
      height = event.xconfigure.height;
    }
  }
  Stop(x, run);
  if (height < FinalHeight || steps.size() < 2) Die("the window did not grow");
  Timing timing;
  timing.steps = int(steps.size());
  timing.periodMs = (steps.back() - steps.front()) * 1000 / double(steps.size() - 1);
  timing.sweepMs = (steps.front() - clicked) * 1000 - 50;
  timing.growthMs = 32 * timing.periodMs;
  return timing;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The cores the programs run on: all of the machine's, or those it was held to (taskset).
std::string Cores() {
  const int all = int(sysconf(_SC_NPROCESSORS_ONLN));
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) >= all) {
    return std::to_string(all) + " cores";
  }
  std::string held;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) held += (held.empty() ? "" : ",") + std::to_string(cpu);
  }
  return std::to_string(all) + " cores, held to CPU " + held;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  return Fixed(one, 2) + " " + Fixed(five, 2) + " " + Fixed(fifteen, 2);
}

void Row(const std::string& what, const std::string& game, const std::string& bare,
         const std::string& ratio, const std::string& target, const std::string& verdict) {
  std::printf("%-40s %14s %14s %10s %14s  %s\n", what.c_str(), game.c_str(), bare.c_str(),
              ratio.c_str(), target.c_str(), verdict.c_str());
}

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

std::string MiB(double kib) { return Fixed(kib / 1024, 1) + " MiB"; }

// Where --raw writes every start, or nullptr.
FILE* raw = nullptr;
constexpr const char* ProgramNames[] = {"game", "bare", "text", "twin"};

void Raw(const char* kind, size_t program, int round, double ms, const Usage& usage) {
  if (raw == nullptr) return;
  std::fprintf(raw, "%s\t%s\t%d\t%.2f\t%.2f\t%.0f\n", kind, ProgramNames[program], round, ms,
               usage.cpuMs, usage.peakKiB);
  std::fflush(raw);
}

// Runs a command to its end, its output unwanted.
void RunQuietly(const std::vector<std::string>& command) {
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

// The first line a command prints.
std::string FirstLine(const std::string& command) {
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "";
  char line[256] = "";
  if (std::fgets(line, sizeof line, out) == nullptr) line[0] = '\0';
  pclose(out);
  std::string text = line;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Ends the prefix's Wine server, and with it Wine's own processes, and waits until it is gone.
void EndTheWineServer() {
  RunQuietly({"wineserver", "-k"});
  RunQuietly({"wineserver", "-w"});
}

struct WineOptions {
  std::string loader, game, bare, twin, gameImports, bareImports;
  int runs = 11;
  long strippedGame = -1, strippedBare = -1, strippedTwin = -1;
};

// Start-up under Wine, in rounds of the game, the bare program and the twin. Cold: no Wine
// server for the prefix before each start, so the start brings up the server and Wine's own
// processes (services, the desktop's explorer) as well as the program. Warm: a persistent
// server (wineserver -p) that has run the programs once already and keeps Wine's processes up.
// The bare program runs twice a round: empty, and with one line of text.
int MeasureUnderWine(Server& x, const WineOptions& o) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) Die("--wine needs WINEPREFIX");
  const std::string loadBefore = Load();
  struct Measured {
    std::vector<std::string> command;
    std::vector<double> coldMs, warmMs, coldCpuMs, warmCpuMs;
  };
  std::vector<Measured> programs = {{{o.loader, o.game}, {}, {}, {}, {}},
                                    {{o.loader, o.bare}, {}, {}, {}, {}},
                                    {{o.loader, o.bare, "text"}, {}, {}, {}, {}}};
  const bool twin = !o.twin.empty();
  if (twin) programs.push_back({{o.loader, o.twin}, {}, {}, {}, {}});
  // The first round of each kind is not counted: it warms the file cache and, warm, starts
  // Wine's own processes under the new server.
  for (int i = 0; i < o.runs + 1; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      Measured& program = programs[p];
      EndTheWineServer();
      Launch run = Start(x, program.command, true);
      x.Wait(0.3);
      const Usage usage = Stop(x, run);
      Raw("cold", p, i, run.StartUpMs(), usage);
      if (i > 0) program.coldMs.push_back(run.StartUpMs());
      if (i > 0) program.coldCpuMs.push_back(usage.cpuMs);
    }
  }
  EndTheWineServer();
  RunQuietly({"wineserver", "-p"});
  for (int i = 0; i < o.runs + 1; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      Measured& program = programs[p];
      Launch run = Start(x, program.command, true);
      x.Wait(0.3);
      const Usage usage = Stop(x, run);
      Raw("warm", p, i, run.StartUpMs(), usage);
      if (i > 0) program.warmMs.push_back(run.StartUpMs());
      if (i > 0) program.warmCpuMs.push_back(usage.cpuMs);
    }
  }
  EndTheWineServer();
  const std::string loadAfter = Load();

  const Measured& g = programs[0];
  const Measured& b = programs[1];
  const Measured& t = programs[2];
  auto minMax = [](const std::vector<double>& v) {
    return Fixed(*std::min_element(v.begin(), v.end()), 0) + "-" +
           Fixed(*std::max_element(v.begin(), v.end()), 0) + " ms";
  };
  auto ms = [](double v) { return Fixed(v, 1) + " ms"; };

  std::printf(
      "\nUnder Wine: %s, prefix %s, no window manager, %s; load average %s before, %s after\n\n",
      FirstLine("'" + o.loader + "' --version 2>/dev/null").c_str(), prefix, Cores().c_str(),
      loadBefore.c_str(), loadAfter.c_str());
  Row("", "game .exe", "bare Win32", "ratio", "", "");
  struct Kind {
    const char* name;
    std::vector<double> Measured::*times;
    std::vector<double> Measured::*cpu;
    double target;  // of the game against its twin
  };
  const Kind kinds[] = {{"cold", &Measured::coldMs, &Measured::coldCpuMs, 1.05},
                        {"warm", &Measured::warmMs, &Measured::warmCpuMs, 1.10}};
  for (const auto& [kind, times, cpu, target] : kinds) {
    const std::vector<double>& gameMs = g.*times;
    const std::vector<double>& bareMs = b.*times;
    Row(std::string("start-up, ") + kind + " wineserver, median of " + std::to_string(o.runs),
        ms(Median(gameMs)), ms(Median(bareMs)), Fixed(PairedRatio(gameMs, bareMs), 2), "", "");
    Row("  ratio of the medians", "", "", Fixed(Median(gameMs) / Median(bareMs), 2), "", "");
    Row("  fastest-slowest", minMax(gameMs), minMax(bareMs), "", "", "");
    const std::vector<double>& textMs = t.*times;
    Row("  bare Win32 with one line of text", "", ms(Median(textMs)),
        Fixed(PairedRatio(gameMs, textMs), 2), "", "");
    // The program's own process: what the machine's other work disturbs least.
    Row("  CPU time of the process, median", ms(Median(g.*cpu)), ms(Median(b.*cpu)),
        Fixed(PairedRatio(g.*cpu, b.*cpu), 2), "", "");
    Row("    bare Win32 with one line of text", "", ms(Median(t.*cpu)),
        Fixed(PairedRatio(g.*cpu, t.*cpu), 2), "", "");
  }
  if (twin) {
    // The same rounds, the game against the first window written by hand.
    const Measured& w = programs[3];
    std::printf("\n");
    Row("", "game .exe", "twin Win32", "ratio", "target", "");
    for (const auto& [kind, times, cpu, target] : kinds) {
      const std::vector<double>& gameMs = g.*times;
      const std::vector<double>& twinMs = w.*times;
      const double ratio = PairedRatio(gameMs, twinMs);
      Row(std::string("start-up, ") + kind + " wineserver, median of " + std::to_string(o.runs),
          ms(Median(gameMs)), ms(Median(twinMs)), Fixed(ratio, 2), "<= " + Fixed(target, 2),
          Verdict(ratio <= target));
      const double medians = Median(gameMs) / Median(twinMs);
      Row("  ratio of the medians", "", "", Fixed(medians, 2), "<= " + Fixed(target, 2),
          Verdict(medians <= target));
      Row("  fastest-slowest", minMax(gameMs), minMax(twinMs), "", "", "");
      Row("  CPU time of the process, median", ms(Median(g.*cpu)), ms(Median(w.*cpu)),
          Fixed(PairedRatio(g.*cpu, w.*cpu), 2), "", "");
    }
  }
  if (o.strippedGame >= 0 && o.strippedBare >= 0) {
    Row("stripped executable", Fixed(double(o.strippedGame) / 1024, 0) + " KiB",
        Fixed(double(o.strippedBare) / 1024, 0) + " KiB", "", "", "");
  }
  if (twin && o.strippedTwin >= 0) {
    Row("  the twin's", "", Fixed(double(o.strippedTwin) / 1024, 0) + " KiB", "", "", "");
  }
  if (!o.gameImports.empty()) std::printf("  the game imports: %s\n", o.gameImports.c_str());
  if (!o.bareImports.empty())
    std::printf("  the bare program imports: %s\n", o.bareImports.c_str());
  std::printf(
      "\nCold: no Wine server for the prefix before the start, which brings up the server and "
      "Wine's own processes too; warm: a persistent one that has run every program before.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string game, bare, twin;
  int runs = 21, timingRuns = 3;
  bool runsGiven = false;
  double idle = 10;
  long strippedGame = -1, strippedBare = -1, strippedTwin = -1, embedded = -1;
  std::string wine, gameImports, bareImports;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--game")
      game = value;
    else if (option == "--bare")
      bare = value;
    else if (option == "--twin")
      twin = value;
    else if (option == "--runs")
      runs = std::atoi(value.c_str()), runsGiven = true;
    else if (option == "--idle")
      idle = std::atof(value.c_str());
    else if (option == "--timing-runs")
      timingRuns = std::atoi(value.c_str());
    else if (option == "--stripped-game")
      strippedGame = std::atol(value.c_str());
    else if (option == "--stripped-bare")
      strippedBare = std::atol(value.c_str());
    else if (option == "--stripped-twin")
      strippedTwin = std::atol(value.c_str());
    else if (option == "--embedded")
      embedded = std::atol(value.c_str());
    else if (option == "--wine")
      wine = value;
    else if (option == "--imports-game")
      gameImports = value;
    else if (option == "--imports-bare")
      bareImports = value;
    else if (option == "--raw")
      raw = std::fopen(value.c_str(), "a");
    else
      Die("unknown option " + option);
    if (option == "--raw" && raw == nullptr) Die("cannot write " + value);
  }
  if (game.empty() || bare.empty()) Die("usage: xbench --game PATH --bare PATH [options]");
  signal(SIGPIPE, SIG_IGN);
  Server x;
  if (!wine.empty()) {
    WineOptions options{wine, game, bare, twin, gameImports, bareImports};
    if (runsGiven) options.runs = runs;
    options.strippedGame = strippedGame;
    options.strippedBare = strippedBare;
    options.strippedTwin = strippedTwin;
    return MeasureUnderWine(x, options);
  }
  const std::string loadBefore = Load();

  // Start-up, CPU and memory, the programs in turn so that all meet the same machine.
  struct Measured {
    std::vector<std::string> command;
    std::vector<double> startMs, cpuMs, peakKiB;
  };
  std::vector<Measured> programs = {
      {{game}, {}, {}, {}}, {{bare}, {}, {}, {}}, {{bare, "text"}, {}, {}, {}}};
  if (!twin.empty()) programs.push_back({{twin}, {}, {}, {}});
  for (int i = 0; i < runs + 1; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      Measured& program = programs[p];
      Launch run = Start(x, program.command);
      x.Wait(0.3);
      const Usage usage = Stop(x, run);
      Raw("start", p, i, run.StartUpMs(), usage);
      if (i == 0) continue;  // the first round warms the file cache
      program.startMs.push_back(run.StartUpMs());
      program.cpuMs.push_back(usage.cpuMs);
      program.peakKiB.push_back(usage.peakKiB);
    }
  }

  // Idle: the first window up, no input.
  Cpu idleCost[2];
  for (int which = 0; which < 2; ++which) {
    Launch run = Start(x, programs[which].command);
    x.Wait(1.0);
    const Cpu before = CpuOf(run.pid);
    x.Wait(idle);
    const Cpu after = CpuOf(run.pid);
    idleCost[which] = {after.ns - before.ns, after.switches - before.switches, after.threads};
    Stop(x, run);
  }

  std::vector<double> sweeps, growths, periods;
  int steps = 0;
  for (int i = 0; i < timingRuns; ++i) {
    const Timing t = TimeTheLevelUp(x, programs[0].command);
    sweeps.push_back(t.sweepMs);
    growths.push_back(t.growthMs);
    periods.push_back(t.periodMs);
    steps = t.steps;
  }
  const std::string loadAfter = Load();

  const Measured& g = programs[0];
  const Measured& b = programs[1];
  const Measured& t = programs[2];
  const double gameMs = Median(g.startMs), bareMs = Median(b.startMs), textMs = Median(t.startMs);
  const double gameKiB = Median(g.peakKiB), bareKiB = Median(b.peakKiB);
  const auto pairedRatio = PairedRatio;
  const double startRatio = pairedRatio(g.startMs, b.startMs);
  const double memoryRatio = gameKiB / bareKiB;
  const double idleMs = idleCost[0].ns / 1e6;
  const double sweep = timingRuns > 0 ? Median(sweeps) : 0;
  const double growth = timingRuns > 0 ? Median(growths) : 0;
  const double sweepError = (sweep - 3900) / 3900 * 100, growthError = (growth - 1600) / 1600 * 100;
  auto minMax = [](const std::vector<double>& v, int decimals) {
    return Fixed(*std::min_element(v.begin(), v.end()), decimals) + "-" +
           Fixed(*std::max_element(v.begin(), v.end()), decimals);
  };
  auto ms = [](double v) { return Fixed(v, 1) + " ms"; };

  std::printf(
      "Zulmara benchmark: Xvfb 1024x768x24, no window manager, %s; load average %s before, %s "
      "after\n\n",
      Cores().c_str(), loadBefore.c_str(), loadAfter.c_str());
  Row("", "game", "bare Qt", "ratio|error", "target", "");
  Row("start-up to first paint, median of " + std::to_string(runs), ms(gameMs), ms(bareMs),
      Fixed(startRatio, 2), "<= 1.25", Verdict(startRatio <= 1.25));
  Row("  ratio of the medians", "", "", Fixed(gameMs / bareMs, 2), "", "");
  Row("  fastest-slowest", minMax(g.startMs, 0) + " ms", minMax(b.startMs, 0) + " ms", "", "", "");
  Row("  CPU time to first paint, median", ms(Median(g.cpuMs)), ms(Median(b.cpuMs)),
      Fixed(pairedRatio(g.cpuMs, b.cpuMs), 2), "", "");
  Row("  bare Qt with one line of text", "", ms(textMs),
      Fixed(pairedRatio(g.startMs, t.startMs), 2), "", "");
  Row("    its CPU time to first paint", "", ms(Median(t.cpuMs)),
      Fixed(pairedRatio(g.cpuMs, t.cpuMs), 2), "", "");
  Row("peak resident memory (VmHWM), median", MiB(gameKiB), MiB(bareKiB), Fixed(memoryRatio, 2),
      "<= 1.3", Verdict(memoryRatio <= 1.3));
  Row("  bare Qt with one line of text", "", MiB(Median(t.peakKiB)),
      Fixed(gameKiB / Median(t.peakKiB), 2), "", "");
  Row("idle CPU in " + Fixed(idle, 0) + " s, first window up", Fixed(idleMs, 2) + " ms",
      Fixed(idleCost[1].ns / 1e6, 2) + " ms", "", "< 10 ms", Verdict(idleMs < 10));
  Row("  wake-ups (context switches), threads",
      std::to_string(idleCost[0].switches) + ", " + std::to_string(idleCost[0].threads),
      std::to_string(idleCost[1].switches) + ", " + std::to_string(idleCost[1].threads), "", "",
      "");
  if (timingRuns > 0) {  // --timing-runs 0 leaves the level-up out
    Row("upward sweep, 13 x 300 ms, median of " + std::to_string(timingRuns), ms(sweep), "3900 ms",
        Fixed(sweepError, 2) + " %", "within 1 %", Verdict(std::fabs(sweepError) <= 1));
    Row("downward growth, 32 x 50 ms (" + std::to_string(steps) + " steps seen)", ms(growth),
        "1600 ms", Fixed(growthError, 2) + " %", "", "");
    Row("  growth period, fastest-slowest run", minMax(periods, 2) + " ms", "50 ms", "", "", "");
  }
  if (strippedGame >= 0 && strippedBare >= 0) {
    Row("stripped executable", Fixed(double(strippedGame) / 1024, 0) + " KiB",
        Fixed(double(strippedBare) / 1024, 0) + " KiB", "", "", "");
  }
  if (embedded >= 0) {
    Row("  of it, the embedded font and pictures", Fixed(double(embedded) / 1024, 0) + " KiB", "",
        "", "", "");
  }
  if (programs.size() > 3) {
    // The same rounds, the game against its first window written by hand.
    const Measured& w = programs[3];
    const double twinMs = Median(w.startMs), twinKiB = Median(w.peakKiB);
    const double twinRatio = pairedRatio(g.startMs, w.startMs);
    const double twinMemory = pairedRatio(g.peakKiB, w.peakKiB);
    std::printf("\n");
    Row("", "game", "twin Qt", "ratio", "target", "");
    Row("start-up to first paint, median of " + std::to_string(runs), ms(gameMs), ms(twinMs),
        Fixed(twinRatio, 2), "<= 1.05", Verdict(twinRatio <= 1.05));
    Row("  ratio of the medians", "", "", Fixed(gameMs / twinMs, 2), "<= 1.05",
        Verdict(gameMs / twinMs <= 1.05));
    Row("  fastest-slowest", minMax(g.startMs, 0) + " ms", minMax(w.startMs, 0) + " ms", "", "",
        "");
    Row("  CPU time to first paint, median", ms(Median(g.cpuMs)), ms(Median(w.cpuMs)),
        Fixed(pairedRatio(g.cpuMs, w.cpuMs), 2), "", "");
    Row("peak resident memory (VmHWM), median", MiB(gameKiB), MiB(twinKiB), Fixed(twinMemory, 3),
        "<= 1.05", Verdict(twinMemory <= 1.05));
    Row("  ratio of the medians", "", "", Fixed(gameKiB / twinKiB, 3), "<= 1.05",
        Verdict(gameKiB / twinKiB <= 1.05));
    Row("  in KiB", Fixed(gameKiB, 0) + " KiB", Fixed(twinKiB, 0) + " KiB", "", "", "");
    if (strippedTwin >= 0) {
      Row("stripped executable", Fixed(double(strippedGame) / 1024, 0) + " KiB",
          Fixed(double(strippedTwin) / 1024, 0) + " KiB", "", "", "");
    }
  }
  std::printf(
      "\nRatios of times are the medians of each round's own ratio; in a round the "
      "programs start one right after the other.\n");
  return 0;
}
