// The Windows build's libjpeg (Debian's libjpeg-turbo built with MinGW-w64) decodes the game's
// pictures, progressive ones too, to the same pixels as the Linux build's libjpeg62-turbo:
// each picture beside the PPM that the host's djpeg made of it.
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <csetjmp>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<unsigned char> Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Failure {
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

struct Decoded {
  bool ok = false;
  bool progressive = false;
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Decoded Decode(const std::vector<unsigned char>& bytes) {
  Decoded out;
  jpeg_decompress_struct cinfo;
  Failure failure;
  cinfo.err = jpeg_std_error(&failure.pub);
  failure.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<Failure*>(c->err)->back, 1);
  };
  if (setjmp(failure.back)) {
    jpeg_destroy_decompress(&cinfo);
    out.ok = false;
    return out;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  out.progressive = jpeg_has_multiple_scans(&cinfo);
  jpeg_start_decompress(&cinfo);
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.rgb.resize(size_t{out.width} * out.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + size_t{cinfo.output_scanline} * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.ok = true;
  return out;
}

// djpeg's binary PPM: "P6\n<width> <height>\n255\n" and the pixels.
std::vector<unsigned char> Pixels(const std::vector<unsigned char>& ppm, unsigned width,
                                  unsigned height) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  if (ppm.size() < header.size() || !std::equal(header.begin(), header.end(), ppm.begin())) {
    return {};
  }
  return {ppm.begin() + static_cast<long>(header.size()), ppm.end()};
}

void ExpectSameAsDjpeg(const std::string& name, bool progressive) {
  const Decoded picture = Decode(Read(std::string(ASSETS_DIR "/") + name + ".jpg"));
  ASSERT_TRUE(picture.ok) << name;
  EXPECT_EQ(picture.progressive, progressive) << name;
  const auto reference =
      Pixels(Read(std::string(REFERENCE_DIR "/") + name + ".ppm"), picture.width, picture.height);
  ASSERT_FALSE(reference.empty()) << name << ": the reference has another size";
  EXPECT_TRUE(picture.rgb == reference) << name;
}

TEST(Jpeg, ProgressivePictureDecodesAsOnLinux) { ExpectSameAsDjpeg("credits@3x", true); }

TEST(Jpeg, BaselinePictureDecodesAsOnLinux) { ExpectSameAsDjpeg("devil@2x", false); }

// libjpeg reports errors by longjmp out of its own frames, as the game's decoder expects.
TEST(Jpeg, NotAJpegFailsThroughTheErrorHandler) {
  const auto png = Read(ASSETS_DIR "/icon-16.png");
  ASSERT_FALSE(png.empty());
  EXPECT_FALSE(Decode(png).ok);
}

}  // namespace
