/*
 * Keeps the inputs of the last simulation and derives the table from them. Both setLines overloads
 * store their arguments and call refill, which reads the two checkboxes, rebuilds list_ and
 * rewrites the rows; toggling a checkbox repeats this on the stored data. Row r of the table must
 * stay list_.lines[r], because announceSelection turns selected rows into frequencies by that
 * index. Of the copy commands, one takes the reduced list_, the other the full lines_.
 */
#include "app/linelistdock.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// The cell has no owner until setItem hands it to the table, which deletes it when the contents
// are cleared.
QTableWidgetItem* item(const std::string& text, Qt::Alignment alignment) {
    auto* cell = new QTableWidgetItem(QString::fromStdString(text));
    cell->setTextAlignment(alignment | Qt::AlignVCenter);
    return cell;
}

}  // namespace

LineListDock::LineListDock(QWidget* parent) : QDockWidget(parent) {
    setupUi(this);
    linesTable->addAction(actionCopyLines);
    linesTable->addAction(actionCopyTransitions);
    // Every column as wide as its contents: a stretched last column would
    // push the flips away from the numbers they belong to.
    linesTable->horizontalHeader()->setStretchLastSection(false);
    // In this mode the header sets the widths itself, so its length in refill is the room the
    // contents need.
    linesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(actionCopyLines, &QAction::triggered, this, &LineListDock::copyLines);
    connect(actionCopyTransitions, &QAction::triggered, this, &LineListDock::copyTransitions);
    connect(mergeCheckBox, &QCheckBox::toggled, this, &LineListDock::refill);
    connect(weakCheckBox, &QCheckBox::toggled, this, &LineListDock::refill);
    connect(linesTable, &QTableWidget::itemSelectionChanged, this, &LineListDock::announceSelection);
}

void LineListDock::setLines(const std::vector<tessaly::BlockLine>& lines,
                            const tessaly::Acquisition& acquisition,
                            const std::vector<tessaly::TableGroup>& groups,
                            const std::vector<tessaly::FlippedLine>& flips) {
    lines_ = lines;
    frequency_ = acquisition.frequency;
    mergeWithin_ = tessaly::merge_distance(acquisition);
    groups_ = groups;
    flips_ = flips;
    refill();
}

void LineListDock::setLines(const std::vector<tessaly::BlockLine>& lines, double frequency,
                            const std::vector<tessaly::TableGroup>& groups) {
    lines_ = lines;
    frequency_ = frequency;
    // The distance and the flips of an earlier run are reset here, or refill would apply them to
    // these lines.
    mergeWithin_ = 0.0;
    groups_ = groups;
    flips_.clear();
    refill();
}

// Rebuilds list_ first, since the rows and the summary are both written from it. Filtering starts
// from lines_ each time, so a line hidden or merged before comes back when its checkbox changes.
void LineListDock::refill() {
    tessaly::LineListOptions options;
    options.mergeWithin = mergeWithin_;
    options.merge = mergeCheckBox->isChecked();
    options.showWeak = weakCheckBox->isChecked();
    list_ = tessaly::line_list(lines_, frequency_, groups_, options, flips_);

    {
        // Refilling is no choice of the user's: the marks go with the old rows.
        const QSignalBlocker quiet(linesTable);
        // Removes the old cells before the row count changes, so none of them shows in a shorter
        // or longer list.
        linesTable->clearContents();
        linesTable->setRowCount(int(list_.lines.size()));
        for (int row = 0; row < int(list_.lines.size()); ++row) {
            const tessaly::ListedCells c =
                tessaly::listed_cells(list_.lines[size_t(row)], frequency_, groups_);
            linesTable->setItem(row, 0, item(c.ppm, Qt::AlignRight));
            linesTable->setItem(row, 1, item(c.hz, Qt::AlignRight));
            linesTable->setItem(row, 2, item(c.percent, Qt::AlignRight));
            linesTable->setItem(row, 3, item(c.group, Qt::AlignLeft));
            linesTable->setItem(row, 4, item(c.flip, Qt::AlignLeft));
        }
    }
    // Every column whole, so the assignments stay readable beside the plot.
    linesTable->setMinimumWidth(linesTable->horizontalHeader()->length() +
                                linesTable->verticalScrollBar()->sizeHint().width() +
                                2 * linesTable->frameWidth());
    QString summary = tr("%n line(s) of %1 transition(s) at %2 MHz", nullptr, int(list_.lines.size()))
                          .arg(list_.transitions)
                          .arg(frequency_);
    // The count of hidden lines is added only when there are some, so the summary stays short
    // otherwise.
    if (list_.hidden > 0) summary += tr("; %n weak hidden", nullptr, list_.hidden);
    summaryLabel->setText(summary);
    // Sent by hand because the table's own selection signal was blocked above; the empty list
    // tells listeners that no row is selected now.
    emit lineSelectionChanged({});
}

QString LineListDock::linesText() const {
    return QString::fromStdString(tessaly::line_table(lines_, frequency_, groups_));
}

QString LineListDock::listText() const {
    return QString::fromStdString(tessaly::line_list_text(list_, frequency_, groups_));
}

void LineListDock::copyLines() const {
    QApplication::clipboard()->setText(listText());
}

void LineListDock::copyTransitions() const {
    QApplication::clipboard()->setText(linesText());
}

// Selected rows come as blocks with both ends included: blocks 0 to 1 and 4 to 4 give the
// frequencies of rows 0, 1 and 4. The bound check skips a row that list_ does not have. An empty
// selection emits an empty list.
void LineListDock::announceSelection() {
    QList<double> frequencies;
    const QList<QTableWidgetSelectionRange> ranges = linesTable->selectedRanges();
    for (const QTableWidgetSelectionRange& range : ranges)
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            if (row < int(list_.lines.size())) frequencies << list_.lines[size_t(row)].frequency;
    emit lineSelectionChanged(frequencies);
}
