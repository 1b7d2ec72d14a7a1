#include "app/exportdialog.h"

ExportDialog::ExportDialog(QWidget* parent, const QSize& size) : QDialog(parent) {
    setupUi(this);
    for (int k = 0; k < tessaly::kExportFormats; ++k)
        formatBox->addItem(tr(tessaly::export_format_info(tessaly::ExportFormat(k)).description));
    widthBox->setValue(size.width());
    heightBox->setValue(size.height());
    const auto pictureSizeApplies = [this] {
        widthBox->setEnabled(isPicture());
        heightBox->setEnabled(isPicture());
    };
    connect(formatBox, &QComboBox::currentIndexChanged, this, pictureSizeApplies);
    pictureSizeApplies();
}

bool ExportDialog::isPicture() const {
    return tessaly::export_format_info(format()).picture;
}

QString ExportDialog::suffix() const {
    return QString::fromLatin1(tessaly::export_format_info(format()).suffix);
}

QString ExportDialog::fileFilter() const {
    return formatBox->currentText() + QStringLiteral(" (*.") + suffix() + QLatin1Char(')');
}
