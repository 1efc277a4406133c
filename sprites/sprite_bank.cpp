#include "sprites/sprite_bank.h"

#include "platform/services.h"

namespace gs {

namespace {

constexpr int kTileSize = 8;
constexpr int kCarWidth = 14;
constexpr int kCarHeight = 26;
constexpr int kObstacleWidth = 40;
constexpr int kObstacleHeight = 19;

// Row by row from the top, each value on screen pixel (column, row): the image starts at (1,1),
// so the capture (1,1)-(w,h) takes exactly the plotted pixels.
void plotTable(Services& dos, PixelReader& pixels, int width, int height) {
  for (int r = 1; r <= height; ++r) {
    for (int c = 1; c <= width; ++c) {
      dos.plot(static_cast<float>(c), static_cast<float>(r), pixels.nextPixelValue());
    }
  }
}

Sprite captureCar(Services& dos) {
  return dos.captureSprite(1, 1, kCarWidth, kCarHeight);
}

}  // namespace

float PixelReader::nextPixelValue() {
  const auto& lines = pixelDataLines();
  if (atEnd()) return 0.0F;
  const std::string_view text = lines[static_cast<std::size_t>(line_)];
  while (column_ < text.size() && text[column_] == ' ') ++column_;
  float value = 0.0F;
  while (column_ < text.size() && text[column_] != ',') {
    if (text[column_] != ' ') value = value * 10.0F + static_cast<float>(text[column_] - '0');
    ++column_;
  }
  if (column_ < text.size()) {
    ++column_;  // the comma
  } else {
    ++line_;
    column_ = 0;
  }
  ++valuesRead_;
  return value;
}

void buildSpriteBank(Services& dos, SpriteBank& bank, PixelReader& pixels) {
  // The tile is shown on white so the player sees both of its greys.
  dos.clearScreen();
  dos.setColor(8, 15);
  plotTable(dos, pixels, kTileSize, kTileSize);
  dos.copyPage();
  bank.tileImage = dos.captureSprite(1, 1, kTileSize, kTileSize);

  // The banner is cut out of a screen stamped full of tiles; where the cut falls inside the
  // pattern decides the narrower squares at its edges.
  dos.clearScreen();
  for (int i = 1; i <= 39; ++i) {
    for (int j = 1; j <= 24; ++j) {
      dos.putSprite(static_cast<float>(kTileSize * i), static_cast<float>(kTileSize * j),
                    bank.tileImage, PutMode::Opaque);
    }
  }
  dos.copyPage();
  bank.finishBanner = dos.captureSprite(70, 30, 250, 62);
  dos.setColor(8, 0);

  // HAMMER goes straight over the checkerboard: every pixel of its rectangle is plotted, so
  // nothing of the tiles gets into the capture.
  plotTable(dos, pixels, kCarWidth, kCarHeight);
  dos.copyPage();
  bank.playerCarImage[1] = captureCar(dos);

  Sprite* const otherCars[] = {&bank.opponentImage[1], &bank.opponentImage[2],
                               &bank.opponentImage[3], &bank.playerCarImage[2],
                               &bank.playerCarImage[3]};
  for (Sprite* car : otherCars) {
    dos.clearScreen();
    dos.setColor(8, 0);
    plotTable(dos, pixels, kCarWidth, kCarHeight);
    dos.copyPage();
    *car = captureCar(dos);
  }

  for (int k = 1; k <= 4; ++k) {
    dos.clearScreen();
    plotTable(dos, pixels, kObstacleWidth, kObstacleHeight);
    dos.copyPage();
    bank.obstacleImage[static_cast<std::size_t>(k)] =
        dos.captureSprite(1, 1, kObstacleWidth, kObstacleHeight);
  }

  dos.clearScreen();
}

void buildSpriteBank(Services& dos, SpriteBank& bank) {
  PixelReader pixels;
  buildSpriteBank(dos, bank, pixels);
}

}  // namespace gs
