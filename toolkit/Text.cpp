#include "Text.h"

#include <cmath>

namespace toolkit {

int Scaled(int designPixels) {
  const int pitch = CurrentNatives().Measurer().LinePitch();
  return int(std::lround(double(designPixels) * pitch / DesignLinePitch));
}

std::vector<String> WrapLines(const String& text, const TextMeasurer& measure, int width) {
  String normalised;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised += text[i];
    }
  }
  std::vector<String> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = normalised.find('\n', start);
    const String paragraph =
        normalised.substr(start, end == String::npos ? String::npos : end - start);
    String line;
    bool started = false;
    std::size_t from = 0;
    for (;;) {
      const std::size_t space = paragraph.find(' ', from);
      const String word =
          paragraph.substr(from, space == String::npos ? String::npos : space - from);
      const String candidate = started ? line + ' ' + word : word;
      if (!started || measure.Advance(candidate) <= width) {
        line = candidate;
        started = true;
      } else {
        lines.push_back(line);
        line = word;
      }
      if (space == String::npos) break;
      from = space + 1;
    }
    lines.push_back(line);
    if (end == String::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace toolkit
