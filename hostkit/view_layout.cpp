#include "hostkit/view_layout.h"

#include <algorithm>

#include "platform/host.h"

namespace gs {

namespace {
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

int ceilDiv(int a, int b) {
  return (a + b - 1) / b;
}
}  // namespace

ViewLayout layoutView(int outputWidth, int outputHeight, int maxTextureSize) {
  const int outW = std::max(outputWidth, 1);
  const int outH = std::max(outputHeight, 1);
  ViewLayout v;
  if (outW * kAspectHeight > outH * kAspectWidth) {
    // Wider than 4:3: bars left and right.
    v.picture.height = outH;
    v.picture.width = std::max(1, (outH * kAspectWidth + kAspectHeight / 2) / kAspectHeight);
  } else {
    v.picture.width = outW;
    v.picture.height = std::max(1, (outW * kAspectHeight + kAspectWidth / 2) / kAspectWidth);
  }
  v.picture.x = (outW - v.picture.width) / 2;
  v.picture.y = (outH - v.picture.height) / 2;
  // Round the factors up: the linear pass then only shrinks slightly, which keeps the edges
  // between source pixels within one output pixel.
  const int maxScaleX = std::max(1, maxTextureSize / kScreenWidth);
  const int maxScaleY = std::max(1, maxTextureSize / kScreenHeight);
  v.scaleX = std::clamp(ceilDiv(v.picture.width, kScreenWidth), 1, maxScaleX);
  v.scaleY = std::clamp(ceilDiv(v.picture.height, kScreenHeight), 1, maxScaleY);
  return v;
}

}  // namespace gs
