#pragma once
// The prologue: the devil drags the skill bar back, poses his riddles and carries the player
// off to computer hell.
#include "toolkit/Toolkit.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* Owner);

  TLabel* Label1;
  TLabel* Label2;
  TImage* Image1;
  TLabel* Label3;
  TButton* Button1;
  TProgressBar* ProgressBar1;
  TGroupBox* GroupBox1;
  TLabel* Answer1;
  TLabel* Answer2;
  TLabel* Answer3;
  TMemo* Memo1;
  TButton* Button2;
  TTimer* Timer1;
  TTimer* Timer2;
  TXPManifest* XPManifest1;

  void FormCreate(TObject* Sender);
  void FormClick(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void Answer1Click(TObject* Sender);
  void Answer2Click(TObject* Sender);
  void Answer3Click(TObject* Sender);

 private:
  void ShowStep();
};

extern TForm1* Form1;

// Where the devil's script stands; the answers move it on without playing the step.
extern UnitVar<int> DialogStep;
