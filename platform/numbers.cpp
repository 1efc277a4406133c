#include "platform/numbers.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gs {

namespace {

constexpr int kMaxDigits = 7;
// Magnitudes from 1E+07 up print in exponent form: written out, a value with more whole digits
// than seven would show zeros in place of the digits it lost, and read as another whole number.
// Fractions need no such limit: after the point and the leading zeros come the digits, and the
// digits left off are simply not there.
constexpr int kLargestPlainExponent = 6;

struct Decimal {
  std::array<char, kMaxDigits> digits{};  // significant digits, no trailing zeros
  std::size_t count = 0;                  // at least one
  int exponent = 0;                       // value = d.ddd x 10^exponent
};

// The fewest significant digits (at most 7) that read back as the same float; a float that
// needs more is rounded to 7.
Decimal shortestDecimal(float magnitude) {
  // snprintf and strtof, not the floating-point charconv calls, which the web build's standard
  // library lacks; both are exact, and the program never changes the "C" locale.
  std::array<char, 32> buf{};
  int length = 0;
  for (int precision = 1; precision <= kMaxDigits; ++precision) {
    length = std::snprintf(buf.data(), buf.size(), "%.*e", precision - 1,
                           static_cast<double>(magnitude));
    if (std::strtof(buf.data(), nullptr) == magnitude) break;
  }
  const char* const end = buf.data() + length;
  // The text is "d[.ddd]e±xx".
  Decimal d;
  const char* p = buf.data();
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  d.exponent = std::atoi(p + 1);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

// Appends to a NumberText, which has room for the longest form.
struct Writer {
  NumberText& text;
  void put(char c) { text.chars[text.length++] = c; }
  void put(std::string_view s) {
    for (const char c : s) put(c);
  }
  void repeat(char c, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) put(c);
  }
};

}  // namespace

NumberText listForm(float v) {
  NumberText text;
  Writer out{text};
  out.put(std::signbit(v) && v != 0.0F ? '-' : ' ');
  const float magnitude = std::fabs(v);
  if (std::isnan(v)) {
    out.put("nan ");
  } else if (std::isinf(v)) {
    out.put("inf ");
  } else if (magnitude < 1e7F && magnitude == std::floor(magnitude)) {
    // A whole number below 1E+07 (0 included) has at most seven digits and prints as itself:
    // the HUD's numbers, every frame, need no search for the shortest form.
    std::array<char, kMaxDigits> digits{};
    std::size_t count = 0;
    auto whole = static_cast<long>(magnitude);
    do {
      digits[count++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    while (count > 0) out.put(digits[--count]);
    out.put(' ');
  } else {
    const Decimal d = shortestDecimal(magnitude);
    const std::string_view digits(d.digits.data(), d.count);
    if (d.exponent > kLargestPlainExponent) {
      out.put(digits[0]);
      if (d.count > 1) {
        out.put('.');
        out.put(digits.substr(1));
      }
      out.put("E+");
      out.put(static_cast<char>('0' + d.exponent / 10));
      out.put(static_cast<char>('0' + d.exponent % 10));
    } else if (d.exponent < 0) {
      out.put('.');
      out.repeat('0', static_cast<std::size_t>(-d.exponent - 1));
      out.put(digits);
    } else {
      const auto whole = static_cast<std::size_t>(d.exponent + 1);
      if (d.count <= whole) {
        out.put(digits);
        out.repeat('0', whole - d.count);
      } else {
        out.put(digits.substr(0, whole));
        out.put('.');
        out.put(digits.substr(whole));
      }
    }
    out.put(' ');
  }
  return text;
}

std::string formatNumber(float v) {
  return std::string(listForm(v).view());
}

std::optional<float> parseNumber(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0.0F;
  const auto last = line.find_last_not_of(' ');
  std::string_view s = line.substr(first, last - first + 1);

  // The grammar: [sign] (digits [. [digits]] | . digits) [(E|e) [sign] digits].
  std::size_t i = 0;
  const auto digitsFrom = [&](std::size_t& at) {
    const std::size_t start = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at - start;
  };
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t mantissaStart = i;
  std::size_t mantissaDigits = digitsFrom(i);
  const std::size_t pointAt = i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissaDigits += digitsFrom(i);
  }
  if (mantissaDigits == 0) return std::nullopt;
  const std::size_t mantissaEnd = i;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool exponentNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponentNegative = s[i++] == '-';
    const std::size_t expStart = i;
    if (digitsFrom(i) == 0) return std::nullopt;
    // Only the order of magnitude matters beyond this, so long exponents are capped.
    for (std::size_t k = expStart; k < i && exponent < 100000; ++k)
      exponent = exponent * 10 + (s[k] - '0');
    if (exponentNegative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  // The value is read from the mantissa on, the sign being taken already; strtof needs the text
  // to end in a NUL.
  const std::string text(s.substr(mantissaStart));
  char* parsedEnd = nullptr;
  errno = 0;
  const float value = std::strtof(text.c_str(), &parsedEnd);
  // A denormal result reads as itself; only overflow and underflow to zero are out of range.
  if (errno == ERANGE && (value == 0.0F || std::isinf(value))) {
    // Too large is not a number to us; too small is zero. The order of magnitude decides.
    long order = exponent;
    std::size_t k = mantissaStart;
    while (k < mantissaEnd && (s[k] == '0' || s[k] == '.')) ++k;
    if (k == mantissaEnd) return 0.0F;
    order += k < pointAt ? static_cast<long>(pointAt - k) : -static_cast<long>(k - pointAt);
    if (order > 0) return std::nullopt;
    return 0.0F;
  }
  if (parsedEnd != text.c_str() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace gs
