#include "shell/Zulmara.h"

// The game takes no command line and reads no settings.
int main() { return RunGame(); }
