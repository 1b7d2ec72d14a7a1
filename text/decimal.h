// What a decimal number's text says about its size, for messages about
// numbers a double cannot hold: std::from_chars reports "out of range" alike
// for 1e400 and 1e-400, but the one is too large and the other too small.
#ifndef TESSALY_TEXT_DECIMAL_H
#define TESSALY_TEXT_DECIMAL_H

#include <string_view>

namespace tessaly {

// Whether `literal` ([sign] digits [. digits] [e|E [sign] digits]), a number
// that is not zero, is smaller than 1 in magnitude. Only its digits are
// looked at, so it holds for literals beyond any double's range.
bool decimal_is_small(std::string_view literal);

// The message text for a literal out of a double's range: "too small for a
// double (the smallest is about 4.9e-324)" or "beyond the range of a double".
const char* out_of_range_text(std::string_view literal);

}  // namespace tessaly

#endif
