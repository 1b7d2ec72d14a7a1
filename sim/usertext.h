// Text the user typed (option values, paths), made safe to show inside a
// message by the library's one rule (text/quoting.h): quoted, control
// characters escaped, long text cut.
#ifndef TESSALY_SIM_USERTEXT_H
#define TESSALY_SIM_USERTEXT_H

#include <QString>

#include "text/quoting.h"

namespace tessaly {

inline QString quote_user_text(const QString& text) {
    return QString::fromStdString(quoted_text(text.toStdString()));
}

}  // namespace tessaly

#endif
