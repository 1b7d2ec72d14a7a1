// Whole-window consistency checks shared by the error and abuse tests. Each
// returns an empty text when all is well, otherwise what is wrong, so that a
// caller can add its own context (seed, step) to the failure message.
#ifndef TESSALY_TESTS_APP_MAINFORMCHECKS_H
#define TESSALY_TESTS_APP_MAINFORMCHECKS_H

#include <QString>
#include <cmath>

#include "app/mainform.h"
#include "app/tablespinbox.h"

inline tableSpinBox* editorAt(const MainForm& form, int row, int column) {
    return qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(row, column));
}

// The plot shows a finite, non-empty range with a positive x span.
inline QString viewProblem(const Plot2DWidget& plot) {
    const double limits[] = {plot.viewXMin(), plot.viewXMax(), plot.viewYMin(), plot.viewYMax()};
    for (double v : limits) {
        if (!std::isfinite(v)) return QStringLiteral("view limit %1 is not finite").arg(v);
    }
    if (!(plot.xSpan() > 0.0)) return QStringLiteral("x span %1 is not positive").arg(plot.xSpan());
    if (!(plot.viewYMax() > plot.viewYMin())) return QStringLiteral("y range is empty");
    if (!std::isfinite(plot.xPerPixel()) || !std::isfinite(plot.yPerPixel()))
        return QStringLiteral("pixel factors are not finite");
    return {};
}

// The spectrum, its abscissa and the settings they were computed for agree.
inline QString storeProblem(const DataStore& store) {
    const unsigned np = unsigned(store.np);
    if (store.yvector.size() != np)
        return QStringLiteral("yvector has %1 points, np is %2").arg(store.yvector.size()).arg(np);
    if (store.xvector.size() != np)
        return QStringLiteral("xvector has %1 points, np is %2").arg(store.xvector.size()).arg(np);
    for (unsigned k = 0; k < np; ++k) {
        if (!std::isfinite(store.yvector[k])) return QStringLiteral("yvector[%1] is not finite").arg(k);
    }
    if (np < 2) return {};
    // The last abscissa point is (np - 1) steps of swHz/np, in Hz or in ppm.
    const double unit = store.units == 1 ? 1.0 : store.frequency;
    const double expected = (np - 1) * (store.swHz / np) / unit;
    if (std::fabs(store.xvector[np - 1] - expected) > 1e-9 * expected)
        return QStringLiteral("abscissa ends at %1, not %2").arg(store.xvector[np - 1]).arg(expected);
    return {};
}

// The coupling table has the shape of the spin count: a label, a shift
// editor and the strictly lower triangle of coupling editors in each row.
inline QString tableProblem(const MainForm& form) {
    const QTableWidget* table = form.parametersTable;
    const int n = form.spinsSpinBox->value();
    if (table->rowCount() != n || table->columnCount() != n + 2)
        return QStringLiteral("table is %1 x %2 for %3 spins")
            .arg(table->rowCount())
            .arg(table->columnCount())
            .arg(n);
    for (int i = 0; i < n; ++i) {
        if (!table->item(i, 0)) return QStringLiteral("row %1 has no label").arg(i);
        for (int c = 1; c < n + 2; ++c) {
            const bool wanted = c == 1 || c - 2 < i;
            const tableSpinBox* editor = editorAt(form, i, c);
            if (wanted != (editor != nullptr)) return QStringLiteral("cell (%1, %2) is wrong").arg(i).arg(c);
            if (editor && (editor->value() < 0.0 || editor->value() > 100.0))
                return QStringLiteral("cell (%1, %2) holds %3").arg(i).arg(c).arg(editor->value());
        }
    }
    return {};
}

#endif
