/*
 * Tells whether a decimal literal is below 1 in magnitude from its digits alone, and picks the
 * message for a number out of a double's range by that answer. The position of the first digit
 * that is not zero gives a power of ten, the written exponent is added, and the sign of the sum
 * decides.
 */
#include "text/decimal.h"

#include <cstddef>

namespace tessaly {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The exponent after 'e', saturated far beyond any double's range.
long exponent_of(std::string_view text) {
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    long value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at)
        if (value < 1'000'000'000) value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

}  // namespace

bool decimal_is_small(std::string_view literal) {
    if (!literal.empty() && (literal.front() == '+' || literal.front() == '-')) literal.remove_prefix(1);
    const std::size_t e = literal.find_first_of("eE");
    const long exponent = e == std::string_view::npos ? 0 : exponent_of(literal.substr(e + 1));
    const std::string_view mantissa = literal.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    // The power of ten of the first digit that is not zero.
    long first = 0;
    const std::size_t lead = whole.find_first_not_of('0');
    if (lead != std::string_view::npos) {
        // "12345e-330" has its first digit at 10^4, and 4 - 330 is negative: small. "0.001e312"
        // takes the other branch with two zeros after the point, so -3, and -3 + 312 = 309 is not
        // small.
        first = static_cast<long>(whole.size() - lead) - 1;
    } else {
        const std::size_t in_fraction = fraction.find_first_not_of('0');
        if (in_fraction == std::string_view::npos) return false;  // zero
        first = -static_cast<long>(in_fraction) - 1;
    }
    return first + exponent < 0;
}

const char* out_of_range_text(std::string_view literal) {
    return decimal_is_small(literal) ? "too small for a double (the smallest is about 4.9e-324)"
                                     : "beyond the range of a double";
}

}  // namespace tessaly
