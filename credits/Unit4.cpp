/*
 * Builds the credits window in its constructor and ends the whole program from it. Each control is
 * created with the form as its owner and gets its place, text and click handler in one
 * initialiser, so nothing is attached later. The button and the closing of the window both lead to
 * Application->Terminate(), while the link label leaves the window as it is.
 */
#include "credits/Unit4.h"

#include "assets/Assets.h"

// Null until assigned; the constructor below does not set it, so creating the form alone is not
// enough.
TForm4* Form4;

// clang-format off
TForm4::TForm4(TComponent* Owner)
    : TForm(Owner, {.Caption = "Титры", .ClientWidth = 302, .ClientHeight = 161,
                    .OnClose = &TForm4::FormClose}),
      Image1(new TImage(this, {.Left = 8, .Top = 8, .Width = 150, .Height = 145,
                               .Picture = CreditsPicture, .AutoSize = true,
                               .Description = "Чёрно-белая эмблема: голова козла в перевёрнутой "
                                              "пятиконечной звезде, звезда в двойном круге"})),
      Label1(new TLabel(this, {.Left = 168, .Top = 8, .Width = 61, .Height = 13,
                               .Caption = "Автор игры:"})),
      Label2(new TLabel(this, {.Left = 216, .Top = 24, .Height = 13, .Caption = "Мельвигор"})),
      Label3(new TLabel(this, {.Left = 168, .Top = 48, .Width = 53, .Height = 13,
                               .Caption = "Special for:"})),
      Label4(new TLabel(this, {.Left = 184, .Top = 64, .Height = 13,
                               .Caption = "http://melvigor.example",
                               .Font = {.Color = clBlue, .Underline = true},
                               .Cursor = crHandPoint, .OnClick = &TForm4::Label4Click})),
      Label5(new TLabel(this, {.Left = 168, .Top = 88, .Width = 121, .Height = 25,
                               .Caption = "Спасибо Интернету за картинки и загадки!",
                               .AutoSize = false, .WordWrap = true})),
      Button1(new TButton(this, {.Left = 192, .Top = 128, .Width = 81, .Height = 25,
                                 .Caption = "GAME OVER", .OnClick = &TForm4::Button1Click})) {}
// clang-format on

// The author's page, in the player's browser; every click asks again.
void TForm4::Label4Click(TObject*) {
  // The two nulls are the parameters and working directory, which a web address does not need. The
  // result is dropped, so a failed launch is not reported here.
  ShellExecuteA(Handle, "open", "http://melvigor.example", nullptr, nullptr, SW_SHOW);
}

// Terminates directly instead of closing the form, so this path does not depend on FormClose.
void TForm4::Button1Click(TObject*) { Application->Terminate(); }

// By now every other window is hidden: closing this one must not leave the game running
// with nothing on screen.
void TForm4::FormClose(TObject*, TCloseAction&) { Application->Terminate(); }
