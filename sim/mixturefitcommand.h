// `tessaly-sim fit MIXTURE.json --measured FILE --out FITTED.json` for a file
// of molecules (mixture.h): every amount, and what --vary names
// (offset:LABEL, width:LABEL, LABEL:A, LABEL:A-B), fitted by
// fit_mixture; --reference LABEL=AMOUNT gives the amounts relative to a
// molecule of known amount. The fit command's parser is shared; the
// options that only a single system's fit knows (--fix, --tie, --widths,
// --loss, --png, --range) are refused for a mixture.
#ifndef TESSALY_SIM_MIXTUREFITCOMMAND_H
#define TESSALY_SIM_MIXTUREFITCOMMAND_H

#include <QCommandLineParser>
#include <QTextStream>
#include <atomic>

namespace tessaly {

// Whether the fit's system file (the second positional argument) holds
// molecules; false when it cannot be read (the fit then reports why).
bool is_mixture_fit(const QCommandLineParser& parser);

// Exit 0 converged, 1 not converged or cancelled (the best point written)
// or a write failed, 2 bad input (nothing written).
int run_mixture_fit(const QCommandLineParser& parser, QTextStream& err, const std::atomic<bool>* cancel);

}  // namespace tessaly

#endif
