#include "app/parametersdialog.h"

#include <QIcon>

parametersDialog::parametersDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    setupUi(this);
    setWindowTitle(tr("Parameters"));
    setWindowIcon(QIcon(QStringLiteral(":/images/j.png")));
}
