/*
 * Writes a number cell as plain digits when its value is whole. The text is split into sign,
 * integer digits, fraction digits and an optional exponent, and the point is then shifted by the
 * exponent. Text that does not parse to its end, has a nonzero fraction, or needs more than
 * kMaxWholeDigits digits is returned as written.
 */
#include "buyers/xlsx_number.h"

#include <algorithm>

namespace qv::buyers {
namespace {

constexpr std::size_t kMaxWholeDigits = 20;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `at`, moving `at` past it.
std::string_view digits_at(std::string_view text, std::size_t& at) {
  const std::size_t begin = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return text.substr(begin, at - begin);
}

}  // namespace

std::string number_cell_text(std::string_view written) {
  std::size_t at = 0;
  const bool negative = !written.empty() && written[0] == '-';
  if (!written.empty() && (written[0] == '-' || written[0] == '+')) ++at;
  const std::string_view integer = digits_at(written, at);
  std::string_view fraction;
  if (at < written.size() && written[at] == '.') fraction = digits_at(written, ++at);
  // Text such as "-" or "." has no digits, so it is no number.
  if (integer.empty() && fraction.empty()) return std::string(written);
  long exponent = 0;
  if (at < written.size() && (written[at] == 'E' || written[at] == 'e')) {
    const bool exponent_negative = ++at < written.size() && written[at] == '-';
    if (at < written.size() && (written[at] == '-' || written[at] == '+')) ++at;
    const std::string_view exponent_digits = digits_at(written, at);
    // One to four exponent digits keep stol and the shift bounded.
    if (exponent_digits.empty() || exponent_digits.size() > 4) return std::string(written);
    exponent = std::stol(std::string(exponent_digits)) * (exponent_negative ? -1 : 1);
  }
  if (at != written.size()) return std::string(written);

  // The value is 0.<digits> shifted left by `point` places.
  std::string digits = std::string(integer) + std::string(fraction);
  // For "2.984123456789E12", digits is "2984123456789" and point is 1 + 12 = 13, so every digit is
  // whole.
  const long point = static_cast<long>(integer.size()) + exponent;
  // A negative point, as in "5E-3", is clamped to 0, so that every digit counts as fraction.
  const std::size_t first_fraction_digit = static_cast<std::size_t>(std::max(point, 0L));
  if (first_fraction_digit < digits.size() &&
      digits.find_first_not_of('0', first_fraction_digit) != std::string::npos) {
    return std::string(written);
  }
  // Rejects a shift that would pad past the digit cap before resize allocates, for example "1E30".
  if (first_fraction_digit > digits.size() + kMaxWholeDigits) return std::string(written);
  // Pads with zeros, or drops trailing zero fraction digits: "1.50E1" becomes "15".
  digits.resize(first_fraction_digit, '0');
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > kMaxWholeDigits) return std::string(written);
  // All zeros give "0" without a sign, so "-0.0" gives "0".
  if (digits.empty()) return "0";
  return negative ? "-" + digits : digits;
}

}  // namespace qv::buyers
