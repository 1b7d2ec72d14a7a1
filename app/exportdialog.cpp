#include "app/exportdialog.h"

ExportDialog::ExportDialog(QWidget* parent, const QSize& size) : QDialog(parent) {
    setupUi(this);
    widthBox->setValue(size.width());
    heightBox->setValue(size.height());
    const auto pictureSizeApplies = [this] {
        widthBox->setEnabled(isPicture());
        heightBox->setEnabled(isPicture());
    };
    connect(formatBox, &QComboBox::currentIndexChanged, this, pictureSizeApplies);
    pictureSizeApplies();
}

QString ExportDialog::suffix() const {
    switch (format()) {
        case CsvPpm:
        case CsvHz:
            return QStringLiteral("csv");
        case Jcamp:
            return QStringLiteral("jdx");
        case Png:
            return QStringLiteral("png");
        case Svg:
            return QStringLiteral("svg");
        case Pdf:
            return QStringLiteral("pdf");
    }
    return QString();
}

QString ExportDialog::fileFilter() const {
    return formatBox->currentText() + QStringLiteral(" (*.") + suffix() + QLatin1Char(')');
}
