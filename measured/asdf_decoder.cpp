/*
 * Decodes the data lines of a JCAMP-DX table, in which ordinates may be plain numbers, squeezed
 * values, differences or repeat counts, into one growing list y_. decode_line reads the abscissa,
 * then classifies the first character of each token and hands the rest to the matching scanner.
 * Lines must come in file order: differences build on the last ordinate stored, and check_pending_
 * carries over whether the next line begins by repeating it. Malformed input throws
 * MeasuredFileError with the line number, and ordinates stored before the throw remain in y_.
 */
#include "measured/asdf_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "measured/measured_file_error.h"
#include "measured/text_scan.h"
#include "text/decimal.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

using text::is_digit;

enum class Kind { Affn, Sqz, Dif, Dup, Bad };

// A character that opens a token: its form and, for the compressed forms, the
// signed first digit (SQZ, DIF) or first count digit (DUP) it stands for.
struct Lead {
    Kind kind;
    int digit;
};

// The letter carries both sign and first digit: 'B' is the value 2, 'b' is -2, 'K' the difference
// +2, 'k' is -2, and 'T' a count of 2.
Lead classify(char c) {
    if (is_digit(c) || c == '.' || c == '+' || c == '-') return {Kind::Affn, 0};
    if (c == '@') return {Kind::Sqz, 0};
    if (c >= 'A' && c <= 'I') return {Kind::Sqz, c - 'A' + 1};
    if (c >= 'a' && c <= 'i') return {Kind::Sqz, -(c - 'a' + 1)};
    if (c == '%') return {Kind::Dif, 0};
    if (c >= 'J' && c <= 'R') return {Kind::Dif, c - 'J' + 1};
    if (c >= 'j' && c <= 'r') return {Kind::Dif, -(c - 'j' + 1)};
    if (c >= 'S' && c <= 'Z') return {Kind::Dup, c - 'S' + 1};
    // S to Z cover the counts 1 to 8 only, so 9 takes the lower-case letter.
    if (c == 's') return {Kind::Dup, 9};
    return {Kind::Bad, 0};
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

std::string describe(char c) {
    // Blanks, control characters and bytes beyond ASCII would be invisible or garbled in a
    // message, so they are shown in hexadecimal.
    if (c > ' ' && c < 127) return quoted_text(std::string_view(&c, 1));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned char>(c));
    return buffer;
}

[[noreturn]] void bad_character(char c, std::size_t line) {
    if (c == '?')
        throw MeasuredFileError(line, "a missing value '?' in the data: every ordinate must be given");
    throw MeasuredFileError(line,
                            "unexpected character " + describe(c) +
                                ": expected a number, a blank or comma, or an SQZ, DIF or DUP character");
}

// The digits after a compression character: an integer, never a fraction.
const char* scan_compressed(const char* p, const char* end, int digit, double& value, std::size_t line) {
    const char* const start = p++;
    // The sign is set aside until the end so that further digits extend the magnitude: "A23" gives
    // 123 and "j5" gives -15.
    double magnitude = std::abs(digit);
    for (; p < end && is_digit(*p); ++p) magnitude = magnitude * 10 + (*p - '0');
    if (p < end && *p == '.')
        throw MeasuredFileError(line, "a compressed number cannot hold a decimal point: " +
                                          quoted_text(std::string_view(start, p + 1 - start)));
    // Long digit strings go through from_chars for correct rounding.
    if (p - start > 15) {
        // The opening letter is replaced by the digit it stands for, making a string that
        // parse_number can read; the sign is applied afterwards.
        const std::string digits = static_cast<char>('0' + std::abs(digit)) + std::string(start + 1, p);
        if (text::parse_number(digits, magnitude) != text::NumberParse::Ok)
            throw MeasuredFileError(
                line, "the number " + quoted_text(std::string_view(start, p - start)) + " is out of range");
    }
    value = digit < 0 ? -magnitude : magnitude;
    return p;
}

// An AFFN number, sign optional. See the header for when 'E' is an exponent.
const char* scan_affn(const char* p, const char* end, bool exponent_without_sign, double& value,
                      std::size_t line) {
    const char* const start = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* const digits = p;
    double magnitude = 0;
    for (; p < end && is_digit(*p); ++p) magnitude = magnitude * 10 + (*p - '0');
    bool plain = true;
    std::size_t count = p - digits;
    if (p < end && *p == '.') {
        plain = false;
        const char* const fraction = ++p;
        while (p < end && is_digit(*p)) ++p;
        count += p - fraction;
    }
    // Catches a lone sign or point, neither of which holds a digit.
    if (count == 0)
        throw MeasuredFileError(line,
                                "expected digits after " + quoted_text(std::string_view(start, p - start)));
    if (p + 1 < end && (*p == 'E' || *p == 'e')) {
        const bool sign = p[1] == '+' || p[1] == '-';
        const char* q = p + 1 + (sign ? 1 : 0);
        // 'E' is also the squeezed digit 5, so an unsigned exponent is accepted only after a
        // decimal point and only where the caller allows it. As ordinates, "1.5E3" is 1500 and
        // "15E+3" is 15000, but "15E3" is 15 followed by the value 53.
        if (q < end && is_digit(*q) && (sign || (exponent_without_sign && !plain))) {
            while (q < end && is_digit(*q)) ++q;
            p = q;
            plain = false;
        }
    }
    if (p < end && *p == '.')
        throw MeasuredFileError(line,
                                "malformed number " + quoted_text(std::string_view(start, p + 1 - start)));
    // Long digit strings go through from_chars for correct rounding.
    if (!plain || count > 15) {
        // The token starts after the sign, and its result replaces the running magnitude, which
        // lacks the fraction and exponent.
        const std::string_view token(digits, p - digits);
        if (text::parse_number(token, magnitude) != text::NumberParse::Ok)
            throw MeasuredFileError(line, "the number " + quoted_text(std::string_view(start, p - start)) +
                                              " is " + out_of_range_text(token));
    }
    value = negative ? -magnitude : magnitude;
    return p;
}

