// The game on a dense screen. Each run of these tests has its own density, set as a desktop
// sets it (QT_SCALE_FACTOR 1, 1.5, 2 or 3): every picture on screen is drawn from the file
// made for that density, and the controls keep the sizes the windows' designs give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "assets/Assets.h"
#include "shell/Zulmara.h"
#include "tests/game_steps.h"

using driver::Image;
using driver::Program;

namespace {

// Screen pixels to a window pixel, as the desktop sets it.
double Density() {
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  return factor != nullptr ? std::atof(factor) : 1.0;
}

Image Decoded(std::span<const unsigned char> file) {
  TJPEGImage picture;
  picture.LoadFromBytes(file);
  Image image(picture.Width(), picture.Height());
  const auto pixels = picture.Pixels();
  for (std::size_t i = 0; i < image.argb.size(); ++i) {
    image.argb[i] = 0xff000000u | std::uint32_t(pixels[3 * i]) << 16 |
                    std::uint32_t(pixels[3 * i + 1]) << 8 | std::uint32_t(pixels[3 * i + 2]);
  }
  return image;
}

struct Difference {
  int worst = 0;      // the largest difference of one colour of one pixel
  double mean = 0.0;  // over every colour of every pixel
};

// The screen's pixels from `at` on against the expected picture, over `size` pixels.
Difference Compare(const Image& screen, driver::Point at, const Image& expected,
                   driver::Size size) {
  Difference d;
  long long sum = 0;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const Image::Rgb a = screen.At(at.x + x, at.y + y), b = expected.At(x, y);
      for (const int delta : {a.red - b.red, a.green - b.green, a.blue - b.blue}) {
        d.worst = std::max(d.worst, std::abs(delta));
        sum += std::abs(delta);
      }
    }
  }
  d.mean = double(sum) / (3.0 * size.width * size.height);
  return d;
}

// Each picture where the game shows it.
const struct Picture {
  const char* name;
  const TPictureBytes& bytes;
  std::function<void(Program&)> bringIntoView;
  TForm* (*form)();
  TImage* (*image)();
} pictures[] = {
    {"devil", DevilPicture,
     [](Program& game) {
       game.Click(Form1->Button1);  // the window grows over the devil
       game.Advance(13 * 300 + 32 * 50);
     },
     []() -> TForm* { return Form1; }, [] { return Form1->Image1; }},
    {"portrait", PortraitPicture, steps::ArriveInTheHub, []() -> TForm* { return Form2; },
     [] { return Form2->Image1; }},
    {"emblem", CreditsPicture, [](Program& game) { game.On([] { Form4->Show(); }); },
     []() -> TForm* { return Form4; }, [] { return Form4->Image1; }},
};

// The file each density draws from: pixel for pixel at whole ratios, the twice-size file
// scaled down smoothly at one and a half.
const struct Case {
  double density;
  std::size_t file;  // 0: the design's size, 1: twice it, 2: three times
  bool exact;
} cases[] = {{1, 0, true}, {1.5, 1, false}, {2, 1, true}, {3, 2, true}};

TEST(Density, PicturesAreDrawnFromTheFileForTheScreensDensity) {
  const double density = Density();
  const Case* c = std::find_if(std::begin(cases), std::end(cases),
                               [&](const Case& c) { return c.density == density; });
  ASSERT_NE(c, std::end(cases)) << "no case for the density " << density;

  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    Program game(RunGame);
    p.bringIntoView(game);
    EXPECT_EQ(game.Density(p.form()), density);
    const Image design = Decoded(p.bytes), file = Decoded(p.bytes.Sizes()[c->file]);
    // The control keeps the design's size; the picture in use is the file for the density.
    EXPECT_EQ(game.Read(p.image()->Width), design.width);
    EXPECT_EQ(game.Read(p.image()->Height), design.height);
    EXPECT_EQ(game.On([&] { return p.image()->Picture().Width(); }), file.width);

    // What the screen shows of the window: the pixels the window system holds for it.
    const Image screen = game.Screen(p.form());
    const driver::Rect where = game.Bounds(p.image());
    const driver::Point at{int(std::lround(where.left * density)),
                           int(std::lround(where.top * density))};
    // The screen pixels the picture wholly covers.
    const driver::Size covered{int(design.width * density), int(design.height * density)};
    ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x + covered.width <= screen.width &&
                at.y + covered.height <= screen.height);
    if (c->exact) {
      EXPECT_EQ((driver::Size{file.width, file.height}), covered);
      EXPECT_EQ(Compare(screen, at, file, covered).worst, 0) << "the file's own pixels";
      continue;
    }
    // Where the density is no whole multiple: close to the larger file scaled down smoothly,
    // and far from the design's file enlarged, smoothly or by repeating pixels.
    const driver::Size drawn{int(std::ceil(design.width * density)),
                             int(std::ceil(design.height * density))};
    const auto scaled = [&](const Image& from, driver::Scaling mode) {
      return driver::Scaled(from, drawn.width, drawn.height, mode);
    };
    const Difference fromFile = Compare(screen, at, scaled(file, driver::Scaling::Smooth), covered);
    EXPECT_LE(fromFile.mean, 1.0);
    for (const auto mode : {driver::Scaling::Smooth, driver::Scaling::Fast}) {
      const Difference enlarged = Compare(screen, at, scaled(design, mode), covered);
      EXPECT_GT(enlarged.mean, 4 * std::max(fromFile.mean, 0.5))
          << "enlarged " << (mode == driver::Scaling::Smooth ? "smoothly" : "by repeating pixels");
    }
  }
}

// A window manager takes sizes in steps of one window pixel, in whole screen pixels: two at
// 150 %, where it cuts an odd number of screen pixels by one. The window's size stays the
// one the rules set, and they go on growing it 5 pixels a step.
TEST(Density, AWindowCutShortByTheWindowManagerKeepsTheSizeTheRulesSet) {
  Program game(RunGame);
  const int outer = game.Read(Form1->Height);
  game.ResizeByWindowManager(Form1, 0, -1);
  EXPECT_EQ(game.Read(Form1->ClientHeight), 86);
  EXPECT_EQ(game.Read(Form1->Height), outer);
  game.Click(Form1->Button1);  // the bar's sweep, then the growth to at least 265
  game.Advance(13 * 300 + 32 * 50);
  EXPECT_EQ(game.Read(Form1->Height), outer + 155);
}

}  // namespace
