// The game's first window written by hand in Qt alone, as small as it would be without the
// toolkit: the window of the same size, caption and flags, the two labels, the empty skill
// bar and "Качнуться" where the prologue's design puts them, in the window font the game
// carries (Liberation Sans at 11 px), with the game's icon. The yardstick for what the
// toolkit costs the game's start-up and memory.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  // The font is an uncompressed resource: Qt reads it where the program was loaded.
  const QResource file(QStringLiteral(":/twin/LiberationSans-Regular.ttf"));
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPixelSize(11);
  font.setHintingPreference(QFont::PreferVerticalHinting);  // as the game hints it
  QApplication::setFont(font);
  // Read as PNG and nothing else: left to guess, Qt would load every image plugin first.
  QImageReader icon(QStringLiteral(":/twin/icon.png"), "png");
  icon.setAutoDetectImageFormat(false);
  QApplication::setWindowIcon(QPixmap::fromImage(icon.read()));

  QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
  window.setWindowTitle(QStringLiteral("Тарвенод"));
  window.setFixedSize(261, 86);
  (new QLabel(QStringLiteral("Нуб"), &window))->setGeometry(8, 16, 19, 13);
  (new QLabel(QStringLiteral("Хакер"), &window))->setGeometry(216, 16, 31, 13);
  auto* bar = new QProgressBar(&window);
  bar->setGeometry(32, 16, 177, 17);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  (new QPushButton(QStringLiteral("Качнуться"), &window))->setGeometry(80, 48, 75, 25);
  // Centred on the screen, as the game's first window is.
  window.move(window.screen()->geometry().center() - window.rect().center());
  window.show();
  return QApplication::exec();
}
