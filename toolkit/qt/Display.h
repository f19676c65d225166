#pragma once
// A program with windows needs a desktop to show them on.
#include <QApplication>
#include <memory>

namespace toolkit {

// Starts Qt's application. Where Qt finds no display to show windows on, prints one line
// saying so, and which display was tried, and exits with 1: Qt itself would abort with the
// advice to reinstall the program. What Qt says on the way is passed on once it has started.
std::unique_ptr<QApplication> StartQt(int& argc, char** argv);

}  // namespace toolkit
