#pragma once
// The prologue window.
#include "toolkit/Toolkit.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;
