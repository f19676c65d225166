/*
 * Plays a short scripted conversation in a window that grows as the story goes on. DialogStep says
 * where the script stands: a click on the window raises it by one and ShowStep plays the step it
 * lands on, while the answer handlers raise it without playing anything. Two timers run the
 * animations, each with its own direction flag, and the form is disabled while the bar moves so
 * that clicks cannot run ahead of the script. RiddleCount tells the answer handlers which reply
 * fits. One path through the answers leads to the button that opens Form2; the others end the
 * application.
 */
#include "prologue/Unit1.h"

#include "assets/Assets.h"
#include "hub/Unit2.h"

TForm1* Form1;

// The window opens as a strip with only the bar and "Качнуться"; the devil, his speech, the
// answers and the riddles lie beyond its edges until the window grows over them.
// clang-format off
TForm1::TForm1(TComponent* Owner)
    : TForm(Owner, {.Caption = "Тарвенод", .ClientWidth = 261, .ClientHeight = 86,
                    .OnClick = &TForm1::FormClick, .OnCreate = &TForm1::FormCreate}),
      Label1(new TLabel(this, {.Left = 8, .Top = 16, .Width = 19, .Height = 13, .Caption = "Нуб"})),
      Label2(new TLabel(this, {.Left = 216, .Top = 16, .Width = 31, .Height = 13,
                               .Caption = "Хакер"})),
      Image1(new TImage(this, {.Left = 8, .Top = 96, .Width = 125, .Height = 133,
                               .Picture = DevilPicture, .AutoSize = true,
                               .Description = "Мультяшный красный чёртик с рогами, хвостом и "
                                              "большими глазами, в кедах, с жёлтыми вилами"})),
      Label3(new TLabel(this, {.Left = 144, .Top = 96, .Width = 97, .Height = 129,
                               .Font = {.Color = RGB(255, 0, 0)},
                               .AutoSize = false, .WordWrap = true})),
      Button1(new TButton(this, {.Left = 80, .Top = 48, .Width = 75, .Height = 25,
                                 .Caption = "Качнуться", .TabOrder = 0,
                                 .OnClick = &TForm1::Button1Click})),
      ProgressBar1(new TProgressBar(this, {.Left = 32, .Top = 16, .Width = 177, .Height = 17,
                                           .Min = 0, .Max = 100, .Position = 0,
                                           .TabOrder = 1})),
      GroupBox1(new TGroupBox(this, {.Left = 264, .Top = 16, .Width = 161, .Height = 121,
                                     .Caption = "Что ответить:", .TabOrder = 2})),
      Answer1(new TLabel(this, {.Parent = GroupBox1, .Left = 16, .Top = 20, .Width = 129,
                                .Height = 29, .Caption = "Answer1",
                                .Font = {.Color = RGB(0, 0, 255), .Underline = true},
                                .Cursor = crHandPoint, .AutoSize = false, .WordWrap = true,
                                .OnClick = &TForm1::Answer1Click})),
      Answer2(new TLabel(this, {.Parent = GroupBox1, .Left = 16, .Top = 52, .Width = 129,
                                .Height = 29, .Caption = "Answer2",
                                .Font = {.Color = RGB(0, 0, 255), .Underline = true},
                                .Cursor = crHandPoint, .AutoSize = false, .WordWrap = true,
                                .OnClick = &TForm1::Answer2Click})),
      Answer3(new TLabel(this, {.Parent = GroupBox1, .Left = 16, .Top = 84, .Width = 129,
                                .Height = 29, .Caption = "Answer3",
                                .Font = {.Color = RGB(0, 0, 255), .Underline = true},
                                .Cursor = crHandPoint, .AutoSize = false, .WordWrap = true,
                                .OnClick = &TForm1::Answer3Click})),
      Memo1(new TMemo(this, {.Left = 264, .Top = 144, .Width = 161, .Height = 89,
                             .ReadOnly = true, .ScrollBars = ssVertical, .TabOrder = 3,
                             .Visible = false})),
      Button2(new TButton(this, {.Left = 304, .Top = 176, .Width = 75, .Height = 25,
                                 .Caption = "Далее", .TabOrder = 4, .Visible = false,
                                 .OnClick = &TForm1::Button2Click})),
      Timer1(new TTimer(this, {.Interval = 300, .Enabled = false,
                               .OnTimer = &TForm1::Timer1Timer})),
      Timer2(new TTimer(this, {.Interval = 50, .Enabled = false,
                               .OnTimer = &TForm1::Timer2Timer})),
      XPManifest1(new TXPManifest(this)) {}
