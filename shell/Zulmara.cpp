#include "shell/Zulmara.h"

#include "assets/Assets.h"
#include "credits/Unit4.h"
#include "hub/Unit2.h"
#include "prologue/Unit1.h"
#include "tasks/Unit3.h"

int RunGame() {
  TApplication App;  // the program loads
  Application->Title = "Зульмара";
  Application->Icon = MainIcon;
  Application->CreateForm(&Form1);  // the first form is the main form
  Application->CreateForm(&Form2);
  Application->CreateForm(&Form3);
  Application->CreateForm(&Form4);
  Application->Run();
  return 0;  // every way out of the game ends with exit code 0
}
