/*
 * Cuts text into lines and turns tokens into doubles. LineCursor consumes its remaining view from
 * the front and counts as it goes, so its number goes into error messages. parse_number only
 * classifies a token; finite_number builds on it and turns each failure into a MeasuredFileError
 * with its own wording.
 */
#include "measured/text_scan.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "measured/measured_file_error.h"
#include "text/decimal.h"
#include "text/quoting.h"

namespace tessaly::text {

bool LineCursor::next(std::string_view& line) {
    if (rest_.empty()) return false;
    const char* const begin = rest_.data();
    const char* const end = begin + rest_.size();
    // A cached LF is searched for again only once the cursor has passed it; a cached null stays
    // valid, since the rest only shrinks.
    if (!lf_known_ || (next_lf_ != nullptr && next_lf_ < begin)) {
        next_lf_ = static_cast<const char*>(std::memchr(begin, '\n', rest_.size()));
        lf_known_ = true;
    }
    const char* stop = next_lf_ != nullptr ? next_lf_ : end;
    if (const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(stop - begin)))
        stop = static_cast<const char*>(cr);
    line = std::string_view(begin, static_cast<std::size_t>(stop - begin));
    const char* after = stop;
    // CRLF counts as one end: in "a\r\nb" the CR at index 1 stops the line and the rest starts at
    // 3. A final line end yields no extra empty line.
    if (after < end) after += (*after == '\r' && after + 1 < end && after[1] == '\n') ? 2 : 1;
    rest_ = std::string_view(after, static_cast<std::size_t>(end - after));
    ++number_;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (is_blank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

NumberParse parse_number(std::string_view token, double& value) {
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        // from_chars takes no '+', hence the stripping, but would then read "+-1" as -1.
        if (!token.empty() && token.front() == '-') return NumberParse::NotANumber;
    }
    if (token.empty()) return NumberParse::NotANumber;
    const char* const end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    // A partly read token is refused: "1,5" stops at the comma.
    if (stop != end) return NumberParse::NotANumber;
    if (error == std::errc::result_out_of_range) return NumberParse::OutOfRange;
    return error == std::errc() ? NumberParse::Ok : NumberParse::NotANumber;
}

double finite_number(std::string_view token, std::size_t line, std::string_view what) {
    token = trim(token);
    double value = 0;
    const NumberParse parsed = parse_number(token, value);
    // "nan" and "inf" parse as Ok, so they fall through to the last throw.
    if (parsed == NumberParse::Ok && std::isfinite(value)) return value;
    const std::string prefix = what.empty() ? std::string() : std::string(what) + " ";
    if (parsed == NumberParse::NotANumber)
        throw MeasuredFileError(line, prefix + "expected a number, found " + quoted_text(token));
    if (parsed == NumberParse::OutOfRange)
        throw MeasuredFileError(line, prefix + quoted_text(token) + " is " + out_of_range_text(token));
    throw MeasuredFileError(line, prefix + quoted_text(token) + " is not a finite number");
}

std::string format_number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace tessaly::text