// clang-format on

UnitVar<int> DialogStep;
static UnitVar<int> RiddleCount;  // riddles posed so far; picks the devil's replies to the answers
static UnitVar<bool> BarRising;   // Timer1 sweeps the bar up, else down
static UnitVar<bool> Widening;    // Timer2 grows the window to the right, else downwards

// Puts the script at its start while both timers are still disabled. BarRising has to be true and
// Widening false here, because Button1Click starts the first animation without setting either
// flag; ShowStep turns them round later, at steps 3 and 5.
void TForm1::FormCreate(TObject*) {
  DialogStep = 0;
  RiddleCount = 0;
  BarRising = true;
  Widening = false;
}

// ---- The devil's script ------------------------------------------------------------------

void TForm1::ShowStep() {
  // The blocks are separate ifs, but nothing in here changes DialogStep, so at most one of them
  // runs per call, and a step above 14 does nothing. From step 8 on, an answer that raises the
  // step carries the next click past the odd step that ends the application. Steps 8, 10 and 12
  // also count a riddle, so playing one of them twice would put the replies out of line.
  if (DialogStep == 0) {
    Label3->Caption =
        "Где ты нашёл эту программу, смертный? Это совершенно секретная разработка из самых "
        "глубин информационного ада!";
  }
  if (DialogStep == 1) {
    Label3->Caption =
        "Ты думал, что от нажатия одной кнопки можешь стать хакером? Мой господин не позволит "
        "этого!";
  }
  if (DialogStep == 2) {
    Label3->Caption =
        "Теперь ты снова станешь нубом! Ты не будешь знать даже как включить компьютер! Начинай "
        "свой путь заново!";
  }
  if (DialogStep == 3) {
    // The direction is turned before the timer starts, so the first tick already lowers the bar.
    // The window stays disabled until Timer1Timer finds the bar at Min, which keeps step 4 from
    // being played during the fall.
    BarRising = false;
    Timer1->Enabled = true;
    Enabled = false;
  }
  if (DialogStep == 4) {
    Label3->Caption = "Теперь ты не сможешь так быстро прокачаться! Начинай всё заново!";
    Label2->Caption = "Чайник";
  }
  if (DialogStep == 5) {
    // The answers get their texts at once, while GroupBox1 at Left 264 still lies outside the
    // client area, which is 261 wide.
    Widening = true;
    Timer2->Enabled = true;
    Answer1->Caption = "Послать";
    Answer2->Caption = "Пойти спать";
    Answer3->Caption = "Предложить поиграть";
  }
  if (DialogStep == 6) {
    // Reached when the first question was answered with Answer1 or not at all, since both leave
    // the step at 5.
    ShowMessage(
        "Зря Вы разозлили дьявола. Вас назначили сисадмином над такими же нубами. Через год Вас "
        "убило футбольным мячом на Чемпионате Мира.");
    Application->Terminate();
  }
  // Reached through Answer2 at the first question: it makes the 5 a 6, and the click makes that 7.
  if (DialogStep == 7) Application->Terminate();
  if (DialogStep == 8) {
    Label3->Caption = "Отгадай загадку, которую я тебе послал.";
    Memo1->Text =
        "Юзер Вася Чайников решил приобрести себе компьютер. Новый компьютер стоит в фирме 1000 "
        "у.е. Но, поскольку у Васи уже был блок питания, он решил докупить остальное и собрать "
        "компьютер самостоятельно Он купил материнскую плату за 100 у.е., процессор за 200 у.е., "
        "винчестер за 150 у.е и монитор за 300 у.е. Сколько у.е. сэкономил Вася Чайников, если "
        "на третьей секунде работы его блок питания сжег все остальные комплектующие?";
    // Stays visible from here to step 14, so the second and third riddles only replace its text.
    Memo1->Visible = true;
    Answer1->Caption = "250 у.е.";
    Answer2->Caption = "Нисколько. Он зря потратил 750 у.е.";
    Answer3->Caption = "Я не умею считать";
    // Counted when the riddle is posed, not when it is answered, so the answer handlers see 1
    // while this riddle is on screen.
    RiddleCount += 1;
  }
  // Ends the game after a reply that left the step at 8. Answer2 makes it 9, so the click after it
  // plays 10 instead.
  if (DialogStep == 9) Application->Terminate();
  if (DialogStep == 10) {
    Label3->Caption = "Я отправил тебе следующую загадку.";
    Memo1->Text =
        "Хакер Вова Крутой написал программу... подбирающую пароль из 8 символов за час. За "
        "какое время Вова Крутой подберет забытый пароль из 32 символов к своему собственному "
        "компьютеру, на котором находится единственный экземпляр программы?";
    Answer1->Caption = "Да фиг он теперь подберёт!";
    Answer2->Caption = "За четыре часа.";
    Answer3->Caption = "Опять арифметика?!";
    RiddleCount += 1;
  }
  if (DialogStep == 11) Application->Terminate();
  if (DialogStep == 12) {
    Label3->Caption = "Последняя загадка. Если не ответишь, я заберу твою душу.";
    Memo1->Text =
        "Юзер Вася Чайников узнал, что у хакера Вовы Крутого появился новый CD-ROM с пиратской "
        "игрой. Поскольку у Васи нет CD-ROM дисковода, он решил скопировать себе игру с помощью "
        "дискет. Объем игры 750 мегабайт, объем дискеты 1.44 мегабайт, а всего у Васи 10 "
        "дискет. Путь от дома Чайникова до дома Крутого занимает полчаса. Сколько времени "
        "потратит Вася, прежде чем обнаружит, что игра запускается только при наличии CD-ROMа?";
    Answer1->Caption = "Пусть купит себе CD-ROM и не парится!";
    Answer2->Caption = "52 часа.";
    Answer3->Caption = "Я посчитал! 52 раза сбегает за пивком!";
    RiddleCount += 1;
  }
  if (DialogStep == 13) Application->Terminate();
  if (DialogStep == 14) {
    ShowMessage("Чёрт убил Вас, т.е. забрал с собой в ад. Теперь Вас ждут другие приключения!");
    // Button2 lies inside the rectangle of Memo1, 304 to 379 within 264 to 425 across and 176 to
    // 201 within 144 to 233 down, so the two are not shown together.
    Memo1->Visible = false;
    Button2->Visible = true;
  }
}

