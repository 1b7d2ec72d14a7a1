/*
 * Reads JSON text into a tree of values and writes strings and numbers back as JSON. Reading is a
 * recursive descent: value() looks at the first character and hands over to the method for that
 * kind, and arrays and objects call value() again for what they hold. These methods share one
 * cursor, kept both as a byte offset and as a line and column, and leave it just behind what they
 * have read. The first fault throws a ParseError, so no partial tree gets out. The two writers
 * append to the caller's string and use none of this state.
 */
#include "text/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>

#include "text/decimal.h"
#include "text/quoting.h"
#include "text/utf8.h"

namespace tessaly::json {

namespace {

const char* const kExpectedValue =
    "expected a value (a number, string, array, object, true, false or null), found ";

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The prefix must be in lower-case letters: setting bit 0x20 turns 'I' (0x49) into 'i' (0x69) and
// leaves lower-case letters as they are.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
        if ((text[k] | 0x20) != prefix[k]) return false;
    return true;
}

// A format with a single field may leave out b, since printf functions ignore surplus arguments.
// Text beyond 127 characters would be cut, so longer messages are joined from strings instead.
std::string formatted(const char* format, unsigned a, unsigned b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

std::string where(Position at) {
    return formatted("line %u, column %u", static_cast<unsigned>(at.line), static_cast<unsigned>(at.column));
}

// Holds only a view, so the text must outlive the parser. Apart from the byte-order mark, at_
// moves through advance() alone; changing it directly would put pos_ out of step and make later
// messages point to the wrong place.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Value document() {
        // A byte-order mark is no character of the text; the column stays 1.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        skip_space();
        Value top = value(0);
        skip_space();
        if (more()) fail(pos_, "expected the end of the text after the top-level value, found " + found());
        return top;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    Position pos_;  // of text_[at_]

    bool more() const { return at_ < text_.size(); }
    bool next_is(char c) const { return more() && text_[at_] == c; }

    // Steps over one byte; the bytes that continue a character keep the column.
    void advance() {
        // Needs more() to be true, as the byte is read unchecked. In "\r\n" the '\r' counts as a
        // column, but the '\n' resets it at once, so Windows line ends do not shift the next line.
        const char c = text_[at_++];
        if (c == '\n') {
            ++pos_.line;
            pos_.column = 1;
        } else if (!utf8::is_continuation(static_cast<unsigned char>(c))) {
            ++pos_.column;
        }
    }

    void skip_space() {
        while (more() && is_space(text_[at_])) advance();
    }

    [[noreturn]] static void fail(Position at, const std::string& reason) { throw ParseError(at, reason); }

    // What stands at the current position, for a message.
    std::string found() const {
        if (!more()) return "the end of the text";
        const char c = text_[at_];
        if (is_letter(c)) {
            std::size_t end = at_;
            while (end < text_.size() && (is_letter(text_[end]) || is_digit(text_[end]))) ++end;
            return "the word " + quoted_text(text_.substr(at_, end - at_));
        }
        if (c == '\'') return "\"'\"";
        if (c > 0x20 && c < 0x7F) return std::string("'") + c + "'";
        const utf8::Character character = utf8::decode(text_, at_);
        if (!character.valid) return formatted("byte 0x%02X, which is not UTF-8", character.code);
        return formatted("U+%04X", character.code);
    }

    // The depth is the number of arrays and objects already open around this value. The caller
    // must have skipped white space, so that pos_ is the value's first character.
    Value value(int depth) {
        const Position at = pos_;
        if (!more()) fail(at, "expected a value, found the end of the text");
        const std::string_view rest = text_.substr(at_);
        // Looks past a sign so that "-Infinity" and "+nan" get this message too. The test has to
        // come before the switch, where "nan" would be reported as a misspelt null.
        const std::string_view unsigned_rest = rest.substr(rest[0] == '-' || rest[0] == '+' ? 1 : 0);
        if (starts_with_ignoring_case(unsigned_rest, "nan") ||
            starts_with_ignoring_case(unsigned_rest, "inf"))
            fail(at, "NaN and Infinity are not numbers in JSON");
        switch (rest[0]) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"':
                return Value(at, string());
            case 't':
                return literal("true", Value(at, true));
            case 'f':
                return literal("false", Value(at, false));
            case 'n':
                return literal("null", Value(at, nullptr));
            default:
                if (rest[0] == '-' || is_digit(rest[0])) return Value(at, number());
        }
        fail(at, kExpectedValue + found());
    }

