// The sharp picture scaled on the CPU: whole multiples are plain blocks, and at any other size
// every page row and column still shows the same size, edges blended over one pixel at most.

#include <gtest/gtest.h>

#include <vector>

#include "hostkit/page_pixels.h"
#include "hostkit/view_layout.h"

namespace gs {
namespace {

// A page of vertical stripes (colour by column) or horizontal ones (by row), as ARGB.
std::vector<std::uint32_t> stripes(bool byColumn) {
  std::vector<std::uint32_t> page(kPageSize);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      page[static_cast<std::size_t>(y * kScreenWidth + x)] =
          ((byColumn ? x : y) % 2 == 0) ? 0xFFFFFFFFU : 0xFF000000U;
  return page;
}

std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& page, int width, int height) {
  const ViewLayout v = layoutView(width, height);
  SharpScaler s;
  s.layout(v.picture.width, v.picture.height, v.scaleX, v.scaleY);
  // A border round the picture must stay as it was.
  const auto pitch = static_cast<std::size_t>(s.width() + 2);
  std::vector<std::uint32_t> out(pitch * static_cast<std::size_t>(s.height()), 0x12345678U);
  s.scale(page.data(), out.data() + 1, pitch);
  for (std::size_t y = 0; y < static_cast<std::size_t>(s.height()); ++y) {
    EXPECT_EQ(out[y * pitch], 0x12345678U);
    EXPECT_EQ(out[y * pitch + pitch - 1], 0x12345678U);
  }
  std::vector<std::uint32_t> picture;
  for (std::size_t y = 0; y < static_cast<std::size_t>(s.height()); ++y)
    picture.insert(picture.end(), out.begin() + static_cast<std::ptrdiff_t>(y * pitch + 1),
                   out.begin() + static_cast<std::ptrdiff_t>(y * pitch + pitch - 1));
  return picture;
}

TEST(SharpScaler, WholeMultiplesArePlainBlocks) {
  std::vector<std::uint32_t> page(kPageSize);
  for (std::size_t i = 0; i < page.size(); ++i)
    page[i] = 0xFF000000U | static_cast<std::uint32_t>(i * 2654435761U >> 8U);
  // 960x600 is three times the page each way, at 4:3 in a 960x720 window it is not; take the
  // window that gives exactly 3 and 3.
  SharpScaler s;
  s.layout(960, 600, 3, 3);
  std::vector<std::uint32_t> out(960 * 600);
  s.scale(page.data(), out.data(), 960);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 960; ++x)
      ASSERT_EQ(out[static_cast<std::size_t>(y * 960 + x)],
                page[static_cast<std::size_t>((y / 3) * kScreenWidth + x / 3)])
          << x << "," << y;
}

// Along one line of output: the run lengths of pure colours, and the blended pixels between.
struct Runs {
  std::vector<int> pure;
  int blended = 0;
  int longestBlend = 0;
};

Runs runsOf(const std::vector<std::uint32_t>& line) {
  Runs r;
  int run = 0;
  int blend = 0;
  std::uint32_t last = 0;
  for (const std::uint32_t p : line) {
    const bool pure = p == 0xFFFFFFFFU || p == 0xFF000000U;
    if (!pure) {
      ++r.blended;
      ++blend;
      r.longestBlend = std::max(r.longestBlend, blend);
      if (run > 0) r.pure.push_back(run);
      run = 0;
      continue;
    }
    blend = 0;
    if (run > 0 && p != last) {
      r.pure.push_back(run);
      run = 0;
    }
    ++run;
    last = p;
  }
  if (run > 0) r.pure.push_back(run);
  return r;
}

// (From twice the page's size on: below that, a page pixel can be all edge.)
TEST(SharpScaler, EveryRowAndColumnShowsTheSameSizeAtAnyWindowSize) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{
           {960, 720}, {1920, 1080}, {1366, 768}, {800, 600}, {700, 525}, {2560, 1440}}) {
    const ViewLayout v = layoutView(w, h);
    const auto columns = scaled(stripes(true), w, h);
    const auto rows = scaled(stripes(false), w, h);
    const auto width = static_cast<std::size_t>(v.picture.width);
    const std::vector<std::uint32_t> line(columns.begin(),
                                          columns.begin() + static_cast<std::ptrdiff_t>(width));
    std::vector<std::uint32_t> column;
    for (std::size_t y = 0; y < static_cast<std::size_t>(v.picture.height); ++y)
      column.push_back(rows[y * width]);
    for (const auto& [runs, size, count] :
         {std::tuple{runsOf(line), v.picture.width, kScreenWidth},
          std::tuple{runsOf(column), v.picture.height, kScreenHeight}}) {
      // Every page pixel is there, none is lost or doubled.
      ASSERT_EQ(runs.pure.size(), static_cast<std::size_t>(count)) << w << "x" << h;
      // Each shows as the same number of whole pixels, give or take the one blended edge.
      const auto [least, most] = std::minmax_element(runs.pure.begin(), runs.pure.end());
      EXPECT_LE(*most - *least, 1) << w << "x" << h;
      EXPECT_LE(runs.longestBlend, 1) << w << "x" << h;
      EXPECT_GE(*least * count, size - count - runs.blended) << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace gs
