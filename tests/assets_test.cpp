// The pictures and the icon the program carries, and the icon on every window of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "credits/Unit4.h"
#include "hub/Unit2.h"
#include "prologue/Unit1.h"
#include "shell/Zulmara.h"
#include "tasks/Unit3.h"
#include "tests/driver/Driver.h"
#include "toolkit/Picture.h"

using driver::Program;

namespace {

// What a JPEG's frame header says, read straight from the bytes without the decoder under test.
// All fields are 0 when no header was found; at shows this too, since a real header comes after
// the two bytes of the start marker.
struct Frame {
  int marker = 0;  // 0xFFC0 baseline, 0xFFC2 progressive, ...
  int width = 0, height = 0, components = 0;
  std::size_t at = 0;  // where its marker starts
};

// Walks the marker segments from the start of the file to the first frame header.
Frame FirstFrame(std::span<const unsigned char> jpeg) {
  // The start-of-image marker takes two bytes and has no length field, so the walk begins behind
  // it.
  std::size_t at = 2;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const int marker = 0xFF00 | jpeg[at + 1];
    const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    // Of the codes 0xC0 to 0xCF three are not frame headers: 0xC4 defines Huffman tables, 0xC8 is
    // reserved and 0xCC sets up arithmetic coding.
    const bool frame = marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 &&
                       marker != 0xFFC8 && marker != 0xFFCC;
    // Counted from the marker, the height is in bytes 5 and 6, the width in 7 and 8 and the
    // component count in 9, hence the ten bytes required.
    if (frame && at + 10 <= jpeg.size()) {
      return {marker, jpeg[at + 7] << 8 | jpeg[at + 8], jpeg[at + 5] << 8 | jpeg[at + 6],
              jpeg[at + 9], at};
    }
    // The length counts its own two bytes but not the marker's. A length of 16 puts the next
    // marker 18 bytes on.
    at += 2 + length;
  }
  return {};
}

struct Rgb {
  int r, g, b;
};

// Pixels lie row by row, three bytes each, and x and y must be inside the picture. In the devil,
// 125 wide and 133 high, pixel (124, 132) starts at (132 * 125 + 124) * 3 = 49872, the last three
// of its 49875 bytes.
Rgb PixelAt(const TJPEGImage& picture, int x, int y) {
  const unsigned char* p = &picture.Pixels()[(std::size_t(y) * picture.Width() + x) * 3];
  return {p[0], p[1], p[2]};
}

// Share of the picture's pixels that pass the test.
template <class Test>
double Share(const TJPEGImage& picture, Test test) {
  // Each passing pixel adds 1, as the test's bool converts to int. The picture must not be empty,
  // or the division would be 0 by 0.
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) count += test(PixelAt(picture, x, y));
  }
  return double(count) / (picture.Width() * picture.Height());
}

// The expected values are written out here, so a file is checked against fixed numbers. The
// devil's and the portrait's sizes are also those of the TImage controls in Form1 and Form2.
const struct Picture {
  const char* name;
  std::span<const unsigned char> bytes;
  int width, height;
  int marker;
} pictures[] = {{"devil", DevilPicture, 125, 133, 0xFFC0},
                {"portrait", PortraitPicture, 91, 117, 0xFFC0},
                {"credits", CreditsPicture, 150, 145, 0xFFC2}};

// Compares two independent readings, the raw header and the decoder's result, with the same table
// row.
TEST(Pictures, DecodeToTheirSizeInColourBaselineOrProgressive) {
  for (const Picture& p : pictures) {
    const Frame frame = FirstFrame(p.bytes);
    EXPECT_EQ(frame.marker, p.marker) << p.name;
    EXPECT_EQ(frame.width, p.width) << p.name;
    EXPECT_EQ(frame.height, p.height) << p.name;
    EXPECT_EQ(frame.components, 3) << p.name << ": a colour JPEG";

    TJPEGImage picture;
    picture.LoadFromBytes(p.bytes);
    EXPECT_EQ(picture.Width(), p.width) << p.name;
    EXPECT_EQ(picture.Height(), p.height) << p.name;
    EXPECT_EQ(picture.ProgressiveEncoding(), p.marker == 0xFFC2) << p.name;
    EXPECT_EQ(picture.Pixels().size(), std::size_t(p.width) * p.height * 3) << p.name;
  }
}

