// The line table of a system under exchange, for tessaly-sim's --lines: the
// static lines of every species, each under a comment that names the
// species and its population and says that exchange broadens and moves them
// (the spectrum itself holds no lines, only its modes).
#ifndef TESSALY_EXCHANGE_EXCHANGELINES_H
#define TESSALY_EXCHANGE_EXCHANGELINES_H

#include <string>

#include "exchange/exchangesystem.h"

namespace tessaly {

// Throws what system_lines throws for a species.
std::string exchange_line_table(const ExchangeSystem& system);

}  // namespace tessaly

#endif
