// User text inside messages: quoted, escaped, and cut to a readable length
// without splitting an escape.
#include "sim/usertext.h"

#include <gtest/gtest.h>

#include <QString>

using tessaly::kQuotedLength;
using tessaly::quote_user_text;

namespace {

// The name becomes the suffix of the test's name through the lambda at the end of the list, so it
// must be unique and hold nothing but letters, digits and underscores.
struct Case {
    const char* name;
    QString text;
    QString quoted;
};

class QuoteUserText : public ::testing::TestWithParam<Case> {};

TEST_P(QuoteUserText, ShowsTheTextSafely) {
    EXPECT_EQ(quote_user_text(GetParam().text).toStdString(), GetParam().quoted.toStdString());
}

// The long text has 119 characters and is cut to 60 between the quotes: 40 from the start (6 of
// the folder and 34 d), the three dots, and 17 from the end (4 d and the 13 of the file name).
// Text of exactly 60 stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteUserText,
    ::testing::Values(
        Case{"plain", QStringLiteral("furlong"), QStringLiteral("\"furlong\"")},
        Case{"empty", QString(), QStringLiteral("\"\"")},
        Case{"quote_and_backslash", QStringLiteral("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\"")},
        Case{"line_breaks_and_tab", QStringLiteral("a\nb\r\tc"), QStringLiteral("\"a\\nb\\r\\tc\"")},
        Case{"terminal_escape", QStringLiteral("\x1b[31mred\x7f"), QStringLiteral("\"\\x1b[31mred\\x7f\"")},
        Case{"c1_control", QString(QChar(0x9b)) + QStringLiteral("x"), QStringLiteral("\"\\x9bx\"")},
        Case{"bidi_override", QStringLiteral("abc") + QChar(0x202e) + QStringLiteral("fdp.exe"),
             QStringLiteral("\"abc\\u{202e}fdp.exe\"")},
        Case{"letters_stay", QStringLiteral("δ ppm Å"), QStringLiteral("\"δ ppm Å\"")},
        Case{"sixty_characters_stay", QString(60, QLatin1Char('x')),
             QStringLiteral("\"") + QString(60, QLatin1Char('x')) + QStringLiteral("\"")},
        Case{"long_text_keeps_both_ends",
             QStringLiteral("/data/") + QString(100, QLatin1Char('d')) + QStringLiteral("/spectrum.csv"),
             QStringLiteral("\"/data/") + QString(34, QLatin1Char('d')) + QStringLiteral("...") +
                 QString(4, QLatin1Char('d')) + QStringLiteral("/spectrum.csv\"")}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(QuoteUserTextCut, NeverSplitsAnEscape) {
    // Each of these characters becomes an escape of 8. The 40 places before the dots hold five of
    // them, and the 17 after hold two with one place unused, so the result is 40 + 3 + 16 = 59
    // characters long.
    const QString quoted = quote_user_text(QString(200, QChar(0x202e)));
    const QString inside = quoted.mid(1, quoted.size() - 2);
    EXPECT_LE(inside.size(), kQuotedLength) << quoted.toStdString();
    // The first section is what precedes the dots, the second everything after them. Neither
    // escape nor quote contains three dots, so the split is unambiguous.
    const QString start = inside.section(QStringLiteral("..."), 0, 0);
    const QString end = inside.section(QStringLiteral("..."), 1);
    // Whole escapes of 8 characters on either side of the cut.
    EXPECT_EQ(start, QStringLiteral("\\u{202e}").repeated(5));
    EXPECT_EQ(end, QStringLiteral("\\u{202e}").repeated(2));
}

}  // namespace