// A DUP count, kept from overflowing: anything past `cap` is as bad as `cap`.
const char* scan_count(const char* p, const char* end, int digit, std::size_t cap, std::size_t& count) {
    // "U12" is a count of 312. Digits beyond the cap are consumed but no longer added, so the
    // token still ends in the right place.
    count = static_cast<std::size_t>(digit);
    for (++p; p < end && is_digit(*p); ++p) count = count > cap ? count : count * 10 + (*p - '0');
    return p;
}

bool same_ordinate(double a, double b) {
    // Sums of fractional differences pick up rounding errors, hence a relative tolerance; the
    // equality test covers two zeros.
    return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

}  // namespace

void AsdfDecoder::append(double value, std::size_t line_number) {
    if (y_.size() >= limit_) throw MeasuredFileError(line_number, "the data go on past " + limit_text_);
    y_.push_back(value);
}

void AsdfDecoder::repeat(Last last, double difference, std::size_t count, std::size_t line_number) {
    if (count == 0) return;  // a DUP of 1 repeats nothing
    // Comparing with the room left, rather than adding count to the size, keeps a huge count from
    // wrapping round.
    if (count > limit_ - y_.size())
        throw MeasuredFileError(line_number, "the data go on past " + limit_text_);
    if (last == Last::Value) {
        y_.insert(y_.end(), count, y_.back());
        return;
    }
    // After a difference the step is repeated, not the value: from 10 with difference 2, a count
    // of 2 stores 12 and 14.
    for (std::size_t k = 0; k < count; ++k) y_.push_back(y_.back() + difference);
}

std::optional<AsdfDecoder::LineStart> AsdfDecoder::decode_line(std::string_view line, std::size_t n) {
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end && is_separator(*p)) ++p;
    // A blank line leaves check_pending_ as it was, so the check waits for the next line with
    // ordinates.
    if (p == end) return std::nullopt;
    if (classify(*p).kind != Kind::Affn)
        throw MeasuredFileError(
            n, "expected the abscissa (a plain number) at the start of the line, found " + describe(*p));
    double x = 0;
    // No unsigned exponent is allowed in the abscissa: in "1.5E3" it is 1.5, and E3 is the first
    // ordinate, 53.
    p = scan_affn(p, end, false, x, n);

    const std::size_t first_new = y_.size();
    const bool checking = check_pending_;
    Last last = Last::Nothing;
    double difference = 0;
    while (true) {
        while (p < end && is_separator(*p)) ++p;
        if (p == end) break;
        const char* const token = p;
        const Lead lead = classify(*p);
        double value = 0;
        std::size_t count = 0;
        switch (lead.kind) {
            case Kind::Affn:
            case Kind::Sqz:
                p = lead.kind == Kind::Affn ? scan_affn(p, end, true, value, n)
                                            : scan_compressed(p, end, lead.digit, value, n);
                if (last == Last::Nothing && checking) {
                    // The repeated ordinate is compared and not stored again. After "1 A0JJ" (10,
                    // 11, 12), the line "4 A2K" checks 12 and then adds only 14.
                    if (!same_ordinate(value, y_.back()))
                        throw MeasuredFileError(
                            n, "Y-check failed: the line starts with " + text::format_number(value) +
                                   " but the previous line ended with " + text::format_number(y_.back()));
                } else {
                    append(value, n);
                }
                last = Last::Value;
                break;
            case Kind::Dif:
                p = scan_compressed(p, end, lead.digit, value, n);
                if (last == Last::Nothing)
                    throw MeasuredFileError(
                        n, "the first ordinate of a line must be a value, not the difference " +
                               quoted_text(std::string_view(token, p - token)));
                append(y_.back() + value, n);
                difference = value;
                last = Last::Difference;
                break;
            case Kind::Dup:
                p = scan_count(p, end, lead.digit, limit_, count);
                if (last == Last::Nothing)
                    throw MeasuredFileError(n, "DUP " + quoted_text(std::string_view(token, p - token)) +
                                                   " with nothing before it to repeat");
                // The count includes the ordinate already stored, hence one less. last is left
                // alone, so a line ending in a repeated difference still asks for a check on the
                // next.
                repeat(last, difference, count - 1, n);
                break;
            case Kind::Bad:
                bad_character(*p, n);
        }
    }
    if (last == Last::Nothing) return std::nullopt;
    check_pending_ = last == Last::Difference;
    // Each number was in range by itself, but sums of differences can still overflow, so the
    // line's new ordinates are tested once it is complete.
    for (std::size_t i = first_new; i < y_.size(); ++i)
        if (!std::isfinite(y_[i])) throw MeasuredFileError(n, "an ordinate overflows the range of numbers");
    // The abscissa belongs to the line's first ordinate. On a checked line that is the one stored
    // by the previous line, hence one index back.
    return LineStart{x, checking ? first_new - 1 : first_new};
}

}  // namespace tessaly
