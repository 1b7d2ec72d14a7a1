#include "app/parametersdialog.h"

#include <QIcon>

#include "simulation/acquisition.h"

parametersDialog::parametersDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    setupUi(this);
    setWindowTitle(tr("Parameters"));
    setWindowIcon(QIcon(QStringLiteral(":/images/j.png")));
    // The simulation library owns the ranges; tessaly-sim checks files against the same.
    npSpinBox->setRange(tessaly::limits::kMinPointsK, tessaly::limits::kMaxPointsK);
    swSpinBox->setRange(tessaly::limits::kMinWidthPpm, tessaly::limits::kMaxWidthPpm);
}
