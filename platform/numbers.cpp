#include "platform/display.h"

// Placeholder bodies so the tree builds; the real number forms replace them.
namespace gs {
std::string formatNumber(float) {
  return " 0 ";
}
std::optional<float> parseNumber(std::string_view) {
  return 0.0F;
}
}  // namespace gs
