// Pictures decode through libjpeg, baseline and progressive; broken ones fail clearly.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <functional>
#include <tuple>
#include <vector>

#include "tests/driver/Driver.h"
#include "toolkit/Toolkit.h"

using driver::Program;

namespace {

// Compresses rows that are all alike with libjpeg; `setup` makes its choices of encoding.
std::vector<unsigned char> Compress(int width, int height, bool grey,
                                    const std::vector<unsigned char>& row,
                                    const std::function<void(jpeg_compress_struct&)>& setup) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  setup(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[] = {const_cast<unsigned char*>(row.data())};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return bytes;
}

// A small test card: red left half, blue right half (dark and light in grey).
std::vector<unsigned char> Encode(int width, int height, bool progressive, bool grey = false) {
  std::vector<unsigned char> row(std::size_t(width) * (grey ? 1 : 3));
  for (int x = 0; x < width; ++x) {
    if (grey) {
      row[x] = x < width / 2 ? 40 : 220;
    } else {
      row[x * 3 + 0] = x < width / 2 ? 255 : 0;
      row[x * 3 + 1] = 0;
      row[x * 3 + 2] = x < width / 2 ? 0 : 255;
    }
  }
  return Compress(width, height, grey, row, [&](jpeg_compress_struct& cinfo) {
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
  });
}

// A progressive picture of as many scans as asked: the DC first, then each AC coefficient
// of each colour on its own, then their refinements.
std::vector<unsigned char> EncodeInScans(int scans) {
  std::vector<jpeg_scan_info> script = {{3, {0, 1, 2}, 0, 0, 0, 1}};
  for (int colour = 0; colour < 3; ++colour) {
    for (int k = 1; k <= 63; ++k) script.push_back({1, {colour}, k, k, 0, 1});
  }
  script.push_back({3, {0, 1, 2}, 0, 0, 1, 0});
  for (int colour = 0; colour < 3; ++colour) {
    for (int k = 1; k <= 63; ++k) script.push_back({1, {colour}, k, k, 1, 0});
  }
  script.resize(std::size_t(scans));
  return Compress(16, 16, false, std::vector<unsigned char>(16 * 3, 128),
                  [&](jpeg_compress_struct& cinfo) {
                    cinfo.scan_info = script.data();
                    cinfo.num_scans = scans;
                  });
}

// Each scan is another pass over the whole picture: their number is capped.
TEST(Picture, AProgressivePictureOfMoreThan256ScansIsRefused) {
  TJPEGImage picture;
  picture.LoadFromBytes(EncodeInScans(256));
  EXPECT_EQ(picture.Width(), 16);
  try {
    picture.LoadFromBytes(EncodeInScans(257));
    ADD_FAILURE() << "no error";
  } catch (const EJPEG& e) {
    EXPECT_STREQ(e.what(), "JPEG error: JPEG has more than 256 scans");
  }
  EXPECT_TRUE(picture.Empty());
}

TEST(Picture, DecodesBaselineAndProgressiveToRgb) {
  for (const bool progressive : {false, true}) {
    const std::vector<unsigned char> bytes = Encode(150, 145, progressive);
    TJPEGImage picture;
    picture.LoadFromBytes(bytes);
    EXPECT_EQ(picture.Width(), 150);
    EXPECT_EQ(picture.Height(), 145);
    EXPECT_EQ(picture.ProgressiveEncoding(), progressive);
    ASSERT_EQ(picture.Pixels().size(), 150u * 145u * 3u);
    const unsigned char* left = &picture.Pixels()[(70 * 150 + 10) * 3];
    const unsigned char* right = &picture.Pixels()[(70 * 150 + 140) * 3];
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_LT(right[0], 60);
    EXPECT_GT(right[2], 200);
  }
}

TEST(Picture, GreyPictureComesOutAsRgb) {
  TJPEGImage picture;
  picture.LoadFromBytes(Encode(40, 20, false, true));
  ASSERT_EQ(picture.Pixels().size(), 40u * 20u * 3u);
  const unsigned char* pixel = &picture.Pixels()[(10 * 40 + 35) * 3];
  EXPECT_EQ(pixel[0], pixel[1]);
  EXPECT_EQ(pixel[1], pixel[2]);
}

TEST(Picture, BrokenBytesGiveAClearErrorAndAnEmptyPicture) {
  const std::vector<unsigned char> good = Encode(125, 133, false);
  std::vector<unsigned char> truncated(good.begin(), good.begin() + long(good.size() / 2));
  std::vector<unsigned char> corrupt = good;
  for (std::size_t i = 200; i < 260; ++i) corrupt[i] = 0xFF;
  std::vector<unsigned char> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  std::vector<unsigned char> huge = Encode(8, 8, false);
  huge[163] = 0x40;  // SOF0 height 0x4000: larger than we accept
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {{"empty", {}},
               {"truncated", truncated},
               {"corrupt", corrupt},
               {"not a JPEG", notJpeg},
               {"oversized", huge}};
  for (const auto& c : cases) {
    TJPEGImage picture;
    picture.LoadFromBytes(good);
    try {
      picture.LoadFromBytes(c.bytes);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EJPEG& e) {
      EXPECT_NE(std::string(e.what()).find("JPEG"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(picture.Empty()) << c.what;
    EXPECT_EQ(picture.Width(), 0) << c.what;
  }
}

TEST(Picture, SizeComesFromTheHeaderAlone) {
  int width = 0, height = 0;
  TJPEGImage::ReadSize(Encode(150, 145, true), width, height);
  EXPECT_EQ(width, 150);
  EXPECT_EQ(height, 145);
  std::vector<unsigned char> huge = Encode(8, 8, false);
  huge[163] = 0x40;  // SOF0 height 0x4000
  for (const auto& bytes :
       {std::vector<unsigned char>{}, std::vector<unsigned char>{'G', 'I', 'F'}, huge}) {
    EXPECT_THROW(TJPEGImage::ReadSize(bytes, width, height), EJPEG);
    EXPECT_EQ(width, 0);
  }
}

// A window with a picture, as the game's windows have theirs.
std::vector<unsigned char> CardBytes;
class TPictureForm : public TForm {
 public:
  explicit TPictureForm(TComponent* Owner)
      : TForm(Owner, {.Caption = "Картинка", .ClientWidth = 200, .ClientHeight = 160}) {}
  TImage* Image1 = new TImage(this, {.Left = 8, .Top = 8, .Picture = CardBytes, .AutoSize = true});
};
TPictureForm* Shown;

int RunPictureProgram() {
  TApplication App;
  Application->CreateForm(&Shown);
  Application->Run();
  return 0;
}

// The picture is decoded only when it is first drawn or asked for; the control has its size
// from the picture's header at once. A broken picture leaves it blank: at its designed size
// when the bytes are no JPEG, at the header's size when the picture is cut short.
TEST(Picture, ImageTakesItsSizeAtOnceAndShowsThePictureWhenPainted) {
  CardBytes = Encode(150, 145, true);
  {
    Program p(RunPictureProgram);
    EXPECT_EQ(p.Read(Shown->Image1->Width), 150);
    EXPECT_EQ(p.Read(Shown->Image1->Height), 145);
    const driver::Image shot = p.Look(Shown);
    const auto left = shot.At(8 + 10, 8 + 70), right = shot.At(8 + 140, 8 + 70);
    EXPECT_GT(left.red, 200);
    EXPECT_LT(left.blue, 60);
    EXPECT_LT(right.red, 60);
    EXPECT_GT(right.blue, 200);
    EXPECT_EQ(p.On([] { return Shown->Image1->Picture().Pixels().size(); }), 150u * 145u * 3u);
  }
  const std::vector<unsigned char> good = CardBytes;
  for (const auto& [what, bytes, width] :
       {std::tuple{"cut short", std::vector(good.begin(), good.begin() + long(good.size() / 2)),
                   150},
        std::tuple{"no JPEG", std::vector<unsigned char>{'G', 'I', 'F', '8', '9', 'a'}, 105}}) {
    CardBytes = bytes;
    Program p(RunPictureProgram);
    EXPECT_EQ(p.Read(Shown->Image1->Width), width) << what;
    const driver::Image shot = p.Look(Shown);
    EXPECT_EQ(shot.At(8 + 10, 8 + 70), shot.At(2, 2)) << what << ": drawn";
    EXPECT_TRUE(p.On([] { return Shown->Image1->Picture().Empty(); })) << what;
  }
}

}  // namespace
