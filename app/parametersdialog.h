// parametersDialog: asks for the number of spectrum points (in units of 1024)
// and the spectral width in ppm. Its owner reads npSpinBox and swSpinBox
// after exec() returns; the dialog keeps no state of its own.
#ifndef TESSALY_APP_PARAMETERSDIALOG_H
#define TESSALY_APP_PARAMETERSDIALOG_H

#include <QDialog>

#include "ui_parametersdialog.h"

class parametersDialog : public QDialog, public Ui::parametersDialog {
    Q_OBJECT

  public:
    explicit parametersDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

#endif
