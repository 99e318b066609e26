/*
 * Reads and writes PNG pictures through libpng's simplified API, converting between its R,G,B,A
 * byte order and the Image's packed ARGB words. Reading checks the declared width and height
 * against kMaximumPngSide before a pixel buffer is sized from them. ReadablePngHeader makes only
 * that check, on bytes already in memory. Writing to a file and writing to memory share PngRows,
 * which fills both the png_image header and the bytes.
 */
#include "scene/png_io.h"

#include <png.h>

#include <cstring>

#include "scene/file_reading.h"

namespace apescene {

bool ReadablePngHeader(const std::string& file, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    *error = png.message;
    return false;
  }
  // Each side is checked on its own, so a picture that is narrow but too tall still fails.
  const bool fits = png.width <= kMaximumPngSide && png.height <= kMaximumPngSide;
  if (!fits)
    *error = "the picture is " + std::to_string(png.width) + "x" + std::to_string(png.height) +
             ", more than " + std::to_string(kMaximumPngSide) + " a side";
  png_image_free(&png);
  return fits;
}

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  const std::string failure = "cannot read PNG file \"" + path + "\": ";
  std::string file, why;
  if (!ReadLimitedFile(path, kImageFileKind, &file, &why)) {
    *error = failure + why;
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    *error = failure + png.message;
    return false;
  }
  // A small file may declare a vast picture: refused before its pixels are made.
  if (png.width > kMaximumPngSide || png.height > kMaximumPngSide) {
    *error = failure + "the picture is " + std::to_string(png.width) + "x" +
             std::to_string(png.height) + ", more than " + std::to_string(kMaximumPngSide) +
             " a side";
    png_image_free(&png);
    return false;
  }
  // Asking for RGBA makes libpng turn grey, palette and RGB sources into four bytes a pixel, so
  // the loop below can read p[0] to p[3] for every pixel.
  png.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE of an RGBA format is width times height times 4, with rows packed tightly,
  // which is what the stride 0 passed below asks for.
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    *error = failure + png.message;
    png_image_free(&png);
    return false;
  }
  image->Width = static_cast<int>(png.width);
  image->Height = static_cast<int>(png.height);
  image->Argb.resize(static_cast<std::size_t>(png.width) * png.height);
  for (std::size_t i = 0; i < image->Argb.size(); ++i) {
    // Bytes R 0x10, G 0x20, B 0x30, A 0xFF become 0xFF102030.
    const png_byte* p = &bytes[i * 4];
    image->Argb[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                     (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
  }
  return true;
}

namespace {

// The picture as libpng's simplified API takes it, and the format that says how.
std::vector<png_byte> PngRows(const Image& image, bool keep_alpha, png_image* png) {
  std::memset(png, 0, sizeof *png);
  png->version = PNG_IMAGE_VERSION;
  png->width = static_cast<png_uint_32>(image.Width);
  png->height = static_cast<png_uint_32>(image.Height);
  png->format = keep_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Without alpha, three bytes a pixel are written and each word's top byte is dropped.
  const std::size_t channels = keep_alpha ? 4 : 3;
  std::vector<png_byte> bytes(image.Argb.size() * channels);
  for (std::size_t i = 0; i < image.Argb.size(); ++i) {
    const std::uint32_t p = image.Argb[i];
    png_byte* out = &bytes[i * channels];
    out[0] = static_cast<png_byte>(p >> 16);
    out[1] = static_cast<png_byte>(p >> 8);
    out[2] = static_cast<png_byte>(p);
    if (keep_alpha) out[3] = static_cast<png_byte>(p >> 24);
  }
  return bytes;
}

}  // namespace

bool WritePng(const std::string& path, const Image& image, bool keep_alpha, std::string* error) {
  png_image png;
  const std::vector<png_byte> bytes = PngRows(image, keep_alpha, &png);
  // Stride 0 tells libpng the rows are packed at width times channels bytes, which matches
  // PngRows.
  if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr)) {
    *error = "cannot write PNG file \"" + path + "\": " + png.message;
    return false;
  }
  return true;
}

bool EncodePng(const Image& image, bool keep_alpha, std::string* file, std::string* error) {
  png_image png;
  const std::vector<png_byte> bytes = PngRows(image, keep_alpha, &png);
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, bytes.data(), 0, nullptr)) {
    *error = std::string("cannot make a PNG picture: ") + png.message;
    return false;
  }
  file->resize(size);
  if (!png_image_write_to_memory(&png, file->data(), &size, 0, bytes.data(), 0, nullptr)) {
    *error = std::string("cannot make a PNG picture: ") + png.message;
    return false;
  }
  // This keeps only as many bytes as the second call reports written.
  file->resize(size);
  return true;
}

}  // namespace apescene
