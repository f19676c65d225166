#pragma once
// Places and frames in a window's own pixels, as the rules and every platform speak of them.

namespace toolkit {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool Contains(int x, int y) const {
    return x >= left && y >= top && x < left + width && y < top + height;
  }
};
struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace toolkit
