// The yardstick for the game's start-up and memory: a bare Qt program that shows one empty
// window like the game's first one (client 261 x 86, its title, the same fixed-size window
// flags) and nothing else. With the argument "text" the window also shows one line of text,
// which is what it takes to bring in the system's font machinery (fontconfig).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  const bool text = argc > 1 && QByteArray(argv[1]) == "text";
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
  window.setWindowTitle(QStringLiteral("Тарвенод"));
  window.setFixedSize(261, 86);
  if (text) (new QLabel(QStringLiteral("Нуб"), &window))->move(8, 16);
  window.show();
  return QApplication::exec();
}
