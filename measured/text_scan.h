// Small text tools shared by the readers: lines whatever their ends, numbers
// parsed without locale, and numbers as messages show them.
// Nothing here allocates per line or per number except the message helpers.
#ifndef TESSALY_MEASURED_TEXT_SCAN_H
#define TESSALY_MEASURED_TEXT_SCAN_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::text {

// Walks the lines of a text ended by LF, CRLF or a lone CR, numbering them from
// `first_number`. The views point into the text, which must outlive them.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text, std::size_t first_number = 1)
        : rest_(text), number_(first_number - 1) {}

    // The next line without its end; false once the text is used up.
    bool next(std::string_view& line);
    // Number of the line `next` returned last.
    std::size_t number() const { return number_; }

  private:
    std::string_view rest_;
    std::size_t number_;
    // The next LF in rest_, or null if none: found once, not per line, so a
    // file of lone CRs stays linear.
    const char* next_lf_ = nullptr;
    bool lf_known_ = false;
};

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view s);

enum class NumberParse { Ok, NotANumber, OutOfRange };

// A whole token as a decimal number, an optional leading '+' allowed. "nan"
// and "inf" parse (callers refuse them with their own words); a magnitude
// beyond double's range is OutOfRange. Decimal point '.', whatever the locale.
NumberParse parse_number(std::string_view token, double& value);

// `token` (blanks trimmed) as a finite number, else MeasuredFileError
// "<what> expected a number, found 'token'" or "<what> 'token' is not a
// finite number" on `line`. `what` may be empty.
double finite_number(std::string_view token, std::size_t line, std::string_view what);

// As written in messages: up to 15 significant digits, integers without a point.
std::string format_number(double value);

}  // namespace tessaly::text

#endif
