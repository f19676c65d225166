#pragma once
// The credits: the author, the thanks, his web address and the way out.
#include "toolkit/Toolkit.h"

class TForm4 : public TForm {
 public:
  explicit TForm4(TComponent* Owner);

  TImage* Image1;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;  // the author's web address
  TLabel* Label5;
  TButton* Button1;

  void Label4Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TForm4* Form4;
