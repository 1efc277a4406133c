/*
 * Turns a page of colour numbers into packed RGB bytes and encodes those as a PNG through libpng.
 * Both writers that take a path open the file in their own way, then hand the stream to the one
 * that encodes. A picture counts as written only when encoding, flushing and closing have all
 * succeeded.
 */
#include "programs/gravelsprint-sim/png_image.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gs {

RgbImage pageToImage(const Page& page, const Palette& palette, int scale) {
  RgbImage img;
  img.width = kScreenWidth * scale;
  img.height = kScreenHeight * scale;
  img.rgb.resize(static_cast<std::size_t>(img.width * img.height * 3));
  std::size_t i = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Whole division repeats each page pixel scale times both ways: at scale 2, x 6 and 7 both
      // read column 3. The mask keeps the index within 16 colours.
      const Rgb c =
          palette[page[static_cast<std::size_t>((y / scale) * kScreenWidth + x / scale)] & 15U];
      img.rgb[i++] = c.r;
      img.rgb[i++] = c.g;
      img.rgb[i++] = c.b;
    }
  }
  return img;
}

bool writePng(std::FILE* file, const RgbImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so one exit frees both structs for a failed
  // setup and a failed write.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y * image.width * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file) == 0 && std::ferror(file) == 0;
}

bool writePng(const std::string& path, const RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = writePng(file, image);
  return std::fclose(file) == 0 && written;
}

bool writeNewPng(const std::string& path, const RgbImage& image, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  errno = 0;
  const bool written = writePng(file, image);
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  // A good write leaves fclose's errno to report; a bad one has its own, saved before fclose could
  // change it, or EIO when it set none.
  error = std::strerror(written ? errno : (writeErrno != 0 ? writeErrno : EIO));
  return false;
}

}  // namespace gs
