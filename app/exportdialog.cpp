/*
 * Fills the format list by counting through the ExportFormat values, so that a row's index is the
 * format that format() reads back.
 */
#include "app/exportdialog.h"

ExportDialog::ExportDialog(QWidget* parent, const QSize& size) : QDialog(parent) {
    setupUi(this);
    for (int k = 0; k < tessaly::kExportFormats; ++k)
        formatBox->addItem(tr(tessaly::export_format_info(tessaly::ExportFormat(k)).description));
    widthBox->setValue(size.width());
    heightBox->setValue(size.height());
    const auto pictureSizeApplies = [this] {
        const bool sized = tessaly::export_format_info(format()).sized;
        widthBox->setEnabled(sized);
        heightBox->setEnabled(sized);
    };
    // Connected after the list is filled, when the first entry has already been selected, so the
    // rule is applied once by hand below.
    connect(formatBox, &QComboBox::currentIndexChanged, this, pictureSizeApplies);
    pictureSizeApplies();
}

QString ExportDialog::suffix() const {
    return QString::fromLatin1(tessaly::export_format_info(format()).suffix);
}

QString ExportDialog::fileFilter() const {
    return formatBox->currentText() + QStringLiteral(" (*.") + suffix() + QLatin1Char(')');
}
