#pragma once
// The task window.
#include "toolkit/Toolkit.h"

class TForm3 : public TForm {
 public:
  explicit TForm3(TComponent* Owner);
};

extern TForm3* Form3;
