#pragma once
// The task window: a chain of four tasks, the last of which wins the game.
#include "toolkit/Toolkit.h"

class TForm3 : public TForm {
 public:
  explicit TForm3(TComponent* Owner);

  TGroupBox* GroupBox1;  // its caption names the speaker
  TLabel* Label1;        // the speaker's offer
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;

  void Label2Click(TObject* Sender);

  // The task on offer, 0 to 3; the hub's first showdown moves it from 0 to 1.
  int TaskStage = 0;
};

extern TForm3* Form3;
