/*
 * Keeps one spin system, system_, and shows it in two tables, spins and couplings. A cell edit or
 * a button changes a copy of system_ and hands it to offer, which stores it and emits edited, or
 * keeps the old one and emits refused; the tables are then rewritten from system_. Couplings name
 * their groups by index, so code that inserts, removes or reorders groups must renumber the
 * couplings in the same copy. The tables are filled with their signals blocked, so that a fill is
 * not taken for an edit by the user.
 */
#include "app/moleculeeditor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <functional>
#include <algorithm>
#include <exception>
#include <utility>

#include "quorvex/base/exceptions.h"
#include "quorvex/spin/nucleus.h"
#include "simulation/limits.h"
#include "simulation/linetable.h"
#include "simulation/moleculelines.h"
#include "simulation/spinsystemfile.h"

namespace {

QString shortest(double v) {
    return QString::fromStdString(tessaly::shortest_text(v));
}

// A number as typed: the C form first (what files and tessaly-sim use), then
// the user's own.
bool readNumber(const QString& text, double* value) {
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) *value = QLocale().toDouble(text.trimmed(), &ok);
    return ok;
}

// The first label of the form H1, H2, … that no group has.
std::string freeLabel(const tessaly::SpinSystem& system) {
    // Ends after at most one try more than there are groups. With H1 and H3 present it returns H2,
    // filling the gap.
    for (int n = 1;; ++n) {
        const std::string label = "H" + std::to_string(n);
        if (std::none_of(system.groups.begin(), system.groups.end(),
                         [&label](const tessaly::SpinGroup& g) { return g.label == label; }))
            return label;
    }
}

// Renumbers the couplings after group `from` moved to `to` (or was removed, to < 0).
void remapCouplings(tessaly::SpinSystem& system, int from, int to) {
    auto& couplings = system.couplings;
    // Couplings of the removed group go first: the renumbering below leaves an index equal to
    // `from` alone, and it would then point at the group that moved into its place.
    if (to < 0)
        couplings.erase(std::remove_if(couplings.begin(), couplings.end(),
                                       [from](const tessaly::GroupCoupling& c) {
                                           return c.first == from || c.second == from;
                                       }),
                        couplings.end());
    for (tessaly::GroupCoupling& c : couplings)
        for (int* index : {&c.first, &c.second}) {
            // Removing group 1 turns the coupling (0, 3) into (0, 2). Moving 1 to 2 exchanges the
            // two indices, so (1, 3) becomes (2, 3) and (0, 2) becomes (0, 1); this matches a swap
            // of two groups, not a shift of a longer run.
            if (to < 0) {
                if (*index > from) --*index;
            } else if (*index == from) {
                *index = to;
            } else if (*index == to) {
                *index = from;
            }
        }
}

// Editors for the cells that take one of a few values: a list of nuclei or
// labels, a spin box for the count. Rows stay plain text until edited, so
// that a long system reads as a compact table.
class ChoiceDelegate : public QStyledItemDelegate {
  public:
    using Choices = std::function<QStringList(int column)>;  // empty: not a choice
    // countColumn is the column that gets the spin box; -1 matches no cell, for a table without a
    // count.
    ChoiceDelegate(QObject* parent, int countColumn, Choices choices)
        : QStyledItemDelegate(parent), countColumn_(countColumn), choices_(std::move(choices)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() == countColumn_) {
            auto* count = new QSpinBox(parent);
            count->setRange(1, tessaly::limits::kMaxGroupCount);
            return count;
        }
        // Asked for anew each time an editor opens, so the list can follow a system that has
        // changed since the table was set up.
        const QStringList choices = choices_(index.column());
        if (choices.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->addItems(choices);
        box->setMaxVisibleItems(16);
        return box;
    }
    // The editor's type, not the column, tells which case applies, so this and setModelData stay
    // in step with whatever createEditor made.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* count = qobject_cast<QSpinBox*>(editor))
            count->setValue(index.data().toString().toInt());
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writing to the model raises the table's itemChanged, which is how a choice made here reaches
    // spinItemChanged or couplingItemChanged.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* count = qobject_cast<QSpinBox*>(editor))
            model->setData(index, QString::number(count->value()));
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

  private:
    int countColumn_;
    Choices choices_;
};

QStringList nucleusNames() {
    QStringList names;
    // Nuclei are numbered from 1, so the last one is nucleus_count itself.
    for (unsigned n = 1; n <= quorvex::nucleus_count; ++n) names << QString::fromLatin1(quorvex::nucleus_label(n));
    return names;
}

}  // namespace

