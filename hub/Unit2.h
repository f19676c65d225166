#pragma once
// The hub in computer hell.
#include "toolkit/Toolkit.h"

class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* Owner);
};

extern TForm2* Form2;
