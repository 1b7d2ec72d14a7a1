/*
 * Converts a pointer abscissa into ppm and Hz, samples the simulated curve and the first trace
 * there, and formats the result as text. A value that is absent stays an empty optional, and
 * readoutText then leaves its part out.
 */
#include "plot/cursorreadout.h"

#include <algorithm>

#include "plot/datastore.h"
#include "plot/plotcurve.h"
#include "plot/plotview.h"

CursorReadout readoutAt(double x, const DataStore& store, const std::vector<PlotTrace>& traces,
                        const PlotView& view) {
    CursorReadout r;
    const bool hz = store.units == 1;
    r.ppm = hz ? x / store.frequency : x;
    r.hz = hz ? x : x * store.frequency;
    const std::size_t points = std::min(store.xvector.size(), store.yvector.size());
    r.simulated = interpolateAt(store.xvector.vector(), store.yvector.vector(), points, x);
    if (!traces.empty()) {
        const PlotTrace& trace = traces.front();
        const std::size_t n = std::min(trace.ppm.size(), trace.y.size());
        // Traces are looked up by ppm even when the store is in Hz: at 400 MHz, x = 1300 is
        // searched for as 3.25.
        if (const auto y = interpolateAt(trace.ppm.data(), trace.y.data(), n, r.ppm))
            r.measured = *y * traceFactor(trace, store, view);
    }
    return r;
}

QString readoutText(const CursorReadout& r) {
    QString text = QStringLiteral("δ %1 ppm   ν %2 Hz").arg(r.ppm, 0, 'f', 4).arg(r.hz, 0, 'f', 2);
    if (r.simulated) text += QStringLiteral("   I %1").arg(*r.simulated, 0, 'g', 4);
    if (r.measured) text += QStringLiteral("   measured %1").arg(*r.measured, 0, 'g', 4);
    return text;
}