MoleculeEditor::MoleculeEditor(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    for (QTableWidget* table : {spinTable, couplingTable}) {
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(false);
    }
    // The table does not take ownership of its delegate; the editor does, as its parent.
    spinTable->setItemDelegate(new ChoiceDelegate(this, CountColumn, [](int column) {
        static const QStringList nuclei = nucleusNames();
        return column == NucleusColumn ? nuclei : QStringList();
    }));
    // Captures this rather than the labels, so the lists offer the spins of system_ as they are
    // when the cell is opened. The J column gets an empty list and with it the plain text editor.
    couplingTable->setItemDelegate(new ChoiceDelegate(this, -1, [this](int column) {
        QStringList labels;
        if (column == FirstColumn || column == SecondColumn)
            for (const tessaly::SpinGroup& g : system_.groups) labels << QString::fromStdString(g.label);
        return labels;
    }));
    connect(spinTable, &QTableWidget::itemChanged, this, &MoleculeEditor::spinItemChanged);
    connect(couplingTable, &QTableWidget::itemChanged, this, &MoleculeEditor::couplingItemChanged);
    // A double click on a label frames the spin's lines; a label is renamed
    // by typing over it or by a click on the selected cell.
    spinTable->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::SelectedClicked);
    // Double clicks are left out of the edit triggers above, so the columns other than the label
    // have to be opened for editing here.
    connect(spinTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == LabelColumn)
            emit spinActivated(row);
        else if (QTableWidgetItem* item = spinTable->item(row, column))
            spinTable->editItem(item);
    });
    connect(addSpinButton, &QPushButton::clicked, this, &MoleculeEditor::addSpin);
    connect(removeSpinButton, &QPushButton::clicked, this, &MoleculeEditor::removeSpin);
    connect(moveUpButton, &QPushButton::clicked, this, &MoleculeEditor::moveSpinUp);
    connect(moveDownButton, &QPushButton::clicked, this, &MoleculeEditor::moveSpinDown);
    connect(addCouplingButton, &QPushButton::clicked, this, &MoleculeEditor::addCoupling);
    connect(removeCouplingButton, &QPushButton::clicked, this, &MoleculeEditor::removeCoupling);
}

// Shows the system without the checks of offer and without emitting edited, which is kept for
// changes made in the editor.
void MoleculeEditor::setSystem(const tessaly::SpinSystem& system) {
    system_ = system;
    rebuild();
}

// The single gate for changes made here. It takes the candidate by value, so a refused one is
// simply dropped and system_ is untouched. Callers also pass system_ itself to put back a cell
// whose text could not be read.
bool MoleculeEditor::offer(tessaly::SpinSystem candidate) {
    QString why;
    try {
        tessaly::check_spin_system(candidate);
        tessaly::require_molecule_limits(candidate, {});
    } catch (const quorvex::MatrixException& e) {
        why = QString::fromStdString(e.message);
    } catch (const std::exception& e) {  // SpinSystemFileError, SimulationLimitError
        why = QString::fromLocal8Bit(e.what());
    }
    // Must be worked out before the move below, while system_ is still the old system and
    // candidate still holds its groups.
    const bool sameShape = candidate.groups.size() == system_.groups.size() &&
                           candidate.couplings.size() == system_.couplings.size();
    if (why.isEmpty()) system_ = std::move(candidate);
    // Either way the tables show system_ again: the accepted values in their
    // shortest form, or the ones from before a refused edit.
    if (sameShape)
        for (int row = 0; row < spinTable->rowCount(); ++row) fillSpinRow(row);
    else
        rebuild();
    // Needed after a change to a spin as well: coupling rows show labels, so renaming a group or
    // moving it changes their text.
    for (int row = 0; row < couplingTable->rowCount(); ++row) fillCouplingRow(row);
    if (!why.isEmpty()) {
        emit refused(why);
        return false;
    }
    // Sent last, when system_ and both tables agree, so a slot that reads system() sees the new
    // state.
    emit edited(system_);
    return true;
}

// Fits the row counts to system_ and gives new cells their items, which fillSpinRow and
// fillCouplingRow rely on. Items already there are reused. The loops run from the first to the
// last column of each enum, so a new column has to lie between those ends or move them.
void MoleculeEditor::rebuild() {
    const QSignalBlocker quietSpins(spinTable), quietCouplings(couplingTable);
    spinTable->setRowCount(int(system_.groups.size()));
    for (int row = 0; row < spinTable->rowCount(); ++row) {
        for (int column = LabelColumn; column <= WidthColumn; ++column)
            if (!spinTable->item(row, column)) spinTable->setItem(row, column, new QTableWidgetItem);
        fillSpinRow(row);
    }
    couplingTable->setRowCount(int(system_.couplings.size()));
    for (int row = 0; row < couplingTable->rowCount(); ++row) {
        for (int column = FirstColumn; column <= JColumn; ++column)
            if (!couplingTable->item(row, column)) couplingTable->setItem(row, column, new QTableWidgetItem);
        fillCouplingRow(row);
    }
    // The last spin cannot be removed; removeSpin holds to the same rule.
    removeSpinButton->setEnabled(system_.groups.size() > 1);
    removeCouplingButton->setEnabled(!system_.couplings.empty());
}