    Value literal(std::string_view word, Value v) {
        // Compares only as many characters as the word has. In "[truex]" the true is taken, and
        // the caller then refuses the x, where it expects ',' or ']'.
        if (text_.substr(at_, word.size()) != word) fail(pos_, kExpectedValue + found());
        for (std::size_t k = 0; k < word.size(); ++k) advance();
        return v;
    }

    void open(int depth) {
        // Bounds the recursion from value() through array() and object() back to value(), and with
        // it the stack a text can use. Checked before the bracket is stepped over, so the message
        // points to the bracket that is one too many.
        if (depth > kMaxDepth)
            fail(pos_, formatted("arrays and objects are nested deeper than %u levels", kMaxDepth));
        advance();
        skip_space();
    }

    Value array(int depth) {
        const Position at = pos_;
        open(depth);
        Value::Array items;
        // The empty array is settled before the loop, because inside it a ']' after a comma is a
        // fault: "[1,]" goes on to value(), which refuses the bracket.
        if (next_is(']')) {
            advance();
            return Value(at, std::move(items));
        }
        for (;;) {
            items.push_back(value(depth));
            skip_space();
            if (next_is(']')) break;
            if (!next_is(',')) fail(pos_, "expected ',' or ']' after an array item, found " + found());
            advance();
            skip_space();
        }
        advance();
        return Value(at, std::move(items));
    }

    Value object(int depth) {
        const Position at = pos_;
        open(depth);
        Value::Object members;
        std::map<std::string, Position, std::less<>> seen;
        if (next_is('}')) {
            advance();
            return Value(at, std::move(members));
        }
        for (;;) {
            if (!next_is('"')) fail(pos_, "expected a key in double quotes, found " + found());
            const Position keyAt = pos_;
            std::string key = string();
            // The key is copied here because it is moved into the member later. When the key is
            // already there, emplace leaves the old entry alone, so first->second is still the
            // position of its first use.
            const auto [first, fresh] = seen.emplace(key, keyAt);
            if (!fresh)
                fail(keyAt, "duplicate key " + quoted_text(key) + " (first at " + where(first->second) + ")");
            skip_space();
            if (!next_is(':')) fail(pos_, "expected ':' after the key, found " + found());
            advance();
            skip_space();
            members.push_back({std::move(key), value(depth)});
            skip_space();
            if (next_is('}')) break;
            if (!next_is(',')) fail(pos_, "expected ',' or '}' after an object member, found " + found());
            advance();
            skip_space();
        }
        advance();
        return Value(at, std::move(members));
    }

    // Reads keys as well as values and expects the cursor on the opening quote.
    std::string string() {
        const Position start = pos_;
        advance();
        std::string out;
        for (;;) {
            if (!more()) fail(pos_, "the text ends inside the string that starts at " + where(start));
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') break;
            if (c == '\\') {
                escape(out);
            } else if (c < 0x20) {
                fail(pos_, formatted("control character U+%04X inside a string; write it as an escape (\\n, "
                                     "\\t, \\u%04X)",
                                     c, c));
            } else {
                const utf8::Character character = utf8::decode(text_, at_);
                if (!character.valid) fail(pos_, formatted("byte 0x%02X in a string is not UTF-8", c));
                out.append(text_, at_, character.length);
                // Steps byte by byte so that advance() can skip the continuation bytes: a
                // three-byte character moves the offset by 3 and the column by 1.
                for (int k = 0; k < character.length; ++k) advance();
            }
        }
        advance();
        return out;
    }

