/*
 * Turns JPEG bytes in memory into RGB rows in two passes over the same data. ReadSize runs Decode
 * without a buffer to learn the size and refuse one out of range; LoadFromBytes then allocates and
 * runs it again for the pixels. Inside Decode, libjpeg errors come back by longjmp as a message
 * and a false result, which the callers throw as EJPEG.
 */
#include "Picture.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <csetjmp>

namespace {

// libjpeg's default error handler calls exit(); ours jumps back to the decoder with the
// message. Warnings (a truncated file is only a warning to libjpeg) count as errors too.
struct ErrorManager {
  // Must stay first: libjpeg holds a pointer to pub, and the cast back to ErrorManager relies on
  // both sharing an address.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) { Fail(cinfo); }

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) Fail(cinfo);
}

struct ScanLimit {
  jpeg_progress_mgr pub;
};

// libjpeg calls this as it works through the data. A small progressive file can hold many scans,
// each costing another pass over the picture, so the 257th ends the decode.
void CheckScans(j_common_ptr cinfo) {
  auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > TJPEGImage::MaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "JPEG has more than %d scans",
                  TJPEGImage::MaxScans);
    std::longjmp(err->jump, 1);
  }
}

// Plain C state only between setjmp and longjmp: nothing here has a destructor to skip.
bool Decode(std::span<const unsigned char> bytes, unsigned char* out, std::size_t outSize,
            int* width, int* height, bool* progressive, char* message) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  ScanLimit limit;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.message[0] = '\0';
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  limit.pub.progress_monitor = CheckScans;
  // Set after jpeg_create_decompress, which clears most of the struct.
  cinfo.progress = &limit.pub;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  *width = static_cast<int>(cinfo.image_width);
  *height = static_cast<int>(cinfo.image_height);
  *progressive = cinfo.progressive_mode;
  // A 100 x 50 picture needs 15000 bytes; with less, or no buffer, only the size and progressive
  // flag are filled in and the result is still true.
  if (out == nullptr || outSize < std::size_t(*width) * std::size_t(*height) * 3) {
    jpeg_destroy_decompress(&cinfo);  // header only: the caller sizes the buffer
    return true;
  }
  cinfo.out_color_space = JCS_RGB;  // greyscale pictures come out as RGB too
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t(*width) * 3;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Reads on to the end marker, so data cut off after the last row still fails.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

void TJPEGImage::ReadSize(std::span<const unsigned char> bytes, int& width, int& height) {
  char message[JMSG_LENGTH_MAX];
  bool progressive = false;
  width = height = 0;
  if (bytes.empty()) throw EJPEG("JPEG error: no picture data");
  if (!Decode(bytes, nullptr, 0, &width, &height, &progressive, message)) {
    throw EJPEG(String("JPEG error: ") + message);
  }
  // Checked before LoadFromBytes allocates, which caps its buffer at 2048 * 2048 * 3 = 12582912
  // bytes.
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
    const String size = std::to_string(width) + " x " + std::to_string(height);
    width = height = 0;
    throw EJPEG("JPEG error: picture of " + size + " pixels is larger than " +
                std::to_string(MaxSide) + " x " + std::to_string(MaxSide));
  }
}

void TJPEGImage::LoadFromBytes(std::span<const unsigned char> bytes) {
  // Emptied first and filled only after both passes succeed, so a throw leaves no old or
  // half-decoded picture.
  width_ = height_ = 0;
  progressive_ = false;
  rgb_.clear();
  char message[JMSG_LENGTH_MAX];
  int width = 0, height = 0;
  bool progressive = false;
  ReadSize(bytes, width, height);
  std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
  if (!Decode(bytes, rgb.data(), rgb.size(), &width, &height, &progressive, message)) {
    throw EJPEG(String("JPEG error: ") + message);
  }
  width_ = width;
  height_ = height;
  progressive_ = progressive;
  rgb_ = std::move(rgb);
}