// Not the blank stand-ins: each picture has the looks the game's windows are drawn around.
TEST(Pictures, ShowWhatTheirWindowsExpect) {
  const auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
  const auto red = [](Rgb c) { return c.r > 170 && c.g < 80 && c.b < 80; };
  const auto yellow = [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 90; };
  // Grey means that the channels lie close together: (200, 190, 180) has a spread of 20 and
  // passes, (200, 170, 180) has 30 and does not.
  const auto grey = [](Rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 24;
  };
  const auto black = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };

  TJPEGImage devil;
  devil.LoadFromBytes(DevilPicture);
  for (const auto& [x, y] : {std::pair{0, 0}, {124, 0}, {0, 132}, {124, 132}}) {
    EXPECT_TRUE(white(PixelAt(devil, x, y))) << "devil: white at " << x << "," << y;
  }
  // Of 16625 pixels, 0.08 means more than 1330 red ones.
  EXPECT_GT(Share(devil, red), 0.08) << "a red devil";
  EXPECT_GT(Share(devil, yellow), 0.02) << "with a yellow trident";

  TJPEGImage portrait;
  portrait.LoadFromBytes(PortraitPicture);
  EXPECT_LT(Share(portrait, grey), 0.9) << "a colour portrait";
  int dark = 0;  // the suit fills the lowest rows
  for (int x = 0; x < 91; ++x) dark += PixelAt(portrait, x, 112).r < 90;
  EXPECT_GT(dark, 60);

  TJPEGImage credits;
  credits.LoadFromBytes(CreditsPicture);
  // Comparing doubles exactly works here: when every pixel passes, a count is divided by itself,
  // which gives exactly 1.
  EXPECT_EQ(Share(credits, grey), 1.0) << "a black-and-white emblem";
  EXPECT_GT(Share(credits, black), 0.4);
  EXPECT_GT(Share(credits, white), 0.2);
}

TEST(Pictures, BrokenCopiesGiveAClearErrorAndAnEmptyPicture) {
  for (const Picture& p : pictures) {
    const std::vector<unsigned char> good(p.bytes.begin(), p.bytes.end());
    const std::size_t middle = good.size() / 2;
    std::vector<unsigned char> stray = good;  // a restart marker in the middle of the scan
    stray[middle] = 0xFF;
    stray[middle + 1] = 0xD3;
    std::vector<unsigned char> noWidth = good;
    const std::size_t sof = FirstFrame(good).at;
    // A position of 0 would mean that no frame was found, and the next line would then overwrite
    // the wrong bytes.
    ASSERT_GT(sof, 0u) << p.name;
    noWidth[sof + 7] = noWidth[sof + 8] = 0;
    const struct {
      const char* what;
      std::vector<unsigned char> bytes;
    } cases[] = {{"cut in half", {good.begin(), good.begin() + long(middle)}},
                 {"cut inside the header", {good.begin(), good.begin() + 100}},
                 {"stray marker in the scan", stray},
                 {"frame of width 0", noWidth}};
    for (const auto& c : cases) {
      TJPEGImage picture;
      // A good picture is loaded first, so the checks for emptiness below prove that the failed
      // load cleared it.
      picture.LoadFromBytes(good);
      try {
        picture.LoadFromBytes(c.bytes);
        ADD_FAILURE() << p.name << ", " << c.what << ": no error";
      } catch (const EJPEG& e) {
        // Searching backwards from position 0 can match only there, so this tests that the message
        // starts with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("JPEG error: ", 0), 0u) << e.what();
        // The prefix is 12 characters long, so some text must follow it.
        EXPECT_GT(std::string(e.what()).size(), 12u) << p.name << ", " << c.what;
      }
      EXPECT_TRUE(picture.Empty()) << p.name << ", " << c.what;
      EXPECT_EQ(picture.Width(), 0) << p.name << ", " << c.what;
      EXPECT_EQ(picture.Height(), 0) << p.name << ", " << c.what;
    }
  }
}

driver::Image IconImage() { return driver::DecodePng(MainIcon); }

TEST(Icon, IsA32By32RgbaPngInTheOneColourWithSoftEdgesOnTransparency) {
  // PNG header: 8-bit samples, colour type 6 (RGB with alpha).
  ASSERT_GT(MainIcon.size(), 26u);
  // The PNG signature, the chunk's length and type, the width and the height take 8 + 4 + 4 + 4 +
  // 4 = 24 bytes, which puts the sample depth at 24 and the colour type at 25.
  EXPECT_EQ(MainIcon[24], 8);
  EXPECT_EQ(MainIcon[25], 6);
  const driver::Image icon = IconImage();
  ASSERT_FALSE(icon.Null());
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_TRUE(icon.alpha);
  for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    EXPECT_EQ(icon.Alpha(x, y), 0) << "corner " << x << "," << y;
  }
  int opaque = 0, soft = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int alpha = icon.Alpha(x, y);
      // The colour of a fully transparent pixel cannot be seen, so it is not checked. Partly
      // transparent ones must have the full colour, with the softness in alpha alone.
      if (alpha == 0) continue;
      (alpha == 255 ? opaque : soft) += 1;
      const driver::Image::Rgb pixel = icon.At(x, y);
      EXPECT_EQ(pixel.red, 191) << x << "," << y;
      EXPECT_EQ(pixel.green, 255) << x << "," << y;
      EXPECT_EQ(pixel.blue, 0) << x << "," << y;
    }
  }
  EXPECT_GT(opaque, 150) << "three bold letters";
  EXPECT_GT(soft, 20) << "soft, partly transparent edges";
}

