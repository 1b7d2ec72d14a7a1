// Text the user typed (option values, paths), made safe to show inside a
// message: quoted, control characters escaped, and long text cut.
#ifndef TESSALY_SIM_USERTEXT_H
#define TESSALY_SIM_USERTEXT_H

#include <QString>

namespace tessaly {

// Characters of quoted text kept, escapes counted as they are shown.
inline constexpr int kQuotedLength = 60;

// text between double quotes. A quote and a backslash get a backslash;
// newline, tab and carriage return become \n, \t and \r, other control and
// formatting characters (C0, DEL, C1, bidirectional overrides) \xHH or
// \u{HHHH}. Text longer than kQuotedLength keeps its start and its end (where
// a path names its file) around "...".
QString quote_user_text(const QString& text);

}  // namespace tessaly

#endif
