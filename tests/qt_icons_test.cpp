// The icon as `cmake --install` puts it into the desktop's icon theme: at every size the
// desktop asks for and as a drawing, each the size its folder names, the monogram in its one
// colour on a transparent background. ZULMARA_ICON_THEME names the installed theme folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Checks the installed icon files in three independent tests that share only the theme folder and
// the expected colour. The first compares the folder and file names with a fixed list, the second
// decodes each PNG and sorts its pixels by alpha, and the third streams through the SVG's elements
// and attributes. They only read the theme, so it must be installed before they run.
const QRgb Colour = qRgb(191, 255, 0);

QString Theme() {
  const char* theme = std::getenv("ZULMARA_ICON_THEME");
  // An unset variable and an empty one both give an empty string, which the first test turns into
  // a failure.
  return theme != nullptr ? QString::fromLocal8Bit(theme) : QString();
}

TEST(InstalledIcon, ComesAtEverySizeAndAsADrawingAndNothingElse) {
  ASSERT_FALSE(Theme().isEmpty()) << "ZULMARA_ICON_THEME is not set";
  const QStringList folders = QDir(Theme()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Compared as sets, so the listing's order doesn't matter, but a missing or an extra folder
  // fails.
  EXPECT_EQ(std::set<QString>(folders.begin(), folders.end()),
            (std::set<QString>{"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256",
                               "scalable"}));
  for (const QString& folder : folders) {
    const QStringList files = QDir(Theme() + "/" + folder + "/apps").entryList(QDir::Files);
    EXPECT_EQ(files, QStringList(folder == "scalable" ? "zulmara.svg" : "zulmara.png"))
        << folder.toStdString();
  }
}

TEST(InstalledIcon, EachSizeIsItsFoldersInTheOneColourWithSoftEdgesOnTransparency) {
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString path = QString("%1/%2x%2/apps/zulmara.png").arg(Theme()).arg(size);
    SCOPED_TRACE(path.toStdString());
    const QImage file(path, "PNG");
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.size(), QSize(size, size));
    EXPECT_TRUE(file.hasAlphaChannel());
    const QImage icon = file.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, soft = 0, clear = 0, stray = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb pixel = icon.pixel(x, y);
        // Fully transparent pixels skip the colour check, since their colour is never seen.
        if (qAlpha(pixel) == 0) {
          ++clear;
          continue;
        }
        (qAlpha(pixel) == 255 ? opaque : soft) += 1;
        // The mask drops alpha, so a half-transparent edge pixel must still hold exactly 191, 255,
        // 0.
        stray += (pixel & RGB_MASK) != (Colour & RGB_MASK);
      }
    }
    int edges = 0;  // the top and bottom rows hold only background
    for (int x = 0; x < size; ++x)
      edges += qAlpha(icon.pixel(x, 0)) + qAlpha(icon.pixel(x, size - 1));
    EXPECT_EQ(stray, 0) << "pixels of another colour";
    EXPECT_EQ(edges, 0) << "something drawn on the top or bottom row";
    // The limits grow with the icon: at size 16 they ask for more than 85 clear, 32 opaque and 8
    // soft pixels.
    EXPECT_GT(clear, size * size / 3) << "a transparent background";
    EXPECT_GT(opaque, size * size / 8) << "three bold letters";
    EXPECT_GT(soft, size / 2) << "soft, partly transparent edges";
  }
}

// The drawing paints in the one colour only and has nothing behind the letters.
TEST(InstalledIcon, TheDrawingPaintsTheLettersInTheOneColourAlone) {
  QFile file(Theme() + "/scalable/apps/zulmara.svg");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader svg(&file);
  int painted = 0;
  while (!svg.atEnd()) {
    // Malformed XML also ends this loop, so the error check after it is what tells a broken file
    // from a finished one.
    if (svg.readNext() != QXmlStreamReader::StartElement) continue;
    const QString element = svg.name().toString();
    if (element == "svg") {
      EXPECT_EQ(svg.attributes().value("width"), svg.attributes().value("height")) << "square";
    }
    EXPECT_TRUE(element == "svg" || element == "g" || element == "path")
        << "<" << element.toStdString() << ">: the letters' outlines only";
    for (const QXmlStreamAttribute& attribute : svg.attributes()) {
      const QString name = attribute.name().toString();
      EXPECT_NE(name, "style") << "colours as attributes";
      if (name == "fill" || name == "stroke" || name.endsWith("color")) {
        // The text itself is compared, so the same colour written as #bfff00, or a fill of "none",
        // fails.
        EXPECT_EQ(attribute.value(), QLatin1String("rgb(191,255,0)")) << name.toStdString();
        ++painted;
      }
    }
  }
  EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
  // Without this, a drawing that names no colour at all would pass.
  EXPECT_GT(painted, 0);
}

}  // namespace