    void escape(std::string& out) {
        const Position at = pos_;
        advance();
        const char c = more() ? text_[at_] : '\0';
        // Pairs of the character after the backslash and the byte it stands for, so 'n' is
        // followed by a newline. The loop ends at the literal's closing NUL. A NUL in the text
        // matches no pair and goes on to the refusal below.
        const char* const simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
        for (const char* pair = simple; *pair; pair += 2) {
            if (more() && c == pair[0]) {
                out += pair[1];
                advance();
                return;
            }
        }
        if (!more() || c != 'u')
            fail(pos_, "expected an escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX) after '\\', found " +
                           found());
        advance();
        char32_t code = hex4(at);
        if (code >= 0xDC00 && code <= 0xDFFF)
            fail(at, formatted("\\u%04X is the second half of a surrogate pair without its first", code));
        if (code >= 0xD800 && code <= 0xDBFF) {
            const Position lowAt = pos_;
            const char32_t high = code;
            const bool escaped = text_.substr(at_, 2) == "\\u";
            if (escaped) {
                advance();
                advance();
            }
            // Without a second escape the 0 falls outside the range tested next, so a missing half
            // and a wrong one share one message.
            const char32_t low = escaped ? hex4(lowAt) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                fail(lowAt, formatted("\\u%04X must be followed by the second half of its surrogate pair, "
                                      "\\uDC00 to \\uDFFF",
                                      high));
            code = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8::append(out, code);
    }

    // Four hex digits after "\u", which began at `at`.
    char32_t hex4(Position at) {
        char32_t code = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = more() ? hex_digit(text_[at_]) : -1;
            // Reported at the position passed in, the start of the escape, not at the character
            // that is no digit.
            if (digit < 0) fail(at, "\\u must be followed by four hexadecimal digits");
            code = code * 16 + static_cast<char32_t>(digit);
            advance();
        }
        return code;
    }

    void digits() {
        while (more() && is_digit(text_[at_])) advance();
    }

    void expect_digit(const char* after) {
        if (!more() || !is_digit(text_[at_]))
            fail(pos_, std::string("expected a digit ") + after + ", found " + found());
    }

    // The grammar is checked by hand because std::from_chars is more lenient: it would take "012"
    // and "1.". The walk also stops at the x of "0x10", which the caller then refuses.
    double number() {
        const Position at = pos_;
        const std::size_t start = at_;
        if (next_is('-')) advance();
        expect_digit("after '-'");
        if (next_is('0')) {
            advance();
            if (more() && is_digit(text_[at_])) fail(pos_, "a number must not have a leading zero");
        } else {
            digits();
        }
        if (next_is('.')) {
            advance();
            expect_digit("after the decimal point");
            digits();
        }
        if (next_is('e') || next_is('E')) {
            advance();
            if (next_is('+') || next_is('-')) advance();
            expect_digit("in the exponent");
            digits();
        }
        const std::string_view literal = text_.substr(start, at_ - start);
        double v = 0.0;
        const std::from_chars_result result =
            std::from_chars(literal.data(), literal.data() + literal.size(), v);
        // The literal already has a form that from_chars reads to its end, so what remains to fail
        // is the range, and the message can say so.
        if (result.ec != std::errc() || result.ptr != literal.data() + literal.size())
            fail(at, "the number " + quoted_text(literal) + " is " + out_of_range_text(literal));
        return v;
    }
};

}  // namespace

// Searches from the front, so the time grows with the number of members. The pointer leads into
// this value and must not be used after it is changed or destroyed.
const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    for (const Member& m : members())
        if (m.key == key) return &m.value;
    return nullptr;
}

ParseError::ParseError(Position at, const std::string& reason)
    : std::runtime_error("malformed JSON at " + where(at) + ": " + reason), at_(at) {}

Value parse(std::string_view text) {
    return Parser(text).document();
}

// Bytes from 0x80 up are copied unchecked, so the text must already be UTF-8 or parse() will
// refuse the result.
void append_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Without the cast, bytes from 0x80 up would be negative where char is signed, and
                // each would be escaped as a control character.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += formatted("\\u%04x", static_cast<unsigned char>(c));
                else
                    out += c;
        }
    }
    out += '"';
}

void append_number(std::string& out, double v) {
    // Tested before anything is appended, so the caller's string is unchanged when this throws.
    if (!std::isfinite(v)) throw std::domain_error("JSON has no form for NaN or infinity");
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // That takes at most 24 characters, as in -2.2250738585072014e-308, so the buffer suffices and
    // the error code needs no test.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

}  // namespace tessaly::json
