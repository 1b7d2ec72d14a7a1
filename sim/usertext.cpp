/*
 * Turns text into a double-quoted string for messages in two passes, first escaping each code
 * point into its own list entry and then joining the entries, with the middle dropped when their
 * total exceeds kQuotedLength.
 */
#include "sim/usertext.h"

#include <QStringList>

namespace tessaly {

namespace {

// Shown characters kept before the cut; the rest of kQuotedLength goes to the end.
constexpr int kKeptAtStart = 40;
const QString kCutMark = QStringLiteral("...");

QString escaped(char32_t c) {
    switch (c) {
        case '"':
            return QStringLiteral("\\\"");
        case '\\':
            return QStringLiteral("\\\\");
        case '\n':
            return QStringLiteral("\\n");
        case '\t':
            return QStringLiteral("\\t");
        case '\r':
            return QStringLiteral("\\r");
        default:
            break;
    }
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_Format ||
        category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned) {
        if (c < 0x100) return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        return QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return QString::fromUcs4(&c, 1);
}

}  // namespace

QString quote_user_text(const QString& text) {
    QStringList shown;  // one entry per character, as shown
    int length = 0;
    for (char32_t c : text.toUcs4()) {
        shown << escaped(c);
        // Counts the escaped form, so a newline adds 2.
        length += shown.last().size();
    }
    QString quoted = QStringLiteral("\"");
    if (length <= kQuotedLength) {
        quoted += shown.join(QString());
    } else {
        // Whole escapes only, so none is cut in half.
        QString start, end;
        // The start stops early when the next entry would not fit: after 38 characters a \x1b
        // would make 42, so it stays at 38. The room left over goes to the end, because the loop
        // below measures the actual start.
        qsizetype first = 0, last = shown.size();
        while (start.size() + shown[first].size() <= kKeptAtStart) start += shown[first++];
        const int room = kQuotedLength - kCutMark.size();
        while (last > first && start.size() + end.size() + shown[last - 1].size() <= room)
            end.prepend(shown[--last]);
        quoted += start + kCutMark + end;
    }
    return quoted + QLatin1Char('"');
}

}  // namespace tessaly
