// UTF-8 as the project's text files and messages need it: one character
// decoded at a time, strictly (RFC 3629: no overlong forms, no surrogates,
// nothing beyond U+10FFFF), and code points encoded back.
#ifndef TESSALY_TEXT_UTF8_H
#define TESSALY_TEXT_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::utf8 {

// One decoded character: `length` bytes from where decoding started. A byte
// that starts no valid sequence decodes as valid = false, length 1, code =
// the byte, so that a caller can step over it.
struct Character {
    char32_t code;
    int length;
    bool valid;
};

// The character starting at text[at]; at < text.size().
Character decode(std::string_view text, std::size_t at);

// Whether all of `text` is valid UTF-8.
bool valid(std::string_view text);

// Appends the encoding of `code` (a scalar value: at most U+10FFFF, no surrogate).
void append(std::string& out, char32_t code);

// Whether byte b continues a multi-byte sequence (10xxxxxx).
constexpr bool is_continuation(unsigned char b) {
    return (b & 0xC0u) == 0x80u;
}

}  // namespace tessaly::utf8

#endif
