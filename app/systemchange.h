// SystemChange: one step of the window's Undo/Redo. Every change of the spin
// system (a typed value, a label, the spin count, a setting, an applied fit,
// a file opened over it) is kept as the whole system before and after it,
// exactly, with the editor that held each; undoing restores the one before.
// Whole systems rather than per-edit commands: a system is small (a few
// hundred bytes for 16 spins), and one rule then serves every kind of edit,
// including those that move the system between the two editors.
//
// Consecutive changes of one and the same value within one edit (the
// keystrokes and arrow clicks in a field until it loses the focus, one drag
// of a slider or a marker) merge into one step; the window numbers its edits
// and a step merges only with one of the same number. A step that ends where
// it began is dropped.
#ifndef TESSALY_APP_SYSTEMCHANGE_H
#define TESSALY_APP_SYSTEMCHANGE_H

#include <QString>
#include <QUndoCommand>
#include <functional>

#include "exchange/exchangesystem.h"
#include "simulation/spinsystem.h"

// The window's system at one moment.
struct SystemSnapshot {
    tessaly::SpinSystem system;
    bool inMoleculeEditor = false;
    // A system under exchange, whose first species `system` is.
    std::optional<tessaly::ExchangeSystem> exchange;
};

bool sameSnapshot(const SystemSnapshot& a, const SystemSnapshot& b);

// The step that changes a single value between two snapshots of one system,
// named as Undo shows it ("Change shift of Hb", "Change J Ha–Hb", "Set rate
// of rotation", ...); empty when several values or the system's shape differ.
QString changedValue(const SystemSnapshot& before, const SystemSnapshot& after);

class SystemChange : public QUndoCommand {
  public:
    using Restore = std::function<void(const SystemSnapshot&)>;

    // `text` names the change in the Undo and Redo actions; empty: the value
    // changed. `edit` is the number of the user's edit that made it.
    SystemChange(SystemSnapshot before, SystemSnapshot after, Restore restore, const QString& text, unsigned edit);

    void undo() override { restore_(before_); }
    // The first redo is the push: the change is made already.
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

  private:
    SystemSnapshot before_;
    SystemSnapshot after_;
    Restore restore_;
    QString value_;     // changedValue(before_, after_), the merge key
    unsigned edit_;     // the edit that made it, the other merge key
    bool done_ = false;
};

#endif
