#pragma once
// How the toolkit lays out text, given the window font's measures.
#include <vector>

#include "Core.h"
#include "Native.h"

namespace toolkit {

// The line pitch the window designs are drawn for: 8-point text, 13 pixels a line.
constexpr int DesignLinePitch = 13;

// Design pixels to window pixels: the ratio of the font's line pitch to the design's.
int Scaled(int designPixels);

// Breaks the text into lines no wider than `width` at spaces and line breaks, as the
// system's text drawing does; a word wider than the line stands alone and is cut off.
std::vector<String> WrapLines(const String& text, const TextMeasurer& measure, int width);

}  // namespace toolkit
