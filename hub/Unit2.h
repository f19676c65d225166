#pragma once
// The hub in computer hell: the speaker and his message, the player's health, money and
// energy, and the four actions.
#include "toolkit/Toolkit.h"

class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* Owner);

  TImage* Image1;
  TLabel* Label1;  // the hub message
  TLabel* Label2;
  TLabel* Label4;
  TLabel* Label6;  // health
  TLabel* Label7;
  TLabel* Label8;  // energy
  TLabel* Label9;
  TLabel* Label10;  // money
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  TButton* Button4;
  TTimer* Timer1;

  void Label2Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button4Click(TObject* Sender);
};

extern TForm2* Form2;
