#pragma once
// A program with windows needs a desktop to show them on.

namespace toolkit {

// Connects to the display that Qt is about to use, before Qt starts. Where there is none
// to reach, prints one line saying so, and which display was tried, and exits with 1: Qt
// itself would abort with the advice to reinstall the program.
void RequireDisplay();

}  // namespace toolkit
