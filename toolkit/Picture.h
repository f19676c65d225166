#pragma once
// Pictures the program carries, and JPEG pictures, baseline and progressive, decoded with
// libjpeg into 8-bit RGB.
#include <concepts>
#include <span>
#include <vector>

#include "Core.h"

// The encoded bytes of a picture (a JPEG or PNG file) at the size a window's design gives
// it, and where the program carries them, of the same drawing rendered at other sizes for
// screens of other densities. Read as bytes, it is the design-size file.
class TPictureBytes : public std::span<const unsigned char> {
 public:
  using Bytes = std::span<const unsigned char>;
  constexpr TPictureBytes() = default;
  // A picture at one size.
  template <class B>
  requires std::convertible_to<const B&, Bytes>
  constexpr TPictureBytes(const B& bytes) : Bytes(bytes) {}
  // A picture at several sizes, the design's first.
  constexpr explicit TPictureBytes(std::span<const Bytes> sizes)
      : Bytes(sizes.empty() ? Bytes() : sizes.front()), sizes_(sizes) {}

  // Every size, the design's first.
  std::span<const Bytes> Sizes() const {
    return sizes_.empty() ? std::span<const Bytes>(static_cast<const Bytes*>(this), 1) : sizes_;
  }

 private:
  std::span<const Bytes> sizes_;
};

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