// The row must exist in both the table and system_. The blocker matters because offer calls this
// from inside an itemChanged handler: without it each setText that changes a cell would start
// another edit.
void MoleculeEditor::fillSpinRow(int row) {
    const QSignalBlocker quiet(spinTable);
    const tessaly::SpinGroup& group = system_.groups[size_t(row)];
    spinTable->item(row, LabelColumn)->setText(QString::fromStdString(group.label));
    spinTable->item(row, NucleusColumn)->setText(QString::fromStdString(group.nucleus));
    spinTable->item(row, CountColumn)->setText(QString::number(group.count));
    spinTable->item(row, ShiftColumn)->setText(shortest(group.shift));
    // An empty cell stands for no width of its own; spinItemChanged reads it back the same way.
    spinTable->item(row, WidthColumn)->setText(group.lineWidth ? shortest(*group.lineWidth) : QString());
}

void MoleculeEditor::fillCouplingRow(int row) {
    const QSignalBlocker quiet(couplingTable);
    // Indices are turned into labels here, so both must be valid positions in system_.groups.
    const tessaly::GroupCoupling& c = system_.couplings[size_t(row)];
    couplingTable->item(row, FirstColumn)->setText(QString::fromStdString(system_.groups[size_t(c.first)].label));
    couplingTable->item(row, SecondColumn)->setText(QString::fromStdString(system_.groups[size_t(c.second)].label));
    couplingTable->item(row, JColumn)->setText(shortest(c.j));
}

void MoleculeEditor::spinItemChanged(QTableWidgetItem* item) {
    const int row = item->row();
    if (row < 0 || row >= int(system_.groups.size())) return;
    // Only the copy is edited, so system_ still holds the last accepted values if the edit is
    // refused.
    tessaly::SpinSystem candidate = system_;
    tessaly::SpinGroup& group = candidate.groups[size_t(row)];
    const QString text = item->text().trimmed();
    double value = 0.0;
    switch (item->column()) {
        case LabelColumn:
            group.label = text.toStdString();
            break;
        case NucleusColumn:
            group.nucleus = text.toStdString();
            break;
        case CountColumn:
            // Text that is not a whole number becomes 0 here, without a message of its own.
            group.count = text.toInt();
            break;
        case ShiftColumn:
            if (!readNumber(text, &value)) {
                // The old text is put back first and the reason given after, so the cell already
                // shows the accepted shift when refused is handled.
                offer(system_);
                emit refused(tr("The shift of %1 must be a number.").arg(QString::fromStdString(group.label)));
                return;
            }
            group.shift = value;
            group.shiftError.reset();  // a new value, no longer the fit's
            break;
        case WidthColumn:
            // Clearing the cell removes the group's own width, which is different from a width of
            // 0.
            if (text.isEmpty()) {
                group.lineWidth.reset();
            } else if (readNumber(text, &value)) {
                group.lineWidth = value;
            } else {
                offer(system_);
                emit refused(tr("The line width of %1 must be a number of Hz, or empty for the spectrum's.")
                                 .arg(QString::fromStdString(group.label)));
                return;
            }
            break;
        default:
            return;
    }
    offer(std::move(candidate));
}

void MoleculeEditor::couplingItemChanged(QTableWidgetItem* item) {
    const int row = item->row();
    if (row < 0 || row >= int(system_.couplings.size())) return;
    tessaly::SpinSystem candidate = system_;
    tessaly::GroupCoupling& c = candidate.couplings[size_t(row)];
    // The two label columns are turned back into a group index by looking the label up; the first
    // group with that exact label is taken, and case matters.
    if (item->column() != JColumn) {
        const std::string label = item->text().trimmed().toStdString();
        const auto group = std::find_if(candidate.groups.begin(), candidate.groups.end(),
                                        [&label](const tessaly::SpinGroup& g) { return g.label == label; });
        if (group == candidate.groups.end()) {
            offer(system_);
            emit refused(tr("No spin is labelled %1.").arg(item->text()));
            return;
        }
        (item->column() == FirstColumn ? c.first : c.second) = int(group - candidate.groups.begin());
        offer(std::move(candidate));
        return;
    }
    double value = 0.0;
    if (!readNumber(item->text(), &value)) {
        offer(system_);
        emit refused(tr("J must be a number of Hz."));
        return;
    }
    c.j = value;
    // The error belonged to the value before the edit, as with a shift typed by hand.
    c.jError.reset();
    offer(std::move(candidate));
}

