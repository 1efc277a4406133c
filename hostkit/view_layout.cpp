#include "hostkit/view_layout.h"

#include <algorithm>

#include "platform/host.h"

namespace gs {

namespace {

int ceilDiv(int a, int b) {
  return (a + b - 1) / b;
}
}  // namespace

std::optional<Scaling> parseScaling(std::string_view text) {
  if (text == "sharp") return Scaling::Sharp;
  if (text == "integer") return Scaling::Integer;
  if (text == "smooth") return Scaling::Smooth;
  return std::nullopt;
}

std::optional<Aspect> parseAspect(std::string_view text) {
  if (text == "4:3") return Aspect::FourByThree;
  if (text == "square") return Aspect::Square;
  return std::nullopt;
}

ViewLayout layoutView(int outputWidth, int outputHeight, int maxTextureSize, ViewLook look) {
  const int outW = std::max(outputWidth, 1);
  const int outH = std::max(outputHeight, 1);
  const bool square = look.aspect == Aspect::Square;
  const int aspectWidth = square ? kScreenWidth : 4;
  const int aspectHeight = square ? kScreenHeight : 3;
  ViewLayout v;
  // Whole multiples of the unit picture, where the output holds one at least.
  const int unitHeight = square ? kScreenHeight : 240;
  const int multiple = std::min(outW / kScreenWidth, outH / unitHeight);
  if (look.scaling == Scaling::Integer && multiple >= 1) {
    v.picture.width = kScreenWidth * multiple;
    v.picture.height = unitHeight * multiple;
  } else if (outW * aspectHeight > outH * aspectWidth) {
    // Wider than the picture's shape: bars left and right.
    v.picture.height = outH;
    v.picture.width = std::max(1, (outH * aspectWidth + aspectHeight / 2) / aspectHeight);
  } else {
    v.picture.width = outW;
    v.picture.height = std::max(1, (outW * aspectHeight + aspectWidth / 2) / aspectWidth);
  }
  v.picture.x = (outW - v.picture.width) / 2;
  v.picture.y = (outH - v.picture.height) / 2;
  // Round the factors up: the linear pass then only shrinks slightly, which keeps the edges
  // between source pixels within one output pixel.
  const int maxScaleX = std::max(1, maxTextureSize / kScreenWidth);
  const int maxScaleY = std::max(1, maxTextureSize / kScreenHeight);
  v.scaleX = std::clamp(ceilDiv(v.picture.width, kScreenWidth), 1, maxScaleX);
  v.scaleY = std::clamp(ceilDiv(v.picture.height, kScreenHeight), 1, maxScaleY);
  // Smooth: no sharp image in between; the linear pass takes the page itself.
  if (look.scaling == Scaling::Smooth) v.scaleX = v.scaleY = 1;
  return v;
}

}  // namespace gs
