// LineListDock: the lines of the last simulation as a chemist reads them
// (simulation/linelist.h): close lines merged, weak ones hidden unless asked
// for, in the plot's order (decreasing shift), with δ in ppm, ν in Hz,
// intensity relative to the strongest line, the nearest group and, for
// systems of single spins, the dominant spin flip. Selecting rows marks those
// lines on the plot (lineSelectionChanged); Ctrl+C copies the list as shown,
// the context menu also every transition as tessaly-sim --lines prints them.
#ifndef TESSALY_APP_LINELISTDOCK_H
#define TESSALY_APP_LINELISTDOCK_H

#include <QDockWidget>
#include <QList>
#include <vector>

#include "simulation/acquisition.h"
#include "simulation/blockspectrum.h"
#include "simulation/linelist.h"
#include "simulation/linetable.h"
#include "ui_linelistdock.h"

class LineListDock : public QDockWidget, public Ui::LineListDock {
    Q_OBJECT

  public:
    explicit LineListDock(QWidget* parent = nullptr);

    // Shows the lines of a run of `acquisition` of a system of these groups,
    // merging within a tenth of its point spacing; `flips` as line_flips
    // gives them (empty: no flip column entries).
    void setLines(const std::vector<tessaly::BlockLine>& lines, const tessaly::Acquisition& acquisition,
                  const std::vector<tessaly::TableGroup>& groups,
                  const std::vector<tessaly::FlippedLine>& flips = {});
    // The same at `frequency` MHz without the point spacing: only lines at
    // one frequency merge, and no flips.
    void setLines(const std::vector<tessaly::BlockLine>& lines, double frequency,
                  const std::vector<tessaly::TableGroup>& groups);
    // Every transition as text, as tessaly-sim --lines prints it.
    QString linesText() const;
    // The list as shown, as text (line_list_text).
    QString listText() const;

  public slots:
    void copyLines() const;
    void copyTransitions() const;

  signals:
    // The frequencies (Hz) of the selected rows; empty when none is selected.
    void lineSelectionChanged(const QList<double>& frequencies);

  private:
    void refill();
    void announceSelection();

    std::vector<tessaly::BlockLine> lines_;
    double frequency_ = 0.0;
    double mergeWithin_ = 0.0;
    std::vector<tessaly::TableGroup> groups_;
    std::vector<tessaly::FlippedLine> flips_;
    tessaly::LineList list_;
};

#endif
