// The game's first window written by hand in Qt alone, as small as it would be without the
// toolkit: the window of the same size, caption and flags, the two labels, the empty skill
// bar and "Качнуться" where the prologue's design puts them, in the window font the game
// carries (Liberation Sans at 11 px), with the game's icon. The yardstick for what the
// toolkit costs the game's start-up and memory. On Wayland, where the game's window draws its
// own tool window frame, the twin's draws it too.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QWidget>

// A 3 px border and a 19 px title bar with the caption and a close box, as the game draws them.
class Framed : public QWidget {
 public:
  Framed() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& p = palette();
    painter.fillRect(rect(), p.color(QPalette::Button));
    painter.setPen(p.color(QPalette::Light));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
    painter.setPen(p.color(QPalette::Shadow));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    const QRect title(3, 3, width() - 6, 19);
    QLinearGradient shade(title.topLeft(), title.topRight());
    shade.setColorAt(0, isActiveWindow() ? QColor(0x0a, 0x24, 0x6a) : QColor(0x80, 0x80, 0x80));
    shade.setColorAt(1, isActiveWindow() ? QColor(0x3a, 0x6e, 0xa5) : QColor(0xb5, 0xb5, 0xb5));
    painter.fillRect(title, shade);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    painter.drawText(title.adjusted(3, 0, -21, 0), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
    const QRect box(title.right() - 17, title.top() + 2, 16, 14);
    painter.fillRect(box, p.color(QPalette::Button));
    painter.setPen(p.color(QPalette::ButtonText));
    painter.drawLine(box.center() + QPoint(-3, -3), box.center() + QPoint(3, 3));
    painter.drawLine(box.center() + QPoint(-3, 3), box.center() + QPoint(3, -3));
  }
};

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

  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  Framed framed;
  QWidget plain(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint);
  QWidget& window = wayland ? framed : plain;
  const QPoint client = wayland ? QPoint(3, 22) : QPoint();
  const auto place = [&](QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(QRect(client + QPoint(left, top), QSize(width, height)));
  };
  window.setWindowTitle(QStringLiteral("Тарвенод"));
  window.setFixedSize(QSize(261, 86) + QSize(client.x() * 2, client.y() + client.x()));
  place(new QLabel(QStringLiteral("Нуб"), &window), 8, 16, 19, 13);
  place(new QLabel(QStringLiteral("Хакер"), &window), 216, 16, 31, 13);
  auto* bar = new QProgressBar(&window);
  place(bar, 32, 16, 177, 17);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  place(new QPushButton(QStringLiteral("Качнуться"), &window), 80, 48, 75, 25);
  // Centred on the screen, as the game's first window is.
  window.move(window.screen()->geometry().center() - window.rect().center());
  window.show();
  return QApplication::exec();
}
