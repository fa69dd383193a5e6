/*
 * Turns numbers into text without going through the C library's floating-point formatting. A
 * double is first expanded into its exact decimal digits with big-integer arithmetic, then rounded
 * once, stripped of trailing zeros and laid out in plain or exponent notation. Because the
 * expansion is exact, the single rounding step sees the true remainder. The separator comes from
 * the settings passed in, by default the shared FormatSettings.
 */
#include "platform/sysutils.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/system.h"

TFormatSettings FormatSettings;

char LocaleDecimalSeparator() { return platform::SystemDecimalSeparator(); }

namespace {

constexpr int kSignificantDigits = 15;

// Unsigned big integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(std::uint64_t value) {
    // The loop runs at least once, so even 0 has a limb and ToDigits can rely on back().
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }

  // factor must stay below ~1.8e10 so that limb * factor + carry fits 64 bits.
  void MultiplyBy(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      std::uint64_t product = limb * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  // Multiplies by base^exponent in big steps. `chunk` must equal base^chunk_exponent, and both it
  // and the smaller remaining power must respect MultiplyBy's limit.
  void MultiplyByPowerOf(std::uint64_t base, int exponent, std::uint64_t chunk,
                         int chunk_exponent) {
    for (; exponent >= chunk_exponent; exponent -= chunk_exponent) MultiplyBy(chunk);
    std::uint64_t rest = 1;
    for (; exponent > 0; --exponent) rest *= base;
    if (rest != 1) MultiplyBy(rest);
  }

  std::string ToDigits() const {
    std::string digits = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string limb = std::to_string(limbs_[i]);
      // Lower limbs are padded to nine digits, or inner zeros would be lost: limbs 5 and 1 read
      // 1000000005, not 15.
      digits.append(9 - limb.size(), '0');
      digits += limb;
    }
    return digits;
  }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// All significant decimal digits of a finite positive double, exactly, with
// the power of ten of the first digit (value = d.ddd... * 10^exponent).
void ExactDecimal(double value, std::string& digits, int& exponent) {
  int binary_exponent = 0;
  double fraction = std::frexp(value, &binary_exponent);
  // frexp gives a fraction in [0.5, 1), and a double has at most 53 significant bits, so scaling
  // by 2^53 yields a whole number with nothing cut off.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  binary_exponent -= 53;
  // Dropping factors of two shortens the multiplication below. It stops at exponent 0, where the
  // value is already whole.
  while ((mantissa & 1) == 0 && binary_exponent < 0) {
    mantissa >>= 1;
    ++binary_exponent;
  }

  BigDecimal number(mantissa);
  int fraction_digits = 0;
  if (binary_exponent >= 0) {
    number.MultiplyByPowerOf(2, binary_exponent, std::uint64_t{1} << 29, 29);
  } else {
    // m * 2^-k == m * 5^k / 10^k, so the digits of m * 5^k are the answer.
    fraction_digits = -binary_exponent;
    number.MultiplyByPowerOf(5, fraction_digits, 1220703125, 13);
  }
  digits = number.ToDigits();
  // For 0.375 = 3 * 2^-3 the digits are 3 * 5^3 = 375 with three fraction digits, so the exponent
  // is 3 - 1 - 3 = -1, meaning 3.75 * 10^-1.
  exponent = static_cast<int>(digits.size()) - 1 - fraction_digits;
}

}  // namespace

std::string FloatToStr(double value, const TFormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Takes -0.0 as well. Zero must not go further, since stripping trailing zeros would leave it no
  // digits.
  if (value == 0) return "0";

  std::string digits;
  int exponent = 0;
  ExactDecimal(std::fabs(value), digits, exponent);

  if (digits.size() > kSignificantDigits) {
    // The digits are exact, so "next digit >= 5" is exactly "remainder >= half".
    bool round_up = digits[kSignificantDigits] >= '5';
    digits.resize(kSignificantDigits);
    if (round_up) {
      // The carry runs left through nines. If all fifteen are nines, the number becomes 1 with the
      // next higher exponent.
      int i = kSignificantDigits - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits = "1";
        ++exponent;
      }
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);

  std::string text = value < 0 ? "-" : "";
  const char separator = settings.DecimalSeparator;
  if (exponent >= -4 && exponent <= kSignificantDigits - 1) {
    if (exponent < 0) {
      text += '0';
      text += separator;
      // 0.00012 has exponent -4 and digits 12, so three zeros go between the separator and the
      // digits.
      text.append(-exponent - 1, '0');
      text += digits;
    } else {
      const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
      // Whole numbers get back the zeros stripped above and no separator: 1200 has digits 12 and
      // exponent 3, so two zeros are added.
      if (digits.size() <= integer_digits) {
        text += digits;
        text.append(integer_digits - digits.size(), '0');
      } else {
        text.append(digits, 0, integer_digits);
        text += separator;
        text.append(digits, integer_digits, std::string::npos);
      }
    }
  } else {
    // 1e15 has exponent 15, just past the plain range, and gives 1E15.
    text += digits[0];
    if (digits.size() > 1) {
      text += separator;
      text.append(digits, 1, std::string::npos);
    }
    text += 'E';
    text += std::to_string(exponent);
  }
  return text;
}

std::string FloatToStr(float value, const TFormatSettings& settings) {
  // Widening exposes the single's own error: 0.1f gives 0.100000001490116.
  return FloatToStr(static_cast<double>(value), settings);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }
std::string IntToStr(std::uint32_t value) { return std::to_string(value); }
std::string IntToStr(int value) { return std::to_string(value); }
