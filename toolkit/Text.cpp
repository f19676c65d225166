/*
 * Scales design pixels to the window font and breaks text into lines by measured width.
 */
#include "Text.h"

#include <cmath>

namespace toolkit {

// Rounds to nearest: at a pitch of 16, 10 design pixels give 12.3, so 12.
int Scaled(int designPixels) {
  const int pitch = CurrentNatives().Measurer().LinePitch();
  return int(std::lround(double(designPixels) * pitch / DesignLinePitch));
}

std::vector<String> WrapLines(const String& text, const TextMeasurer& measure, int width) {
  std::vector<String> lines;
  String line;
  bool started = false;  // the line has a word, perhaps an empty one
  const auto wrap = [&] {
    lines.push_back(line);
    line.clear();
    started = false;
  };
  std::size_t word = 0;
  // The step past the end counts as a line break and flushes the last line; empty text gives one
  // empty line.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c != ' ' && c != '\n' && c != '\r') continue;
    // Empty between adjacent spaces, which keeps those spaces within a line.
    const String next = text.substr(word, i - word);
    if (!started || measure.Advance(line + ' ' + next) <= width) {
      line = started ? line + ' ' + next : next;
      started = true;
    } else {
      wrap();
      line = next;
      started = true;
    }
    if (c != ' ') {  // a line break: CR LF, CR or LF
      wrap();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i == text.size()) break;
    }
    word = i + 1;
  }
  return lines;
}

}  // namespace toolkit
