/*
 * Makes text and numbers fit to stand in a message. quoted_text walks its input one decoded
 * character at a time and copies it, puts a backslash before it or hands it to append_escaped.
 * Bytes that do not decode are stepped over singly, so malformed input still gives output.
 */
#include "text/quoting.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/utf8.h"

namespace tessaly {

namespace {

// Characters that print nothing visible or reorder what follows them.
bool invisible(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

void append_escaped(std::string& out, const utf8::Character& c) {
    char buffer[12];
    if (!c.valid || c.code < 0x20 || c.code == 0x7F) {
        switch (c.code) {
            case '\n':
                out += "\\n";
                return;
            case '\t':
                out += "\\t";
                return;
            case '\r':
                out += "\\r";
                return;
            default:
                std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c.code));
        }
    } else {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c.code));
    }
    out += buffer;
}

}  // namespace

bool is_control_or_invisible(char32_t c) {
    return c < 0x20 || c == 0x7F || invisible(c);
}

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    std::size_t at = 0;
    for (std::size_t shown = 0; at < text.size() && shown < kQuotedCharacters; ++shown) {
        const utf8::Character c = utf8::decode(text, at);
        if (c.valid && (c.code == '"' || c.code == '\\')) {
            out += '\\';
            out += static_cast<char>(c.code);
        } else if (!c.valid || is_control_or_invisible(c.code)) {
            append_escaped(out, c);
        } else {
            out.append(text, at, c.length);
        }
        at += c.length;
    }
    // Text of exactly kQuotedCharacters characters ends the loop with at == text.size() and gets
    // no cut mark.
    if (at == text.size()) return out + '"';
    return out + "\u2026\" (cut, " + std::to_string(text.size()) + " bytes)";
}

std::string message_number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
    // to_chars writes no terminating zero, so result.ptr marks the end.
    return std::string(buffer, result.ptr);
}

}  // namespace tessaly
