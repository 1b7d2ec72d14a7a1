// MoleculeEditor: a whole spin system as chemists write one, for what the
// coupling table cannot hold: one row per spin or group of equivalent nuclei
// (label, nucleus, count, shift and, where it differs from the spectrum's,
// its own line width) and the couplings as a list by label, over the ranges
// of the spin-system file and at full precision (values are shown in the
// shortest form that reads back to the same double, so nothing is rounded
// away by looking at it).
//
// The editor shows a system (setSystem) and offers every edit as the whole
// new system (edited). An edit that breaks a rule of the spin-system file or
// the simulation's limits is taken back in place and named (refused); the
// system shown is then the one before it.
#ifndef TESSALY_APP_MOLECULEEDITOR_H
#define TESSALY_APP_MOLECULEEDITOR_H

#include <QWidget>

#include "simulation/spinsystem.h"
#include "ui_moleculeeditor.h"

class MoleculeEditor : public QWidget, public Ui::MoleculeEditor {
    Q_OBJECT

  public:
    enum SpinColumn { LabelColumn, NucleusColumn, CountColumn, ShiftColumn, WidthColumn };
    enum CouplingColumn { FirstColumn, SecondColumn, JColumn };

    explicit MoleculeEditor(QWidget* parent = nullptr);

    void setSystem(const tessaly::SpinSystem& system);
    const tessaly::SpinSystem& system() const { return system_; }

  public slots:
    void addSpin();
    void removeSpin();
    void moveSpinUp() { moveSpin(-1); }
    void moveSpinDown() { moveSpin(+1); }
    void addCoupling();
    void removeCoupling();

  signals:
    void edited(const tessaly::SpinSystem& system);
    void refused(const QString& why);
    // A spin's label was double-clicked: frame its lines.
    void spinActivated(int group);

  private:
    // Checks `candidate` and shows it, or shows the system before and says why.
    bool offer(tessaly::SpinSystem candidate);
    void rebuild();
    void fillSpinRow(int row);
    void fillCouplingRow(int row);
    void spinItemChanged(QTableWidgetItem* item);
    void couplingItemChanged(QTableWidgetItem* item);
    void moveSpin(int step);
    int selectedSpin() const;

    tessaly::SpinSystem system_;
};

#endif
