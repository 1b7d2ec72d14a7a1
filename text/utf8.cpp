/*
 * Converts between UTF-8 bytes and code points. decode takes the sequence length from the lead
 * byte, gathers the payload bits and checks the resulting code last; valid repeats it over a whole
 * text, and append does the reverse. No state is kept between calls.
 */
#include "text/utf8.h"

namespace tessaly::utf8 {

Character decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    const Character invalid{lead, 1, false};
    if (lead < 0x80) return {lead, 1, true};
    int length = 0;
    char32_t code = 0;
    char32_t lowest = 0;  // below it the form is overlong
    if ((lead & 0xE0u) == 0xC0u) {
        length = 2, code = lead & 0x1Fu, lowest = 0x80;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3, code = lead & 0x0Fu, lowest = 0x800;
    } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4, code = lead & 0x07u, lowest = 0x10000;
    } else {
        return invalid;
    }
    // Must come before the loop, which reads length - 1 bytes after the lead; a sequence cut off
    // by the end of the text is invalid.
    if (text.size() - at < static_cast<std::size_t>(length)) return invalid;
    for (int k = 1; k < length; ++k) {
        if (!is_continuation(byte(k))) return invalid;
        // Six bits join per byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (byte(k) & 0x3Fu);
    }
    // C0 80 gives 0, below 0x80, so it is overlong; ED A0 80 gives the surrogate 0xD800.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return invalid;
    return {code, length, true};
}

bool valid(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Character c = decode(text, at);
        if (!c.valid) return false;
        at += c.length;
    }
    return true;
}

void append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 becomes 0xC0 | 0x03 = C3, then 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace tessaly::utf8
