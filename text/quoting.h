// User text inside a message: a label, a key, a nucleus name or an option
// value may be megabytes long or carry terminal escape sequences, and neither
// may reach a terminal or a dialog raw.
#ifndef TESSALY_TEXT_QUOTING_H
#define TESSALY_TEXT_QUOTING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// Characters of user text a message shows before it cuts the rest.
inline constexpr std::size_t kQuotedCharacters = 60;

// `text` in double quotes, safe to print: backslash and quote escaped, control
// characters (C0, DEL, C1) and invisible format characters (direction marks
// and overrides, zero-width spaces, byte-order marks) as \n, \t, \r, \xNN or
// \uNNNN, and bytes that are not UTF-8 as \xNN. Text longer than
// kQuotedCharacters characters is cut there and marked: "abc…" (cut, 10000000 bytes).
// Not named `quoted`: for a std::string argument, argument-dependent lookup
// would find std::quoted and prefer it.
std::string quoted_text(std::string_view text);

// Whether quoted_text escapes the character `c` as unfit to show: a control
// character (C0, DEL, C1) or an invisible format character. Text that must be
// shown unquoted (a label on a plot) refuses these.
bool is_control_or_invisible(char32_t c);

// `v` as messages show numbers: up to 10 significant digits, no trailing
// zeros, whatever the locale ("0.5", "-1000.5", "1e+306", "nan").
std::string message_number(double v);

}  // namespace tessaly

#endif
