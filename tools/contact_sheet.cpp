// The twelve images on one sheet, built exactly as the title builds them, so the art can be
// judged at a glance: each image scaled up on a neutral grey, then all of them on the race road
// in the race's colours (attribute 0 dark grey) at 1:1 and scaled up.
//
// Order on the sheet: the tile and the finish banner; HAMMER, opponents 1 to 3, SPEEDSTER,
// CHAMPION; stones, pool, bush, trunk; then the road, 1:1 and scaled.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/png_image.h"
#include "sprites/sprite_bank.h"

namespace gs {
namespace {

constexpr Rgb kNeutral{128, 128, 128};
constexpr int kGap = 16;

class Sheet {
 public:
  Sheet(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.rgb.resize(static_cast<std::size_t>(width * height * 3));
    fill(0, 0, width, height, kNeutral);
  }

  void fill(int x, int y, int w, int h, Rgb c) {
    for (int yy = y; yy < y + h; ++yy) {
      for (int xx = x; xx < x + w; ++xx) set(xx, yy, c);
    }
  }

  // Attributes through the palette, each source pixel a scale x scale block.
  template <typename AttributeAt>
  void blit(int x, int y, int w, int h, int scale, const Palette& palette, AttributeAt at) {
    for (int sy = 0; sy < h; ++sy) {
      for (int sx = 0; sx < w; ++sx) {
        fill(x + sx * scale, y + sy * scale, scale, scale, palette[at(sx, sy) & 15U]);
      }
    }
  }

  void sprite(int x, int y, const Sprite& s, int scale, const Palette& palette) {
    blit(x, y, s.width, s.height, scale, palette, [&](int sx, int sy) { return s.at(sx, sy); });
  }

  void page(int x, int y, const Page& p, int left, int top, int w, int h, int scale,
            const Palette& palette) {
    blit(x, y, w, h, scale, palette, [&](int sx, int sy) {
      return p[static_cast<std::size_t>((top + sy) * kScreenWidth + left + sx)];
    });
  }

  const RgbImage& image() const { return image_; }

 private:
  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    const auto i = static_cast<std::size_t>((y * image_.width + x) * 3);
    image_.rgb[i] = c.r;
    image_.rgb[i + 1] = c.g;
    image_.rgb[i + 2] = c.b;
  }

  RgbImage image_;
};

// Rows of the road scene: the cars on one line, the obstacles below them.
constexpr int kSceneTop = 4;
constexpr int kSceneHeight = 62;
constexpr int kRoadLeft = 70;
constexpr int kRoadWidth = 181;

// The race road as drawRoad leaves it, with every car and obstacle on it.
Display roadScene(const SpriteBank& bank) {
  Display d;
  d.setScreenMode();
  d.setColor(15, 8);
  d.fillBox(0, 0, 320, 200, 2);
  d.fillBox(70, 0, 250, 200, 14);
  d.drawLine(70, 0, 70, 200, 8);
  d.drawLine(250, 0, 250, 200, 8);
  const Sprite* cars[] = {&bank.playerCarImage[1], &bank.opponentImage[1],
                          &bank.opponentImage[2],  &bank.opponentImage[3],
                          &bank.playerCarImage[2], &bank.playerCarImage[3]};
  float x = 84;
  for (const Sprite* car : cars) {
    d.putSprite(x, kSceneTop + 4, *car, PutMode::Opaque);
    x += 28;
  }
  for (int k = 1; k <= 4; ++k) {
    d.putSprite(static_cast<float>(kRoadLeft + 3 + (k - 1) * 44), kSceneTop + 38,
                bank.obstacleImage[static_cast<std::size_t>(k)], PutMode::Opaque);
  }
  return d;
}

}  // namespace
}  // namespace gs

int main(int argc, char** argv) {
  using namespace gs;
  CLI::App app{"Writes a contact sheet of the sprite bank as a PNG."};
  std::string out;
  int scale = 4;
  int background = 0;
  app.add_option("out", out, "PNG file to write")->required();
  app.add_option("--scale", scale, "size of one image pixel on the sheet")
      ->check(CLI::Range(1, 12));
  app.add_option("--background", background,
                 "colour attribute 0 shows on the neutral panels (0 as built, 8 as in the race)")
      ->check(CLI::Range(0, 15));
  CLI11_PARSE(app, argc, argv);

  SimHost host;
  Services dos(host);
  dos.setScreenMode();
  SpriteBank bank;
  buildSpriteBank(dos, bank);

  Palette neutral = egaColors();
  neutral[0] = egaColors()[static_cast<std::size_t>(background)];
  const Display scene = roadScene(bank);
  const Palette race = scene.shownPalette();

  const int carW = 14 * scale;
  const int carH = 26 * scale;
  const int obstacleW = 40 * scale;
  const int obstacleH = 19 * scale;
  const int bannerRow = kGap;
  const int carRow = bannerRow + bank.finishBanner.height * scale + kGap;
  const int obstacleRow = carRow + carH + kGap;
  const int roadRow = obstacleRow + obstacleH + kGap;
  const int bigRoadRow = roadRow + kSceneHeight + kGap;
  const int width = std::max({kGap + 8 * scale + kGap + bank.finishBanner.width * scale + kGap,
                              kGap + 4 * (obstacleW + kGap), kGap + kScreenWidth + kGap,
                              kGap + kRoadWidth * scale + kGap});
  const int height = bigRoadRow + kSceneHeight * scale + kGap;

  Sheet sheet(width, height);
  sheet.sprite(kGap, bannerRow, bank.tileImage, scale, neutral);
  sheet.sprite(kGap + 8 * scale + kGap, bannerRow, bank.finishBanner, scale, neutral);
  const Sprite* cars[] = {&bank.playerCarImage[1], &bank.opponentImage[1],
                          &bank.opponentImage[2],  &bank.opponentImage[3],
                          &bank.playerCarImage[2], &bank.playerCarImage[3]};
  int x = kGap;
  for (const Sprite* car : cars) {
    sheet.sprite(x, carRow, *car, scale, neutral);
    x += carW + kGap;
  }
  for (int k = 1; k <= 4; ++k) {
    sheet.sprite(kGap + (k - 1) * (obstacleW + kGap), obstacleRow,
                 bank.obstacleImage[static_cast<std::size_t>(k)], scale, neutral);
  }
  sheet.page(kGap, roadRow, scene.drawingPage(), 0, kSceneTop, kScreenWidth, kSceneHeight, 1, race);
  sheet.page(kGap, bigRoadRow, scene.drawingPage(), kRoadLeft, kSceneTop, kRoadWidth, kSceneHeight,
             scale, race);

  if (!writePng(out, sheet.image())) {
    std::fprintf(stderr, "contact-sheet: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
