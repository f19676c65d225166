#include "prologue/Unit1.h"

TForm1* Form1;

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner, {.Caption = "Тарвенод", .ClientWidth = 261, .ClientHeight = 86}) {}
