// The pictures F12 takes: our own PNG writer, read back with libpng, holds the page in its 16
// colours at 4:3 and a whole multiple of 320x240; the files are named by the time and never
// written over another.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostkit/picture_png.h"
#include "platform/display.h"
#include "programs/shared/picture_files.h"

namespace gs {
namespace {

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;
};

Decoded decode(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    d.error = image.message;
    return d;
  }
  image.format = PNG_FORMAT_RGB;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) == 0)
    d.error = image.message;
  return d;
}

// A page with every colour, a different one on every row and column band, so a row or a
// column out of place shows.
Page testPage() {
  Page page{};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      page[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<std::uint8_t>((x / 7 + y * 3) % 16);
  return page;
}

TEST(Picture, ThePageInItsColoursAtFourByThree) {
  const Page page = testPage();
  Palette palette = egaColors();
  palette[0] = Rgb{1, 2, 3};  // the background colour as the game set it
  for (const int multiple : {1, 2, 3, 5}) {
    SCOPED_TRACE(multiple);
    const std::vector<std::uint8_t> png = picturePng(page, palette, multiple);
    const Decoded d = decode(png);
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.width, 320 * multiple);
    ASSERT_EQ(d.height, 240 * multiple);
    // Each page row shows 6/5 times as tall as a column is wide: row counts differ by at most one,
    // and come to the picture's height.
    std::vector<int> rowsOf(kScreenHeight, 0);
    for (int y = 0; y < d.height; ++y) {
      const int source = (2 * y + 1) * kScreenHeight / (2 * d.height);
      ++rowsOf[static_cast<std::size_t>(source)];
      for (int x = 0; x < d.width; ++x) {
        const Rgb& want =
            palette[page[static_cast<std::size_t>(source * kScreenWidth + x / multiple)]];
        const std::uint8_t* got = &d.rgb[static_cast<std::size_t>((y * d.width + x) * 3)];
        ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b)
            << "at " << x << "," << y;
      }
    }
    const auto [least, most] = std::minmax_element(rowsOf.begin(), rowsOf.end());
    EXPECT_GE(*least, (6 * multiple) / 5);
    EXPECT_LE(*most - *least, 1);
    if (multiple == 5) {
      EXPECT_EQ(*least, *most);
    }
    // Sixteen colours, four bits a pixel, in the file's own header.
    EXPECT_EQ(png[24], 4);
    EXPECT_EQ(png[25], 3);
  }
}

TEST(Picture, ChecksumsAndMultiples) {
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(adler32(reinterpret_cast<const std::uint8_t*>(wiki.data()), wiki.size()), 0x11E60398U);
  EXPECT_EQ(adler32(nullptr, 0), 1U);
  // A long run of 0xFF, where the sums wrap most often.
  const std::vector<std::uint8_t> ones(100000, 0xFF);
  EXPECT_EQ(adler32(ones.data(), ones.size()), 0x149A302CU);
  const std::vector<std::pair<int, int>> multiples = {{0, 1},   {239, 1}, {240, 1},  {479, 1},
                                                      {480, 2}, {720, 3}, {1080, 4}, {1440, 6}};
  for (const auto& [height, multiple] : multiples) EXPECT_EQ(pictureMultiple(height), multiple);
}

TEST(Picture, FilesNamedByTheTimeAndNeverWrittenOver) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gs-pictures-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 26;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(pictureFileName(t), "gravelsprint-20261226-090507.png");
  const std::vector<std::uint8_t> first{1, 2, 3};
  const std::vector<std::uint8_t> second{4, 5};
  std::string error;
  const auto a = savePictureFile(dir.string(), t, first, error);
  const auto b = savePictureFile(dir.string(), t, second, error);
  ASSERT_TRUE(a && b) << error;
  EXPECT_EQ(std::filesystem::path(*a).filename(), "gravelsprint-20261226-090507.png");
  EXPECT_EQ(std::filesystem::path(*b).filename(), "gravelsprint-20261226-090507-2.png");
  EXPECT_EQ(std::filesystem::file_size(*a), 3U);
  EXPECT_EQ(std::filesystem::file_size(*b), 2U);
  EXPECT_FALSE(savePictureFile((dir / "none").string(), t, first, error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
  EXPECT_EQ(picturesFolder(dir.string()), dir.string());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gs
