// ExportDialog: what File › Export… writes, the spectrum as CSV (ppm or Hz)
// or JCAMP-DX, or the plot as a PNG, SVG or PDF picture of a chosen size.
#ifndef TESSALY_APP_EXPORTDIALOG_H
#define TESSALY_APP_EXPORTDIALOG_H

#include <QDialog>
#include <QSize>
#include <QString>

#include "ui_exportdialog.h"

class ExportDialog : public QDialog, public Ui::ExportDialog {
    Q_OBJECT

  public:
    // The rows of formatBox, in order.
    enum Format { CsvPpm, CsvHz, Jcamp, Png, Svg, Pdf };

    // size: the plot's present size, offered for pictures.
    ExportDialog(QWidget* parent, const QSize& size);

    Format format() const { return Format(formatBox->currentIndex()); }
    QSize pictureSize() const { return {widthBox->value(), heightBox->value()}; }
    bool isPicture() const { return format() >= Png; }
    // The file name filter of the chosen format, for the file dialog.
    QString fileFilter() const;
    QString suffix() const;
};

#endif
