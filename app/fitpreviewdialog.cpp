/*
 * Shows a fit's verdict and table and turns the answer into the dialog's accept or reject.
 * Convergence decides which button is the default and whether Apply starts enabled.
 */
#include "app/fitpreviewdialog.h"

#include <QFontDatabase>
#include <QPushButton>

#include "session/fitsession.h"

FitPreviewDialog::FitPreviewDialog(QWidget* parent, const tessaly::FitResult& result, const QString& note)
    : QDialog(parent) {
    setupUi(this);
    setObjectName(QStringLiteral("fitResult"));
    QString verdict = QString::fromStdString(tessaly::fit_verdict(result));
    if (!note.isEmpty()) verdict += QStringLiteral(" (") + note + QLatin1Char(')');
    verdictLabel->setText(verdict);
    reportText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the table's columns
    reportText->setPlainText(QString::fromStdString(tessaly::fit_report_table(result)));
    applyButton()->setDefault(result.converged);
    discardButton()->setDefault(!result.converged);
    applyAnywayBox->setVisible(!result.converged);
    applyButton()->setEnabled(result.converged);
    // Follows the box both ways: clearing the tick locks Apply again.
    connect(applyAnywayBox, &QCheckBox::toggled, applyButton(), &QPushButton::setEnabled);
    // A button box emits neither accepted nor rejected for its Apply and Discard buttons, so both
    // are connected by their clicks.
    connect(applyButton(), &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(discardButton(), &QPushButton::clicked, this, &QDialog::reject);
}

// Null unless the form's button box holds a standard Apply button, which the constructor relies
// on.
QPushButton* FitPreviewDialog::applyButton() const {
    return buttonBox->button(QDialogButtonBox::Apply);
}

QPushButton* FitPreviewDialog::discardButton() const {
    return buttonBox->button(QDialogButtonBox::Discard);
}
