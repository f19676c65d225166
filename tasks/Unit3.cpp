#include "tasks/Unit3.h"

#include "common/AdjustStat.h"
#include "credits/Unit4.h"
#include "hub/Unit2.h"

TForm3* Form3;

// clang-format off
TForm3::TForm3(TComponent* Owner)
    : TForm(Owner, {.Caption = "Задания", .ClientWidth = 258, .ClientHeight = 164}),
      GroupBox1(new TGroupBox(this, {.Left = 8, .Top = 8, .Width = 241, .Height = 145,
                                     .Caption = "Билли:"})),
      Label1(new TLabel(this, {.Parent = GroupBox1, .Left = 8, .Top = 16, .Width = 225,
                               .Height = 81,
                               .Caption = "У меня была могущественная корпорация! Я бы мог "
                                          "крышевать тут всех и быть великим бизнесменом ада! Но "
                                          "нужен начальный капитал. Дьявол где-то прячет мои "
                                          "акции. Найди их и я помогу тебе с деньгами.",
                               .Font = {.Color = clGreen}, .AutoSize = false, .WordWrap = true})),
      Label2(new TLabel(this, {.Parent = GroupBox1, .Left = 160, .Top = 112, .Width = 59,
                               .Height = 13, .Caption = "Выполнить!",
                               .Font = {.Color = clBlue, .Underline = true},
                               .Cursor = crHandPoint, .OnClick = &TForm3::Label2Click})),
      Label3(new TLabel(this, {.Parent = GroupBox1, .Left = 24, .Top = 104, .Width = 115,
                               .Height = 13, .Caption = "Требуется энергии: 10"})),
      Label4(new TLabel(this, {.Parent = GroupBox1, .Left = 32, .Top = 120, .Width = 99,
                               .Height = 13, .Caption = "Награда: 70 рублей"})) {}
// clang-format on

// Carries out the task on offer. A stage that moves the chain on ends the click there, so
// one click does one task.
void TForm3::Label2Click(TObject*) {
  // Billy's shares: the chain then waits for the hub's first showdown.
  if (TaskStage == 0) {
    if (StrToInt(Form2->Label8->Caption) < 10) {
      ShowMessage("Недостаточно энергии!");
      Abort();
    }
    AdjustStat(Form2->Label8, -10);
    AdjustStat(Form2->Label10, 70);
    GroupBox1->Caption = "Список заданий:";
    Label1->Caption = "Пока заданий нет.";
    Label2->Visible = false;
    Label3->Caption = "";
    Label4->Caption = "";
  }
  // The sinner's distraction; the hub's speaker falls silent until the player's authority
  // speaks for itself.
  if (TaskStage == 1) {
    if (StrToInt(Form2->Label8->Caption) < 10) {
      ShowMessage("Недостаточно энергии!");
      Abort();
    }
    AdjustStat(Form2->Label8, -10);
    AdjustStat(Form2->Label10, 20);
    GroupBox1->Caption = "Староста:";
    Label1->Caption =
        "Мне сказали, что тебе нужна помощь. Я рад помочь. Но не за просто так. За 60 рублей я "
        "гарантирую встречу с влиятельным чертом. Согласен?";
    TaskStage = 2;
    Form2->Label1->Caption = "";
    Abort();
  }
  // The headman's fee.
  if (TaskStage == 2) {
    if (StrToInt(Form2->Label10->Caption) < 60) {
      ShowMessage("Недостаточно денег!");
      Abort();
    }
    AdjustStat(Form2->Label10, -60);
    GroupBox1->Caption = "Влиятельный чёрт:";
    Label1->Caption =
        "Хочешь свободу? Что ж. Только победивший Господина может сбежать отсюда! Устроить бой я "
        "могу. Но мне надо 120 рублей, а также твой авторитет должен быть соответствующим. "
        "Обращайся, когда накопишь!";
    TaskStage = 3;
    Abort();
  }
  // The fight with the devil: 120 roubles to show, 100 to pay, and the hub's praise for
  // authority.
  if (TaskStage == 3) {
    if (StrToInt(Form2->Label10->Caption) < 120 || Form2->Label1->Caption == "") {
      ShowMessage("Условия не выполнены!");
      Abort();
    }
    AdjustStat(Form2->Label10, -100);
    Close();
    Form2->Hide();
    ShowMessage(
        "Вы смогли победить дьявола при помощи своих друзей-ламеров! Вы выбрались наружу! Хотя "
        "это было похоже на обычный сон, после которого Вы просыпаетесь на кровати. Может этого "
        "не было?");
    Form4->Show();
  }
}
