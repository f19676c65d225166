#include "hub/Unit2.h"

TForm2* Form2;

TForm2::TForm2(TComponent* Owner)
    : TForm(Owner, {.Caption = "Zurozadaviza zi", .ClientWidth = 315, .ClientHeight = 218}) {}
