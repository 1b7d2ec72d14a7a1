// tessaly-sim: the window's spectra from a spin-system file, without a window.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "sim/simcommand.h"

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

}  // namespace

int main(int argc, char* argv[]) {
    const bool widgets = tessaly::needs_widgets(arguments_of(argc, argv));
    const std::unique_ptr<QCoreApplication> app = make_application(argc, argv, widgets);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tessaly::run_command(QCoreApplication::arguments(), out, err);
}
