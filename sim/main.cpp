// tessaly-sim: the window's spectra from a spin-system file, without a window.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include "sim/importcommand.h"
#include "sim/eyringcommand.h"
#include "sim/fitcommand.h"
#include "sim/simcommand.h"
#include "sim/temporaryfiles.h"

namespace {

QStringList arguments_of(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Only pictures need the plot widget and so a platform: the offscreen one,
// unless another is asked for, needs no display. Its start-up notes about
// the desktop session (none on a build machine) would bury the tool's own
// messages, so they are dropped; errors still pass.
std::unique_ptr<QCoreApplication> make_application(int& argc, char* argv[], bool widgets) {
    if (!widgets) return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        });
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return app;
}

// A closed standard stream would hand its number to the next file opened, and
// the line table would land in that file. /dev/null opened read-only holds
// the number instead, and writing to it fails as writing to a closed stream
// does.
void hold_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int held = ::open("/dev/null", O_RDONLY);  // the lowest free number: fd
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Set by SIGINT during a fit; lock-free, so a signal handler may store to it.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

int main(int argc, char* argv[]) {
    hold_closed_standard_streams();
    // A reader that went away is a write error to report, after which the
    // temporary files are removed; the signal would kill the program first.
    std::signal(SIGPIPE, SIG_IGN);
    const bool widgets = tessaly::needs_widgets(arguments_of(argc, argv));
    const std::unique_ptr<QCoreApplication> app = make_application(argc, argv, widgets);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (tessaly::is_fit_command(arguments)) {
        // Ctrl-C ends a fit at its next iteration, with the best point so far written,
        // and a second one ends the program at once; while files are being written it removes them and ends the program, as SIGTERM does.
        tessaly::remove_temporaries_on_signals(&interrupted);
        return tessaly::run_fit_command(arguments, err, &interrupted);
    }
    tessaly::remove_temporaries_on_signals();
    if (tessaly::is_eyring_command(arguments)) return tessaly::run_eyring_command(arguments, err);
    if (tessaly::is_import_command(arguments)) return tessaly::run_import_command(arguments, err);
    return tessaly::run_command(arguments, err);
}