// ---- The player --------------------------------------------------------------------------

void TForm1::Button1Click(TObject*) {
  // Starts a chain: Timer1 raises the bar and hands over to Timer2, which grows the window and
  // enables it again. ShowStep sets the speech before that, while Label3 at Top 96 is still below
  // the client area, which is 86 high.
  DialogStep = 0;
  ShowStep();
  Enabled = false;
  Timer1->Enabled = true;
  Button1->Enabled = false;  // one level-up per life
}

void TForm1::FormClick(TObject*) {
  // Raised before it is played, so a click shows the step after the current one. With Answer3 at
  // the first question the step goes from 5 to 7, and the click plays 8, the first riddle.
  DialogStep += 1;
  ShowStep();
}

void TForm1::Button2Click(TObject*) {
  // Form2 exists by now, since RunGame creates all four forms before the event loop runs. This
  // form is the main form, so it is hidden and not closed: in the VCL model closing the main form
  // ends the program.
  Form2->Show();
  Hide();
}

// ---- The animations ----------------------------------------------------------------------

// The bar stops at Max - 40 on its way up: the level-up is a tease.
void TForm1::Timer1Timer(TObject*) {
  if (BarRising) {
    // With Max at 100 the limit is 60. Twelve ticks of 5 reach it, and the thirteenth stops this
    // timer and starts the other. Abort leaves the handler by an exception, so the line that adds
    // 5 is not reached on that tick.
    if (ProgressBar1->Position >= ProgressBar1->Max - 40) {
      Timer1->Enabled = false;
      Timer2->Enabled = true;
      Abort();
    }
    ProgressBar1->Position = ProgressBar1->Position + 5;
  }
  if (!BarRising) {
    // The test is for equality, so the steps have to land exactly on Min: the fall starts at 60
    // and goes 55, 50 and so on to 0. A changed step size must still divide that distance.
    if (ProgressBar1->Position == ProgressBar1->Min) {
      Timer1->Enabled = false;
      Enabled = true;
      Abort();
    }
    ProgressBar1->Position = ProgressBar1->Position - 5;
  }
}

