#include "hub/Unit2.h"

#include "assets/Assets.h"
#include "common/AdjustStat.h"
#include "tasks/Unit3.h"

TForm2* Form2;

// clang-format off
TForm2::TForm2(TComponent* Owner)
    : TForm(Owner, {.Caption = "Zurozadaviza zi", .ClientWidth = 315, .ClientHeight = 218,
                    .OnClose = &TForm2::FormClose}),
      Image1(new TImage(this, {.Left = 8, .Top = 8, .Width = 91, .Height = 117,
                               .Picture = PortraitPicture, .AutoSize = true,
                               .Description = "Портрет улыбающегося мужчины в очках, в тёмном "
                                              "костюме и галстуке"})),
      Label1(new TLabel(this, {.Left = 112, .Top = 16, .Width = 193, .Height = 81,
                               .Caption = "Ты тут новенький? Добро пожаловать к нам в ад! "
                                          "Наверняка хочешь выбраться? Тогда тебе надо победить "
                                          "самого дьявола! А пока, я тебе тут всё покажу.",
                               .Font = {.Color = clGreen}, .AutoSize = false, .WordWrap = true})),
      Label2(new TLabel(this, {.Left = 248, .Top = 112, .Width = 48, .Height = 13,
                               .Caption = "Далее >>",
                               .Font = {.Color = clBlue, .Underline = true},
                               .Cursor = crHandPoint, .OnClick = &TForm2::Label2Click})),
      Label4(new TLabel(this, {.Left = 16, .Top = 168, .Width = 52, .Height = 13,
                               .Caption = "Здоровье:"})),
      Label6(new TLabel(this, {.Left = 72, .Top = 168, .Width = 18, .Height = 13,
                               .Caption = "100"})),
      Label7(new TLabel(this, {.Left = 240, .Top = 168, .Width = 45, .Height = 13,
                               .Caption = "Энергия:"})),
      Label8(new TLabel(this, {.Left = 288, .Top = 168, .Width = 12, .Height = 13,
                               .Caption = "20"})),
      Label9(new TLabel(this, {.Left = 136, .Top = 168, .Width = 41, .Height = 13,
                               .Caption = "Деньги:"})),
      Label10(new TLabel(this, {.Left = 184, .Top = 168, .Width = 6, .Height = 13,
                                .Caption = "0"})),
      Button1(new TButton(this, {.Left = 8, .Top = 144, .Width = 57, .Height = 17,
                                 .Caption = "Задания", .TabOrder = 0, .Enabled = false,
                                 .OnClick = &TForm2::Button1Click})),
      Button2(new TButton(this, {.Left = 136, .Top = 144, .Width = 65, .Height = 17,
                                 .Caption = "Разборки", .TabOrder = 1, .Enabled = false,
                                 .OnClick = &TForm2::Button2Click})),
      Button3(new TButton(this, {.Left = 208, .Top = 144, .Width = 97, .Height = 17,
                                 .Caption = "Поесть/поспать", .TabOrder = 2, .Enabled = false,
                                 .OnClick = &TForm2::Button3Click})),
      Button4(new TButton(this, {.Left = 72, .Top = 144, .Width = 57, .Height = 17,
                                 .Caption = "Работа", .TabOrder = 3, .Enabled = false,
                                 .OnClick = &TForm2::Button4Click})),
      Timer1(new TTimer(this, {.Interval = 80, .Enabled = false,
                               .OnTimer = &TForm2::Timer1Timer})) {}
// clang-format on

// Introduction pages shown so far; the fourth unlocks the buttons.
UnitVar<int> TutorialPage;
// Showdowns fought: the player's authority.
UnitVar<int> FightCount;

// One page per click: after each of the first three pages the click ends there.
void TForm2::Label2Click(TObject*) {
  if (TutorialPage == 0) {
    Label1->Caption =
        "Чтобы достать такую важную персону, тебе нужно заработать уважение грешников и "
        "ламеров. Для этого выполняй задания и гоняй чертей.";
    Timer1->Enabled = true;
    TutorialPage = 1;
    Abort();
  }
  if (TutorialPage == 1) {
    Label1->Caption =
        "На всё это расходуется энергия, которую можно восстановить, поспав в гостинице или "
        "поев в столовке.";
    TutorialPage = 2;
    Abort();
  }
  if (TutorialPage == 2) {
    Label1->Caption =
        "Также на всё нужны деньги, которые даются за задания и зарабатываются на "
        "жизнеопасных работах.";
    TutorialPage = 3;
    Abort();
  }
  if (TutorialPage == 3) {
    Label1->Caption = "Давай я тебе подкину заданьице. Отправил месседж.";
    Label2->Visible = false;
    Button1->Enabled = true;
    Button2->Enabled = true;
    Button3->Enabled = true;
    Button4->Enabled = true;
    TutorialPage = 4;
  }
}

// Grows the window down to its full height; with the tool window's frame it is there already.
void TForm2::Timer1Timer(TObject*) {
  if (Height >= 220) {
    Timer1->Enabled = false;
    Abort();
  }
  Height = Height + 5;
}

// Leaving hell ends the game, whatever else is open.
void TForm2::FormClose(TObject*, TCloseAction&) { Application->Terminate(); }

void TForm2::Button1Click(TObject*) { Form3->Show(); }

// A showdown. The first one gets the player noticed and puts up the sinner's task; from the
// tenth on the player has the authority the devil's condition asks for.
void TForm2::Button2Click(TObject*) {
  if (StrToInt(Label8->Caption) < 5) {
    ShowMessage("Не хватает энергии!");
    Abort();
  }
  AdjustStat(Label8, -5);
  ShowMessage("Вы прессанули чертей. Ваш авторитет среди грешников растёт!");
  if (FightCount == 0) {
    Label1->Caption = "Чувак, тобой заинтересовались! Можешь получить новую работу.";
    Form3->GroupBox1->Caption = "Грешник:";
    Form3->Label1->Caption =
        "Привет. Есть дело. Надо тут будет на днях чертей отвлечь. Не спрашивай зачем. За это я "
        "тебе дам 20 рублей и попробую договориться, чтобы тебя приняли на верху.";
    Form3->Label2->Visible = true;
    Form3->TaskStage = Form3->TaskStage + 1;
  }
  FightCount = FightCount + 1;
  if (FightCount >= 10) {
    Label1->Caption =
        "Ты теперь нереально крут! Будешь крышевать мой бизнес? Твой авторитет не сравнится "
        "даже с Дьяволом!";
  }
}

// Food and sleep turn money into energy. The money is counted only after the answer: the
// task window may have paid in the meantime.
void TForm2::Button3Click(TObject*) {
  if (MessageBoxA(Handle,
                  "Ночь в гостинице стоит 40 рублей, а обед - 10 рублей.\r\n"
                  "Хотите заплатить 50 рублей за восстановление 30 энергии?",
                  "Поесть/поспать", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    Abort();
  }
  if (StrToInt(Label10->Caption) < 50) {
    ShowMessage("Недостаточно денег!");
    Abort();
  }
  AdjustStat(Label8, 30);
  AdjustStat(Label10, -50);
}

// Work pays before it hurts, and the damage is counted only once it is done.
void TForm2::Button4Click(TObject*) {
  if (MessageBoxA(Handle, "За работу Вы получите 30 рублей, но угробахаете здоровье на 10 пунктов.",
                  "Работа", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    Abort();
  }
  AdjustStat(Label10, 30);
  AdjustStat(Label6, -10);
  if (StrToInt(Label6->Caption) <= 0) {
    ShowMessage("Это летальный исход. Прощайте.");
    Application->Terminate();
  }
}
