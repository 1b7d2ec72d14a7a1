// LineListDock: the transitions of the last simulation, one row each, sorted
// by frequency: ν in Hz, δ in ppm, intensity relative to the strongest line
// and the two eigenstates joined. Selecting rows marks those lines on the
// plot (lineSelectionChanged); Ctrl+C or the context menu copies the whole
// table as text, in the form tessaly-sim prints with --lines.
#ifndef TESSALY_APP_LINELISTDOCK_H
#define TESSALY_APP_LINELISTDOCK_H

#include <QDockWidget>
#include <QList>
#include <vector>

#include "simulation/blockspectrum.h"
#include "simulation/linetable.h"
#include "ui_linelistdock.h"

class LineListDock : public QDockWidget, public Ui::LineListDock {
    Q_OBJECT

  public:
    explicit LineListDock(QWidget* parent = nullptr);

    // Shows the lines of a run at `frequency` MHz of a system of these groups.
    void setLines(const std::vector<tessaly::BlockLine>& lines, double frequency,
                  const std::vector<tessaly::TableGroup>& groups);
    // The table as text, as tessaly-sim --lines prints it.
    QString linesText() const;

  public slots:
    void copyLines() const;

  signals:
    // The frequencies (Hz) of the selected rows; empty when none is selected.
    void lineSelectionChanged(const QList<double>& frequencies);

  private:
    void announceSelection();

    std::vector<tessaly::BlockLine> sorted_;
    double frequency_ = 0.0;
    std::vector<tessaly::TableGroup> groups_;
};

#endif
