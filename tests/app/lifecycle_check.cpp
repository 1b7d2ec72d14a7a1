// The program's whole life in one process, for the leak and memory checkers
// (AddressSanitizer/LeakSanitizer in the sanitizer build, valgrind in the
// other): static initialisation (the cached spin-1/2 matrices), a window
// that simulates every spin count and switches units, E&xit through the
// event loop, then the exit-time release of the operator caches and the two
// pools. Exits with 0 only if every run succeeded and the loop ended normally.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/mainform.h"
#include "mainformchecks.h"
#include "messageboxlog.h"

namespace {

// Fills the table of `spins` spins with distinct shifts and couplings, so that
// every coupling operator of that count takes part in the Hamiltonian.
void fillTable(MainForm& form, int spins) {
    form.spinsSpinBox->setValue(spins);
    for (int i = 0; i < spins; ++i) {
        editorAt(form, i, 1)->setValue(1.0 + 1.3 * i);
        for (int j = 0; j < i; ++j) editorAt(form, i, j + 2)->setValue(2.0 + i + 0.5 * j);
    }
}

// Every spin count, up and down again (the operator cache is rebuilt each
// time), then a unit switch there and back; returns what went wrong.
QString exercise(MainForm& form, const MessageBoxLog& boxes) {
    for (int spins : {1, 2, 3, 4, 5, 6, 7, 3, 1, 2}) {
        fillTable(form, spins);
        form.applyButton->click();
        if (boxes.count() > 0) return QStringLiteral("%1 spins: %2").arg(spins).arg(boxes.texts.first());
        if (const QString p = storeProblem(form.dataStore()); !p.isEmpty())
            return QStringLiteral("%1 spins: %2").arg(spins).arg(p);
    }
    form.changeUnits(1);
    form.changeUnits(0);
    return storeProblem(form.dataStore());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    MainForm window;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    window.show();

    MessageBoxLog boxes;
    QString problem;
    QTimer::singleShot(0, &window, [&] {
        problem = exercise(window, boxes);
        // The exercise's edits are not worth keeping: no question about saving them.
        window.setWindowModified(false);
        window.actionE_xit->trigger();
    });
    const int code = QApplication::exec();

    if (!problem.isEmpty()) {
        std::fprintf(stderr, "lifecycle_check: %s\n", qPrintable(problem));
        return 1;
    }
    if (code != 0 || window.isVisible()) {
        std::fprintf(stderr, "lifecycle_check: the event loop ended with %d\n", code);
        return 1;
    }
    return 0;
}
