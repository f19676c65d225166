#include "credits/Unit4.h"

TForm4* Form4;

TForm4::TForm4(TComponent* Owner)
    : TForm(Owner, {.Caption = "Титры", .ClientWidth = 302, .ClientHeight = 161}) {}
