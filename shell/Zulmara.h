#pragma once
// The program: its title, its four windows and its event loop. Returns the exit code.
int RunGame();
