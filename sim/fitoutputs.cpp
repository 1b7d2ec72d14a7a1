#include "sim/fitoutputs.h"

#include <QCoreApplication>
#include <unistd.h>

#include "sim/failurekind.h"
#include "sim/optionreader.h"

namespace tessaly {

int finish_fit(const std::vector<OutputFile>& files, const QByteArray& table, bool converged,
               const std::string& message, QTextStream& err) {
    const auto complain = [&err]() -> QTextStream& { return err << QCoreApplication::applicationName() << ": "; };
    try {
        write_outputs(files);
        // With --out -, standard output holds the fitted system alone, to be read back as it is.
        if (files.front().target.toStdout)
            err << QString::fromUtf8(table) << Qt::flush;
        else
            write_all(STDOUT_FILENO, table, QStringLiteral("standard output"));
    } catch (...) {  // WriteError, memory: the fit's result stands, only writing it failed
        complain() << current_failure().text << '\n';
        return kExitFailed;
    }
    if (converged) return kExitDone;
    complain() << QStringLiteral("warning: the fit did not converge (%1); the best point found was written\n")
                      .arg(QString::fromStdString(message));
    return kExitFailed;
}

}  // namespace tessaly
