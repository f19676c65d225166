// A window of each kind of control, drawn with the Windows API, for a look under Wine.
#include <string>

#include "toolkit/win32/Native.h"

using namespace toolkit::win32;

int main() {
  SetApplication("Зульмара", [] { Quit(); });
  Window* form = nullptr;
  // Stays null until the group box is made further down. The paint callback captures it by
  // reference, so it compares with the handle assigned later, not with this null.
  HWND boxHandle = nullptr;
  WindowEvents events;
  events.paint = [&](Canvas& canvas, HWND within) {
    const int baseline = WindowFont::Ascent();
    // A null handle stands for the window's own surface. Text for the box is placed from the box's
    // corner: 16, 20 lies inside a box that itself starts at 264, 16.
    if (within == nullptr) {
      // The y given to Text is a baseline, so the font's ascent is added to the line's top, here
      // 16.
      canvas.Text({8, 16, 40, 13}, 8, 16 + baseline, "Нуб", RGB(0, 0, 0), false);
      canvas.Text({144, 96, 97, 129}, 144, 96 + baseline, "Где ты нашёл эту программу?",
                  RGB(255, 0, 0), false);
    } else if (within == boxHandle) {
      canvas.Text({16, 20, 129, 29}, 16, 20 + baseline, "Послать", RGB(0, 0, 255), true);
      canvas.FocusRect({16, 52, 60, 13});
    }
  };
  events.close = [] { Quit(); };
  Window window("Тарвенод", 446, 241, events);
  form = &window;
  Control button(window, window.Handle(), Control::Button, "Качнуться");
  button.SetBounds({80, 48, 75, 25});
  Control bar(window, window.Handle(), Control::ProgressBar, "");
  bar.SetBounds({32, 16, 177, 17});
  bar.SetRange(0, 100, 60);
  Control box(window, window.Handle(), Control::GroupBox, "Что ответить:");
  box.SetBounds({264, 16, 161, 121});
  boxHandle = box.Handle();
  Control memo(window, window.Handle(), Control::Memo, "");
  memo.SetBounds({264, 144, 161, 89});
  memo.SetText("Юзер Вася Чайников решил приобрести себе компьютер.\nНовый компьютер стоит 1000 у.е.");
  for (Control* c : {&button, &bar, &box, &memo}) c->SetVisible(true);
  window.Show();
  (void)form;
  RunLoop();
  return 0;
}
