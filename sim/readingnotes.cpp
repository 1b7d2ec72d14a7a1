/*
 * Prints the reader's remarks on a measured file, one prefixed line each: the choice among several
 * spectra first, then what was left unused, then the details if asked for.
 */
#include "sim/readingnotes.h"

#include <QCoreApplication>

#include "sim/usertext.h"

namespace tessaly {

void report_reading_notes(QTextStream& err, const QString& path, const MeasuredSpectrum& measured,
                          bool verbose) {
    const QString prefix = QCoreApplication::applicationName() + QStringLiteral(": note: ") +
                           quote_user_text(path) + QStringLiteral(": ");
    if (measured.spectra > 1)
        err << prefix
            << QStringLiteral("the file holds %1 spectra; spectrum %2 is read (--block N selects another)\n")
                   .arg(measured.spectra)
                   .arg(measured.spectrum);
    for (const std::string& note : measured.unused) err << prefix << QString::fromStdString(note) << '\n';
    if (verbose)
        for (const std::string& detail : measured.details)
            err << prefix << QString::fromStdString(detail) << '\n';
    // Sends the notes out now, ahead of whatever the caller does or reports next.
    err.flush();
}

}  // namespace tessaly
