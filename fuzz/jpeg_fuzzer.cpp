// Hostile bytes for the picture decoder. Whatever the bytes, a picture comes out within our
// limits, or EJPEG with a clear message and an empty picture; nothing else may happen (a
// crash, another exception, exit(), a hang or memory without bound: libFuzzer reports those).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolkit/Picture.h"

static volatile unsigned sink;  // keeps the reading of every pixel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TJPEGImage picture;
  try {
    picture.LoadFromBytes({data, size});
  } catch (const EJPEG& e) {
    const bool clear =
        std::strncmp(e.what(), "JPEG error: ", 12) == 0 && std::strlen(e.what()) > 12;
    if (!clear || !picture.Empty() || picture.Width() != 0 || picture.Height() != 0) std::abort();
    return 0;
  }
  const std::size_t width = std::size_t(picture.Width()), height = std::size_t(picture.Height());
  if (width < 1 || height < 1 || width > TJPEGImage::MaxSide || height > TJPEGImage::MaxSide ||
      picture.Pixels().size() != width * height * 3) {
    std::abort();
  }
  // Every pixel readable: a buffer short of its length shows up here under AddressSanitizer.
  unsigned sum = 0;
  for (unsigned char byte : picture.Pixels()) sum += byte;
  sink = sum;
  return 0;
}
