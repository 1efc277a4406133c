#pragma once
// Where the 320x200 page goes in a window of any size. The page was made for a 4:3 monitor, so
// its pixels are 20% taller than wide (the reason circles are drawn with a 5/6 vertical radius).
// To keep every source row and column the same size on screen, the page is first blown up by
// whole factors with nearest-neighbour sampling and only then filtered linearly to the final
// rectangle; a plain nearest-neighbour stretch to an odd size makes the scrolling road shimmer.

namespace gs {

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct ViewLayout {
  // The 4:3 picture, centred in the output and letterboxed in black.
  ViewRect picture;
  // Whole-number factors for the sharp intermediate image (320 * scaleX by 200 * scaleY).
  int scaleX = 1;
  int scaleY = 1;
  friend bool operator==(const ViewLayout&, const ViewLayout&) = default;
};

// outputWidth x outputHeight are real output pixels (HiDPI included). maxTextureSize caps the
// intermediate image so it stays a texture the renderer can hold.
ViewLayout layoutView(int outputWidth, int outputHeight, int maxTextureSize = 16384);

}  // namespace gs
