// The GIF of a session: each picture held as long as it was shown, delays that add up to the
// session's clock, the screen's 16 colours and its 4:3 shape.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "programs/gravelsprint-sim/gif_clip.h"

namespace gs {
namespace {

struct Frame {
  int delayCs = 0;
  std::vector<std::uint8_t> canvas;  // the whole picture after this frame, colour numbers
};

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<Frame> frames;
  std::vector<Rgb> colors;
};

// Reads the file back with the library's decoder and lays every frame onto the canvas.
Decoded decode(const std::string& path) {
  Decoded d;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "cannot decode " << path;
    return d;
  }
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    d.colors.push_back(Rgb{c.Red, c.Green, c.Blue});
  }
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(d.width * d.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const SavedImage& img = gif->SavedImages[i];
    const GifImageDesc& r = img.ImageDesc;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) {
        const std::uint8_t v = img.RasterBits[y * r.Width + x];
        if (v != gcb.TransparentColor)
          canvas[static_cast<std::size_t>((r.Top + y) * d.width + r.Left + x)] = v;
      }
    d.frames.push_back(Frame{gcb.DelayTime, canvas});
  }
  DGifCloseFile(gif, &code);
  return d;
}

Page filled(std::uint8_t attr) {
  Page p;
  p.fill(attr);
  return p;
}

class GifClipTest : public ::testing::Test {
 protected:
  std::string path_ =
      (std::filesystem::temp_directory_path() /
       ("gif_clip_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".gif"))
          .string();
  void TearDown() override { std::filesystem::remove(path_); }

  // Four pictures and a fifth too soon after the fourth to be kept, then the end at 3 s.
  Decoded clipOf(GifClipOptions options) {
    GifClip clip;
    std::string error;
    EXPECT_TRUE(clip.open(path_, options, error)) << error;
    const Palette& ega = egaColors();
    clip.picture(filled(1), ega, 0.5);
    Page half = filled(2);
    for (int i = 0; i < kPageSize / 2; ++i) half[static_cast<std::size_t>(i)] = 4;
    clip.picture(half, ega, 1.0);
    clip.picture(filled(3), ega, 1.005);  // shown for half a hundredth: gives way
    clip.picture(filled(3), ega, 1.5);    // the same picture again: nothing new
    // Attribute 0 in a palette whose background is yellow shows yellow.
    Palette yellow = ega;
    yellow[0] = ega[14];
    Page rows{};
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        rows[static_cast<std::size_t>(y * kScreenWidth + x)] =
            static_cast<std::uint8_t>(y % 2 == 0 ? 0 : 9);
    clip.picture(rows, yellow, 2.337);
    EXPECT_TRUE(clip.finish(3.0, error)) << error;
    return decode(path_);
  }
};

int total(const Decoded& d) {
  int sum = 0;
  for (const Frame& f : d.frames) sum += f.delayCs;
  return sum;
}

TEST_F(GifClipTest, EachPictureIsHeldAsLongAsItWasShown) {
  const Decoded d = clipOf({});
  ASSERT_EQ(d.width, 320);
  ASSERT_EQ(d.height, 240);
  ASSERT_EQ(d.colors.size(), 16U);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(d.colors[i], egaColors()[i]) << i;
  ASSERT_EQ(d.frames.size(), 4U);
  // Black until the first picture, then each until the next, the last until the end.
  EXPECT_EQ(d.frames[0].delayCs, 50);
  EXPECT_EQ(d.frames[1].delayCs, 50);
  EXPECT_EQ(d.frames[2].delayCs, 134);
  EXPECT_EQ(d.frames[3].delayCs, 66);
  EXPECT_EQ(total(d), 300);
  EXPECT_EQ(d.frames[0].canvas, std::vector<std::uint8_t>(320 * 240, 0));
  EXPECT_EQ(d.frames[1].canvas, std::vector<std::uint8_t>(320 * 240, 1));
  EXPECT_EQ(d.frames[2].canvas, std::vector<std::uint8_t>(320 * 240, 3));
  // 200 rows shown as 240: every source row at least once, every fifth twice, in order.
  const std::vector<std::uint8_t>& last = d.frames[3].canvas;
  int doubled = 0;
  for (int y = 0; y < 240; ++y) {
    const int source = y * 200 / 240;
    EXPECT_EQ(last[static_cast<std::size_t>(y * 320 + 17)], source % 2 == 0 ? 14 : 9) << y;
    if (y > 0 && (y - 1) * 200 / 240 == source) ++doubled;
  }
  EXPECT_EQ(doubled, 40);
}

TEST_F(GifClipTest, AWholeMultipleAndAStretchOfTheSession) {
  const Decoded d = clipOf({2, 0.9, 2.5});
  ASSERT_EQ(d.width, 640);
  ASSERT_EQ(d.height, 480);
  ASSERT_EQ(d.frames.size(), 3U);
  // From 0.9 s the first picture, shown since 0.5 s; the clip ends at 2.5 s.
  EXPECT_EQ(d.frames[0].delayCs, 10);
  EXPECT_EQ(d.frames[0].canvas, std::vector<std::uint8_t>(640 * 480, 1));
  EXPECT_EQ(d.frames[1].delayCs, 134);
  EXPECT_EQ(d.frames[2].delayCs, 16);
  // Each source row as 2.4 rows: source row 2 covers rows 5 to 7 of the clip.
  const std::vector<std::uint8_t>& last = d.frames[2].canvas;
  EXPECT_EQ(last[4 * 640], 9);
  EXPECT_EQ(last[5 * 640], 14);
  EXPECT_EQ(last[7 * 640 + 639], 14);
  EXPECT_EQ(last[8 * 640], 9);
}

TEST_F(GifClipTest, DelaysFollowTheClockOverManyShortPictures) {
  // A race's pace: a picture every 1/36 s for 20 s, each delay 2 or 3 hundredths, and their
  // sum the 20 s to the hundredth.
  GifClip clip;
  std::string error;
  ASSERT_TRUE(clip.open(path_, {}, error)) << error;
  for (int i = 0; i < 36 * 20; ++i)
    clip.picture(filled(static_cast<std::uint8_t>(1 + i % 15)), egaColors(), i / 36.0);
  ASSERT_TRUE(clip.finish(20.0, error)) << error;
  const Decoded d = decode(path_);
  EXPECT_EQ(total(d), 2000);
  for (const Frame& f : d.frames) EXPECT_GE(f.delayCs, 2);
}

TEST_F(GifClipTest, AHoldLongerThanADelayCanSayGoesOnInFrames) {
  GifClip clip;
  std::string error;
  ASSERT_TRUE(clip.open(path_, {}, error)) << error;
  clip.picture(filled(5), egaColors(), 1.0);
  ASSERT_TRUE(clip.finish(1000.0, error)) << error;
  const Decoded d = decode(path_);
  EXPECT_EQ(total(d), 100000);
  for (const Frame& f : d.frames) EXPECT_LE(f.delayCs, 65535);
  EXPECT_EQ(d.frames.back().canvas, std::vector<std::uint8_t>(320 * 240, 5));
}

TEST(GifClip, AFileThatCannotBeWrittenIsAnError) {
  GifClip clip;
  std::string error;
  EXPECT_FALSE(clip.open("/nonexistent-folder/clip.gif", {}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace gs
