// The Windows toolkit's text, drawn as the rules measured it: at every density the ink of a
// label's line stays within the width the rules gave the label for it (its advance at the
// design's size, scaled to the screen), so the label's edge cuts nothing off. Drawn as the
// system lays it out, a line hinted at 96 dpi ran up to 5 pixels wider, and at 120 dpi 10. The
// texts are the game's that fill their labels to the edge, or wrap there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/win32/Api.h"

namespace {

using toolkit::win32::Canvas;
using toolkit::win32::WindowFont;

struct Ink {
  int left = -1, right = -1;  // the columns with ink, or -1
};

// Draws the text on white at x (design pixels) and finds its ink's columns, in screen pixels.
Ink Draw(const std::string& text, int x, int dpi, bool underline) {
  constexpr int Width = 1200, Height = 80;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Width;
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, Width, Height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Canvas canvas(dc, dpi);
  canvas.Text({0, 0, Width * 96 / dpi, Height * 96 / dpi}, x, 12, text, RGB(0, 0, 0), underline);
  GdiFlush();
  Ink ink;
  const auto* pixels = static_cast<const unsigned*>(bits);
  for (int column = 0; column < Width; ++column) {
    for (int row = 0; row < Height; ++row) {
      if ((pixels[row * Width + column] & 0xFFFFFF) != 0xFFFFFF) {
        if (ink.left < 0) ink.left = column;
        ink.right = column;
        break;
      }
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return ink;
}

int Px(int design, int dpi) { return MulDiv(design, dpi, 96); }

TEST(Text, InkStaysWithinTheMeasuredWidthAtEveryDensity) {
  struct Line {
    const char* text;
    int x;  // the label's left edge in its window's design
    bool underline;
  };
  const Line lines[] = {
      {"Автор игры:", 168, false},                         // the credits, sized to its text
      {"Ты тут новенький? Добро пожаловать", 112, false},  // the hub's greeting, wrapped
      {"http://melvigor.example", 184, true},              // the credits' link
      {"Нисколько. Он зря", 16, true},                     // an answer, wrapped
      {"Спасибо Интернету за", 168, false},                // the credits' thanks, wrapped
      {"Здоровье:", 16, false},
  };
  for (const int dpi : {96, 120, 144, 192}) {
    for (const Line& line : lines) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi: " + line.text);
      const int advance = WindowFont::Advance(line.text);
      const Ink ink = Draw(line.text, line.x, dpi, line.underline);
      ASSERT_GE(ink.left, 0) << "nothing drawn";
      EXPECT_GE(ink.left, Px(line.x, dpi));
      // The last letter's smoothed edge may touch the pixel after its advance, no more.
      EXPECT_LE(ink.right, Px(line.x + advance, dpi)) << "advance " << advance;
    }
  }
}

}  // namespace
