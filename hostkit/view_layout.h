#pragma once
// Where the 320x200 page goes in a window of any size. The page was made for a 4:3 monitor, so
// its pixels are 20% taller than wide (the reason circles are drawn with a 5/6 vertical radius).
// To keep every source row and column the same size on screen, the page is first blown up by
// whole factors with nearest-neighbour sampling and only then filtered linearly to the final
// rectangle; a plain nearest-neighbour stretch to an odd size makes the scrolling road shimmer.

#include <cstdint>
#include <optional>
#include <string_view>

namespace gs {

// How the player likes the picture. Sharp, the default: as above. Integer: only whole
// multiples of 320x240 (320x200 square), the rest black. Smooth: the page filtered linearly
// straight to the picture's size, soft and even. 4:3 is the monitor's shape; square shows the
// page's pixels square, 320x200 and its multiples.
enum class Scaling : std::uint8_t { Sharp, Integer, Smooth };
enum class Aspect : std::uint8_t { FourByThree, Square };
struct ViewLook {
  Scaling scaling = Scaling::Sharp;
  Aspect aspect = Aspect::FourByThree;
  friend bool operator==(const ViewLook&, const ViewLook&) = default;
};
// "sharp", "integer", "smooth"; "4:3", "square".
std::optional<Scaling> parseScaling(std::string_view text);
std::optional<Aspect> parseAspect(std::string_view text);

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
ViewLayout layoutView(int outputWidth, int outputHeight, int maxTextureSize = 16384,
                      ViewLook look = {});

}  // namespace gs
