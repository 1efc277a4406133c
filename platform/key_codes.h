#pragma once
// Keys as the game compares them: the scan codes of the arrows, which arrive as NUL plus the
// scan code, and the character codes the screens test for.

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace gs {

// The PC keyboard's scan codes of the arrow keys, which arrive as NUL plus the scan code.
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanDown = 80;

// Extended keys as pollKey returns them.
inline const std::string kKeyUp{'\0', static_cast<char>(kScanUp)};
inline const std::string kKeyLeft{'\0', static_cast<char>(kScanLeft)};
inline const std::string kKeyRight{'\0', static_cast<char>(kScanRight)};
inline const std::string kKeyDown{'\0', static_cast<char>(kScanDown)};
inline const std::string kKeyEsc = std::string("\x1b", 1);
inline constexpr std::uint8_t kCodeEnter = 13;
inline constexpr std::uint8_t kCodeBackspace = 8;
inline constexpr std::uint8_t kCodeEsc = 27;

std::string keyString(KeyPress k);

}  // namespace gs
