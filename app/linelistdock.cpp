#include "app/linelistdock.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "simulation/linetable.h"

namespace {

QTableWidgetItem* numberItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

LineListDock::LineListDock(QWidget* parent) : QDockWidget(parent) {
    setupUi(this);
    linesTable->addAction(actionCopyLines);
    linesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(actionCopyLines, &QAction::triggered, this, &LineListDock::copyLines);
    connect(linesTable, &QTableWidget::itemSelectionChanged, this, &LineListDock::announceSelection);
}

void LineListDock::setLines(const std::vector<tessaly::BlockLine>& lines, double frequency,
                            const std::vector<tessaly::TableGroup>& groups) {
    groups_ = groups;
    sorted_ = lines;
    std::stable_sort(
        sorted_.begin(), sorted_.end(),
        [](const tessaly::BlockLine& a, const tessaly::BlockLine& b) { return a.frequency < b.frequency; });
    frequency_ = frequency;
    double strongest = 0.0;
    for (const tessaly::BlockLine& line : sorted_) strongest = std::max(strongest, line.intensity);

    {
        // Refilling is no choice of the user's: the marks go with the old lines.
        const QSignalBlocker quiet(linesTable);
        linesTable->clearContents();
        linesTable->setRowCount(int(sorted_.size()));
        for (int row = 0; row < int(sorted_.size()); ++row) {
            const tessaly::BlockLine& t = sorted_[size_t(row)];
            linesTable->setItem(row, 0, numberItem(QString::number(t.frequency, 'f', 4)));
            linesTable->setItem(row, 1, numberItem(QString::number(t.frequency / frequency, 'f', 5)));
            linesTable->setItem(row, 2, numberItem(QString::number(100.0 * t.intensity / strongest, 'f', 2)));
            linesTable->setItem(row, 3, numberItem(QString::number(t.from)));
            linesTable->setItem(row, 4, numberItem(QString::number(t.to)));
        }
    }
    // Every column whole, so the states stay readable beside the plot.
    linesTable->setMinimumWidth(linesTable->horizontalHeader()->length() +
                                linesTable->verticalScrollBar()->sizeHint().width() +
                                2 * linesTable->frameWidth());
    summaryLabel->setText(tr("%n transition(s) at %1 MHz", nullptr, int(sorted_.size())).arg(frequency));
    emit lineSelectionChanged({});
}

QString LineListDock::linesText() const {
    return QString::fromStdString(tessaly::line_table(sorted_, frequency_, groups_));
}

void LineListDock::copyLines() const {
    QApplication::clipboard()->setText(linesText());
}

void LineListDock::announceSelection() {
    QList<double> frequencies;
    const QList<QTableWidgetSelectionRange> ranges = linesTable->selectedRanges();
    for (const QTableWidgetSelectionRange& range : ranges)
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            if (row < int(sorted_.size())) frequencies << sorted_[size_t(row)].frequency;
    emit lineSelectionChanged(frequencies);
}