// Downwards the window uncovers the devil and his speech, to the right the answers.
void TForm1::Timer2Timer(TObject*) {
  if (Widening) {
    // Growing by 5 may overshoot 450 by up to 4. Enabled is not touched in this branch, because
    // step 5 does not disable the window.
    if (Width >= 450) {
      Timer2->Enabled = false;
      Abort();
    }
    Width = Width + 5;
  }
  if (!Widening) {
    if (Height >= 265) {
      // Stopped first, or every further tick would play the step again. ShowStep then sets the
      // speech of step 0 a second time; clicks were blocked during the growth, so the script has
      // not moved.
      Timer2->Enabled = false;
      Enabled = true;
      ShowStep();
      Abort();
    }
    Height = Height + 5;
  }
}

// ---- The answers -------------------------------------------------------------------------
// The replies follow the riddles posed so far, not the question on screen; an answer that
// moves on only raises the step, which the next click on the window plays.

void TForm1::Answer1Click(TObject*) {
  // Moves the script on only at the second riddle, from 10 to 11, so that the next click plays 12.
  // Elsewhere the step stays, and the next click plays one that ends the game: 6, 9 or 13.
  if (RiddleCount == 0) {
    Label3->Caption =
        "Что?! Я то уйду, но что будет с тобой? Я передам это послание своему господину.";
  }
  if (RiddleCount == 1) {
    Label3->Caption = "Считать умеешь. Но логики не хватает. Не быть тебе программистом. Пока.";
  }
  if (RiddleCount == 2) {
    Label3->Caption = "Вот это да! Кэп негодует! Его место скоро займут! Next!";
    ProgressBar1->Position = ProgressBar1->Position + 30;
    DialogStep += 1;
  }
  if (RiddleCount == 3) {
    Label3->Caption =
        "Ты чё у кэпа хлеб отбираешь? Мы с ним кореша! Пошли познакомлю с чемпионом по боксу!";
  }
}

// Moves the script on at the first question and at riddles one and three. After the riddles this
// leads to steps 10 and 14, but after the first question it leads to step 7, which quits.
void TForm1::Answer2Click(TObject*) {
  if (RiddleCount == 0) {
    Label3->Caption = "Ацких снов! До свидания, ламер. Лет через 100500 увидимся!";
    DialogStep += 1;
  }
  if (RiddleCount == 1) {
    Label3->Caption = "Какой ты умный! Ну что ж, пойдём дальше.";
    // The bar was swept down to 0 at step 3, so this makes it 30, and the second riddle makes it
    // 60.
    ProgressBar1->Position = ProgressBar1->Position + 30;
    DialogStep += 1;
  }
  if (RiddleCount == 2) {
    Label3->Caption =
        "Не шути так! После правильного ответа на первый вопрос нереально так потупеть! Ты "
        "взорвал наши мозги (заклинание?)!";
  }
  if (RiddleCount == 3) {
    Label3->Caption =
        "Ну что, ты правильно ответил на вопросы Кэпа. Но раз мой кореш негодует, а мне надо "
        "повышать призываемость в ад, я нарушу своё слово и заберу тебя!";
    ProgressBar1->Position = ProgressBar1->Max;
    DialogStep += 1;
  }
}

// Raises the step only at the first question, and by two, to get past the exit at step 7. During
// the riddles it just changes the speech, so the next click ends the game.
void TForm1::Answer3Click(TObject*) {
  if (RiddleCount == 0) {
    Label3->Caption =
        "Хочешь сыграть со мной в загадки за кач? К сожалению у меня нет высоких полномочий. "
        "Могу помочь прокачаться только до чайника.";
    DialogStep += 2;
  }
  if (RiddleCount == 1) {
    Label3->Caption =
        "О, демоны! Кто такого идиота мне послал?! Разорвись твой компьютер (в прямом смысле "
        "заклинания)!";
  }
  if (RiddleCount == 2) Label3->Caption = "Facepalm. Полное рукалицо.";
  if (RiddleCount == 3) {
    Label3->Caption =
        "Какое нафиг пиво? Посчитал то ты правильно, но надо в часах. Пойдёшь со мной.";
  }
}
