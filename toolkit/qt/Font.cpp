#include <fontconfig/fontconfig.h>
#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <cmath>
#include <span>

#include "toolkit/Text.h"
#include "toolkit/qt/Widgets.h"

extern const std::span<const unsigned char> WindowFontFile;

namespace toolkit {
namespace {
// Lives from program load to program end, like the application object.
QFont* font = nullptr;
int pitch = DesignLinePitch;
// The program draws every text in its own font, so the system's font configuration, with
// its hundreds of fonts, is left unread: reading it was a fifth of the program's start-up.
// An empty configuration takes its place, once a process, before Qt first looks for a font.
void LeaveOutTheSystemsFonts() {
  static const bool done = [] {
    FcConfig* empty = FcConfigCreate();
    FcConfigSetCurrent(empty);
    FcConfigDestroy(empty);  // the library keeps its own reference
    return true;
  }();
  (void)done;
}
}  // namespace

int LoadWindowFont() {
  LeaveOutTheSystemsFonts();
  const QByteArray data = QByteArray::fromRawData(
      reinterpret_cast<const char*>(WindowFontFile.data()), qsizetype(WindowFontFile.size()));
  const int id = QFontDatabase::addApplicationFontFromData(data);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  delete font;
  font = new QFont(families.value(0, QStringLiteral("Liberation Sans")));
  font->setPixelSize(11);
  // Slight hinting, the desktop's usual: it keeps the glyphs' own widths.
  font->setHintingPreference(QFont::PreferVerticalHinting);
  // The font is 12 px high; the design's lines are 13 px apart, and so are ours. A taller
  // font would spread the lines and scale the windows with it.
  pitch = std::max(DesignLinePitch, QFontMetrics(*font).height());
  QApplication::setFont(*font);
  return id;
}

void UnloadWindowFont(int id) {
  delete font;
  font = nullptr;
  QFontDatabase::removeApplicationFont(id);
}

const QFont& WindowFont() { return *font; }
int LinePitch() { return pitch; }

QColor ToQColor(TColor color, const QWidget* widget) {
  switch (color) {
    case clWindowText:
      return widget->palette().color(QPalette::WindowText);
    case clBtnFace:
      return widget->palette().color(QPalette::Button);
    default:
      return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  }
}

QString ToQString(const String& text) { return QString::fromStdString(text); }
String FromQString(const QString& text) { return text.toStdString(); }

}  // namespace toolkit
