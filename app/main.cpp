#include <QApplication>

#include "app/mainform.h"

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    // Where the recent files are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    MainForm window;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    window.show();
    // `tessaly FILE` opens the spin system and shows its spectrum, as a
    // double-clicked document opens; a file that cannot be opened says why
    // and leaves the window empty.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && window.openSystem(arguments.at(1))) window.applyButton->click();
    return app.exec();
}
