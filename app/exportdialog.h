// ExportDialog: what File › Export… writes, the spectrum as CSV (ppm or Hz)
// or JCAMP-DX, or the plot as a PNG, SVG or PDF picture of a chosen size.
#ifndef TESSALY_APP_EXPORTDIALOG_H
#define TESSALY_APP_EXPORTDIALOG_H

#include <QDialog>
#include <QSize>
#include <QString>

#include "session/exportformat.h"
#include "ui_exportdialog.h"

class ExportDialog : public QDialog, public Ui::ExportDialog {
    Q_OBJECT

  public:
    // size: the plot's present size, offered for pictures.
    ExportDialog(QWidget* parent, const QSize& size);

    // formatBox lists the formats in their order.
    tessaly::ExportFormat format() const { return tessaly::ExportFormat(formatBox->currentIndex()); }
    QSize pictureSize() const { return {widthBox->value(), heightBox->value()}; }
    // The file name filter of the chosen format, for the file dialog.
    QString fileFilter() const;
    QString suffix() const;
};

#endif
