#include "tasks/Unit3.h"

TForm3* Form3;

TForm3::TForm3(TComponent* Owner)
    : TForm(Owner, {.Caption = "Задания", .ClientWidth = 258, .ClientHeight = 164}) {}