// Pixels of the icon as it is shown that differ from the icon's own; no icon at all counts
// every pixel. Window systems keep icons premultiplied, so both are compared that way.
int DifferencesFromTheIcon(const driver::Image& shown) {
  const driver::Image expected = IconImage().Premultiplied();
  const driver::Image image = shown.Premultiplied();
  // The pixel loop needs equal sizes; a mismatch gives 1024, the most that the loop could count.
  if (image.width != expected.width || image.height != expected.height) return 32 * 32;
  int differences = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) differences += image.Pixel(x, y) != expected.Pixel(x, y);
  }
  return differences;
}

TEST(Icon, IsOnTheApplicationAndOnEveryWindowOfTheGame) {
  Program game(RunGame);
  // Compares addresses, not contents: the application must refer to the very bytes of MainIcon.
  EXPECT_TRUE(game.On([] { return Application->Icon().data() == MainIcon.data(); }));
  EXPECT_EQ(DifferencesFromTheIcon(game.WindowIcon(nullptr, 32)), 0);
  // The table copies the form pointers, so it has to come after the start of RunGame, which
  // creates the forms.
  const struct {
    const char* name;
    TForm* form;
  } windows[] = {{"Form1", Form1}, {"Form2", Form2}, {"Form3", Form3}, {"Form4", Form4}};
  for (const auto& w : windows) {
    EXPECT_EQ(DifferencesFromTheIcon(game.WindowIcon(w.form, 32)), 0) << w.name;
  }
}

// For dense screens each picture comes drawn anew at two and three times its size, in the
// encoding of its design-size file, and shows the same drawing.
TEST(Pictures, ComeAtTwiceAndThreeTimesTheirSizeInTheSameEncoding) {
  for (const auto& [name, bytes] :
       {std::pair<const char*, const TPictureBytes&>{"devil", DevilPicture},
        {"portrait", PortraitPicture},
        {"credits", CreditsPicture}}) {
    // Guards the indexes 0 to 2 used below. The sizes are ordered by scale, so scale 2 is at index
    // 1.
    ASSERT_EQ(bytes.Sizes().size(), 3u) << name;
    const Frame design = FirstFrame(bytes.Sizes()[0]);
    TJPEGImage small;
    small.LoadFromBytes(bytes.Sizes()[0]);
    for (int scale : {2, 3}) {
      const std::span<const unsigned char> file = bytes.Sizes()[std::size_t(scale - 1)];
      const Frame frame = FirstFrame(file);
      EXPECT_EQ(frame.marker, design.marker) << name << " at " << scale;
      EXPECT_EQ(frame.components, 3) << name << " at " << scale;
      EXPECT_EQ(frame.width, design.width * scale) << name << " at " << scale;
      EXPECT_EQ(frame.height, design.height * scale) << name << " at " << scale;
      TJPEGImage large;
      large.LoadFromBytes(file);
      // Stops here on a wrong width, because PixelAt would then read the wrong places or beyond
      // the end.
      ASSERT_EQ(large.Width(), design.width * scale) << name << " at " << scale;
      // Each pixel of the design's size against the average of the pixels it becomes.
      double difference = 0;
      for (int y = 0; y < small.Height(); ++y) {
        for (int x = 0; x < small.Width(); ++x) {
          int r = 0, g = 0, b = 0;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
              // Pixel (10, 4) at scale 3 becomes the block from 30 to 32 across and 12 to 14 down.
              const Rgb c = PixelAt(large, x * scale + dx, y * scale + dy);
              r += c.r, g += c.g, b += c.b;
            }
          }
          const Rgb c = PixelAt(small, x, y);
          const int n = scale * scale;
          // The average is cut to a whole number: at scale 2 a sum of 803 gives 200, which differs
          // from 201 by 1.
          difference += std::abs(c.r - r / n) + std::abs(c.g - g / n) + std::abs(c.b - b / n);
        }
      }
      // Dividing by pixels times three channels gives the mean difference per channel, which must
      // stay below 5 of 255.
      EXPECT_LT(difference / (3.0 * small.Width() * small.Height()), 5) << name << " at " << scale;
    }
  }
}

TEST(Icon, EveryWindowOffersEverySizeOfIt) {
  Program game(RunGame);
  const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
  for (TForm* form : std::initializer_list<TForm*>{Form1, Form2, Form3, Form4}) {
    // Adds the window's caption to each failure reported inside the loop.
    SCOPED_TRACE(String(form->Caption));
    std::vector<int> offered;
    for (const driver::Size& size : game.WindowIconSizes(form)) {
      EXPECT_EQ(size.width, size.height);
      offered.push_back(size.width);
    }
    // The order in which the sizes are offered does not matter, but a missing, extra or repeated
    // one makes the lists differ.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, sizes);
    // Each size is the icon's own file at that size, not another one scaled.
    for (const std::span<const unsigned char> file : MainIcon.Sizes()) {
      // The file's own width decides which size is asked of the window, and both images are
      // premultiplied so that they compare alike.
      const driver::Image own = driver::DecodePng(file).Premultiplied();
      const driver::Image shown = game.WindowIcon(form, own.width).Premultiplied();
      EXPECT_EQ(shown, own) << own.width << " x " << own.height;
    }
  }
}

}  // namespace