// Returns the row of the first selected cell, else the current row, which is -1 when the table has
// no current cell. Callers must handle -1.
int MoleculeEditor::selectedSpin() const {
    const QList<QTableWidgetItem*> items = spinTable->selectedItems();
    if (!items.isEmpty()) return items.front()->row();
    return spinTable->currentRow();
}

void MoleculeEditor::addSpin() {
    tessaly::SpinSystem candidate = system_;
    const int at = selectedSpin();
    tessaly::SpinGroup group;
    group.label = freeLabel(candidate);
    // In the middle of the spectrum, where it is seen at once.
    group.shift = candidate.settings.widthPpm / 2.0;
    // The new spin goes below the selected one, or at the end when none is selected.
    const int row = at < 0 ? int(candidate.groups.size()) : at + 1;
    candidate.groups.insert(candidate.groups.begin() + row, group);
    // Groups from the new row on have moved down by one. With the new spin at row 2, the coupling
    // (1, 2) becomes (1, 3).
    for (tessaly::GroupCoupling& c : candidate.couplings) {
        if (c.first >= row) ++c.first;
        if (c.second >= row) ++c.second;
    }
    if (offer(std::move(candidate))) spinTable->selectRow(row);
}

void MoleculeEditor::removeSpin() {
    const int at = selectedSpin();
    if (at < 0 || system_.groups.size() <= 1) return;
    tessaly::SpinSystem candidate = system_;
    candidate.groups.erase(candidate.groups.begin() + at);
    remapCouplings(candidate, at, -1);
    // Selects the spin that took the removed one's place, or the new last one: removing row 2 of
    // three selects row 1.
    if (offer(std::move(candidate))) spinTable->selectRow(std::min(at, spinTable->rowCount() - 1));
}

void MoleculeEditor::moveSpin(int step) {
    const int at = selectedSpin();
    const int to = at + step;
    // at is tested as well as to, since with nothing selected a step of +1 gives -1 + 1 = 0, a
    // valid row.
    if (at < 0 || to < 0 || to >= int(system_.groups.size())) return;
    tessaly::SpinSystem candidate = system_;
    std::swap(candidate.groups[size_t(at)], candidate.groups[size_t(to)]);
    // The couplings follow their spins to the new rows; without this they would join whichever
    // spins now stand at the old indices.
    remapCouplings(candidate, at, to);
    if (offer(std::move(candidate))) spinTable->selectRow(to);
}

void MoleculeEditor::addCoupling() {
    // The first pair not coupled yet, at 0 Hz, ready for its value.
    const int n = int(system_.groups.size());
    // Pairs are tried in the order (0, 1), (0, 2), (1, 2), (0, 3), so those among the upper rows
    // are filled first.
    for (int second = 1; second < n; ++second)
        for (int first = 0; first < second; ++first) {
            const bool coupled = std::any_of(
                system_.couplings.begin(), system_.couplings.end(), [first, second](const tessaly::GroupCoupling& c) {
                    // Compares the pairs without regard to order: a coupling entered as (2, 0)
                    // counts as (0, 2).
                    return std::minmax(c.first, c.second) == std::minmax(first, second);
                });
            if (coupled) continue;
            tessaly::SpinSystem candidate = system_;
            candidate.couplings.push_back({first, second, 0.0});
            if (offer(std::move(candidate))) {
                // The coupling was appended, so it is the last row once offer has rebuilt the
                // table.
                const int row = couplingTable->rowCount() - 1;
                couplingTable->selectRow(row);
                couplingTable->editItem(couplingTable->item(row, JColumn));
            }
            return;
        }
    // Also reached with a single spin, where there is no pair to try.
    emit refused(tr("Every pair of spins is coupled already."));
}

void MoleculeEditor::removeCoupling() {
    const QList<QTableWidgetItem*> items = couplingTable->selectedItems();
    // Falls back to the current row as selectedSpin does, and the range test below covers -1 and
    // an empty list.
    const int at = !items.isEmpty() ? items.front()->row() : couplingTable->currentRow();
    if (at < 0 || at >= int(system_.couplings.size())) return;
    tessaly::SpinSystem candidate = system_;
    candidate.couplings.erase(candidate.couplings.begin() + at);
    offer(std::move(candidate));
}
