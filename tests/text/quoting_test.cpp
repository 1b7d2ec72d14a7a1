// User text in messages: escaped so that it cannot steer a terminal, and cut
// so that it cannot flood one.
#include "text/quoting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using tessaly::message_number;
using tessaly::quoted_text;

TEST(Quoting, EscapesWhatATerminalWouldActOn) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"CH3", R"("CH3")"},
        {"", R"("")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nnext\ttab\rback", R"("line\nnext\ttab\rback")"},
        {"\x1b[31mred\x07", R"("\x1b[31mred\x07")"},
        {std::string("nul\0", 4), R"("nul\x00")"},
        {"del\x7f", R"("del\x7f")"},
        {"x\xC2\x9By", R"("x\u009by")"},                      // C1 control sequence introducer
        {"abc\xE2\x80\xAEzyx", R"("abc\u202ezyx")"},          // right-to-left override
        {"\xEF\xBB\xBFx\xE2\x80\x8B", R"("\ufeffx\u200b")"},  // byte-order mark, zero-width space
        {"\xFF\xC3", R"("\xff\xc3")"},                        // not UTF-8
        {"\xCE\xB1-CH\xE2\x82\x82 \xC3\xA9", "\"\xCE\xB1-CH\xE2\x82\x82 \xC3\xA9\""},  // printable stays
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.shown);
}

TEST(Quoting, LongTextIsCutAtACharacter) {
    const std::string sixty(tessaly::kQuotedCharacters, 'x');
    EXPECT_EQ(quoted_text(sixty), '"' + sixty + '"');
    // One character over the limit is enough to cut. The message gives the size of the whole text,
    // 61, not of the part left out.
    EXPECT_EQ(quoted_text(sixty + "y"), '"' + sixty + "\u2026\" (cut, 61 bytes)");

    std::string accents;
    for (int k = 0; k < 100; ++k) accents += "\xC3\xA9";
    std::string shown = "\"";
    // The limit counts characters, not bytes: of 100 two-byte letters 60 are shown, and the size
    // is given as 200 bytes.
    for (std::size_t k = 0; k < tessaly::kQuotedCharacters; ++k) shown += "\xC3\xA9";
    EXPECT_EQ(quoted_text(accents), shown + "\u2026\" (cut, 200 bytes)");

    // Escapes count as the one character they stand for.
    const std::string escapes(100, '\x1b');
    std::string escaped = "\"";
    for (std::size_t k = 0; k < tessaly::kQuotedCharacters; ++k) escaped += "\\x1b";
    EXPECT_EQ(quoted_text(escapes), escaped + "\u2026\" (cut, 100 bytes)");
}

TEST(Quoting, NumbersAsMessagesShowThem) {
    EXPECT_EQ(message_number(0.5), "0.5");
    EXPECT_EQ(message_number(-1000.5), "-1000.5");
    EXPECT_EQ(message_number(99.99), "99.99");
    EXPECT_EQ(message_number(10000), "10000");
    EXPECT_EQ(message_number(1e306), "1e+306");
    // Rounded for reading, unlike json::append_number, which writes 0.30000000000000004 here. The
    // next case keeps ten significant digits. NaN and infinity are shown as words and do not
    // throw.
    EXPECT_EQ(message_number(0.1 + 0.2), "0.3");
    EXPECT_EQ(message_number(1234567.891234), "1234567.891");
    EXPECT_EQ(message_number(std::nan("")), "nan");
    EXPECT_EQ(message_number(-INFINITY), "-inf");
}
