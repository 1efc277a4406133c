#pragma once
// Numbers as the player sees and types them: the list form printNumber shows, and the line
// inputNumber reads.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gs {

// A number in list form: "-" or a blank, the shortest decimal form with at most 7 significant
// digits (no point for integral values, no leading zero for fractions), then one blank:
// " 2 ", " 2.5 ", " .5 ", "-10 ", " .005 ". Magnitudes from 1E+07 up, which no figure of the
// game reaches, print in exponent form (" 1.234568E+07 "): written out, their seven digits
// would be followed by zeros that look like digits of the value.
std::string formatNumber(float v);

// The same text in a buffer of its own, for printing without the heap.
struct NumberText {
  // Room for the longest form and more: a sign, the point, at most 44 zeros (the smallest
  // floats), at most seven digits and a blank.
  static constexpr std::size_t kCapacity = 64;
  std::array<char, kCapacity> chars{};
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};
NumberText listForm(float v);

// A typed line as inputNumber reads it: empty (or blanks) is 0; a plain decimal number (sign,
// digits, one point, optional exponent) is its value; anything else, or a value beyond the float
// range, is nullopt ("Redo from start").
std::optional<float> parseNumber(std::string_view line);

}  // namespace gs
