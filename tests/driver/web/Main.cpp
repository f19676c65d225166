// A suite in a web page: its end and exit code told to the page that runs it
// (tests/web/suite.html), since the page learns nothing of main's return.
#include <emscripten.h>

#include <cstdio>

#include "tests/driver/Driver.h"

EM_JS(void, drv_ended, (int code), { Module.suiteEnded(code); });

int main(int argc, char** argv) {
  const int code = driver::RunTests(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  drv_ended(code);
  return code;
}
