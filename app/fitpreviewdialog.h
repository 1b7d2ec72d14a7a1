// FitPreviewDialog: a finished fit, shown before anything of it is taken:
// the verdict, and per parameter its start, fitted value and standard error.
// Apply accepts, Discard rejects. A fit that did not converge (or whose
// result is not to be trusted) offers Apply only once the user has ticked
// that it is wanted all the same.
#ifndef TESSALY_APP_FITPREVIEWDIALOG_H
#define TESSALY_APP_FITPREVIEWDIALOG_H

#include <QDialog>

#include "fit/fit.h"
#include "ui_fitpreviewdialog.h"

class QPushButton;

class FitPreviewDialog : public QDialog, public Ui::FitPreviewDialog {
    Q_OBJECT

  public:
    // `note` (may be empty) says what was assumed, e.g. the spectrum's frequency.
    FitPreviewDialog(QWidget* parent, const tessaly::FitResult& result, const QString& note);

    QPushButton* applyButton() const;
    QPushButton* discardButton() const;
};

#endif
