/*
 * Encodes a press as text: NUL plus scan code for code 0, otherwise one character.
 */
#include "platform/key_codes.h"

namespace gs {

std::string keyString(KeyPress k) {
  if (k.code == 0) return std::string{'\0', static_cast<char>(k.scan)};
  return std::string(1, static_cast<char>(k.code));
}

}  // namespace gs
