#pragma once
// A program with windows needs a desktop to show them on.
#include <memory>

namespace toolkit {

// Connects to the display that Qt is about to use, before Qt starts. Where there is none
// to reach, prints one line saying so, and which display was tried, and exits with 1: Qt
// itself would abort with the advice to reinstall the program. Returns the connection, to
// be held until Qt has its own: an X server whose last client leaves resets itself, and
// meanwhile keeps the next one waiting or turns it away.
[[nodiscard]] std::shared_ptr<void> RequireDisplay();

}  // namespace toolkit
