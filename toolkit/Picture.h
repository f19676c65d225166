#pragma once
// JPEG pictures, baseline and progressive, decoded with libjpeg into 8-bit RGB.
#include <span>
#include <vector>

#include "Core.h"

class EJPEG : public Exception {
 public:
  using Exception::Exception;
};

class TJPEGImage {
 public:
  // Larger pictures are refused, so hostile bytes cannot make us allocate without bound.
  static constexpr int MaxSide = 2048;
  static constexpr int MaxScans = 256;

  // Decodes the bytes. A corrupt, truncated or oversized picture raises EJPEG with libjpeg's
  // own words and leaves the picture empty.
  void LoadFromBytes(std::span<const unsigned char> bytes);
  // Reads only the picture's size from its header, without decoding it. A picture that is
  // no JPEG, or too large, raises EJPEG.
  static void ReadSize(std::span<const unsigned char> bytes, int& width, int& height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return rgb_.empty(); }
  bool ProgressiveEncoding() const { return progressive_; }
  // Rows of Width() * 3 bytes, top to bottom.
  std::span<const unsigned char> Pixels() const { return rgb_; }

 private:
  int width_ = 0;
  int height_ = 0;
  bool progressive_ = false;
  std::vector<unsigned char> rgb_;
};
