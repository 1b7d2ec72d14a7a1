/*
 * Builds synthetic traces from the curve in a DataStore and checks that TraceSummary gives the
 * same answers as a plain loop over the points. measured makes the trace, rebuild prepares the
 * summary from trace and store, and the queries are then compared over 200 random spans per table
 * row. Index ranges are half-open, while spans in x include both ends. A summary holds for the
 * trace, store state and flags it was rebuilt with, which is what describes reports.
 */
#include <QTest>
#include <cmath>
#include <random>

#include "lorentzianstore.h"
#include "plot/plotpainter.h"
#include "plot/tracesummary.h"

// The summary a trace is drawn from, against every point read one by one:
// the points in a range, the least-squares factor, and the extremes of the
// trace and of its residual over any span, at any factor.
class tst_TraceSummary : public QObject {
    Q_OBJECT

  private slots:
    void agreesWithEveryPoint_data();
    void agreesWithEveryPoint();
    void followsTheCurve();
};

namespace {

// A measurement of the store's line (0 to 10 ppm) from `from` to `to` ppm in
// `points` steps: `scale` times the line, noise of `noise`, and a floor of
// exact zeros where `zeros` (a curve reaching nothing, a blank region).
PlotTrace measured(const DataStore& store, double from, double to, int points, double scale, double noise,
                   bool zeros) {
    // The fixed seed repeats the same noise on each run, so a failing row can be reproduced.
    std::mt19937 random(11);
    std::normal_distribution<double> normal(0.0, 1.0);
    PlotTrace trace;
    for (int k = 0; k < points; ++k) {
        // Dividing by points - 1 puts the last point exactly on `to`; it needs at least two
        // points.
        const double x = from + (to - from) * k / (points - 1);
        const std::size_t n = store.xvector.size();
        // Beyond the ends of the curve the line counts as 0, so the trace there is noise alone.
        const double c = interpolateAt(store.xvector.vector(), store.yvector.vector(), n, x).value_or(0.0);
        trace.ppm.push_back(x);
        trace.y.push_back(zeros && std::fabs(x - 5.0) > 1.0 ? 0.0 : scale * c + noise * normal(random));
    }
    return trace;
}

}  // namespace

void tst_TraceSummary::agreesWithEveryPoint_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("noise");
    QTest::addColumn<bool>("zeros");
    QTest::addColumn<int>("units");
    QTest::newRow("on the curve's range, noisy") << 0.0 << 9.99 << 5000 << 0.01 << false << 0;
    QTest::newRow("wider than the curve (partial blocks)") << -3.0 << 13.0 << 7001 << 0.01 << false << 0;
    QTest::newRow("no noise: hulls of a smooth line") << -0.5 << 10.5 << 4097 << 0.0 << false << 0;
    QTest::newRow("exact zeros: repeated points") << 0.0 << 9.99 << 3000 << 0.0 << true << 0;
    QTest::newRow("in Hz") << -1.0 << 11.0 << 6000 << 0.05 << false << 1;
    QTest::newRow("coarser than the curve") << 0.0 << 9.99 << 300 << 0.01 << false << 0;
}

void tst_TraceSummary::agreesWithEveryPoint() {
    constexpr double kRelative = 1e-12;  // sums and differences of a few thousand terms
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, points);
    QFETCH(double, noise);
    QFETCH(bool, zeros);
    QFETCH(int, units);
    DataStore store;
    fillLorentzian(store);
    // The trace has to be made while the store's x is still in ppm, as measured looks the curve up
    // by ppm. Its own positions stay in ppm afterwards, which leaves the conversion to Hz to the
    // summary.
    const PlotTrace trace = measured(store, from, to, points, 0.5, noise, zeros);
    store.units = units;
    const double unit = units == 1 ? store.frequency : 1.0;
    if (units == 1)
        for (unsigned k = 0; k < store.xvector.size(); ++k) store.xvector[k] *= unit;
    TraceSummary summary;
    summary.rebuild(trace, store, true, true);
    QVERIFY(summary.describes(trace, store, true, true));

    // The curve at every point, as interpolateAt gives it.
    std::vector<std::optional<double>> curve;
    for (int k = 0; k < points; ++k)
        curve.push_back(interpolateAt(store.xvector.vector(), store.yvector.vector(), store.xvector.size(),
                                      trace.ppm[std::size_t(k)] * unit));
    const IndexRange reached = summary.curveRange();
    for (int k = 0; k < points; ++k) {
        // Also proves that the points the curve reaches form one unbroken run, which a single
        // index range can describe.
        QCOMPARE(curve[std::size_t(k)].has_value(), k >= reached.first && k < reached.last);
        if (curve[std::size_t(k)]) QCOMPARE(summary.curveAt(k), *curve[std::size_t(k)]);
    }

    std::mt19937 random(5);
    // Spans may start or end up to 1 ppm outside the trace, so some cover it only in part and some
    // may hold no point.
    std::uniform_real_distribution<double> at(from - 1.0, to + 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        const double one = at(random) * unit, other = at(random) * unit;
        const double low = std::min(one, other), high = std::max(one, other);
        // Points in [low, high], and the factor over them.
        IndexRange inside{points, 0};
        double curveTrace = 0.0, curveCurve = 0.0;
        for (int k = 0; k < points; ++k) {
            const double x = trace.ppm[std::size_t(k)] * unit;
            if (x < low || x > high) continue;
            // The starting value {points, 0} has first above last and so marks an empty range
            // until a point is found.
            inside = {std::min(inside.first, k), k + 1};
            // Points beyond the curve count as inside the span but add nothing to the sums of the
            // factor.
            if (!curve[std::size_t(k)]) continue;
            curveTrace += *curve[std::size_t(k)] * trace.y[std::size_t(k)];
            curveCurve += *curve[std::size_t(k)] * *curve[std::size_t(k)];
        }
        const IndexRange within = summary.within(low, high);
        if (inside.first < inside.last) {
            QCOMPARE(within.first, inside.first);
            QCOMPARE(within.last, inside.last);
        } else {
            // For a span without points only emptiness is required, not where the empty range
            // lies.
            QCOMPARE(within.first, within.last);
        }
        // Least squares of trace - curve / f gives f = sum(curve²) / sum(curve * trace). A
        // noiseless trace at half the curve's height gives 2. Where a sum is not positive the
        // factor is 1.
        const double expected = curveTrace > 0.0 && curveCurve > 0.0 ? curveCurve / curveTrace : 1.0;
        QVERIFY2(std::fabs(summary.factor(low, high) - expected) <= kRelative * expected,
                 qPrintable(QStringLiteral("factor %1, expected %2").arg(summary.factor(low, high)).arg(expected)));

        // Extremes over a span of the points the curve reaches.
        const int a = std::uniform_int_distribution<int>(reached.first, reached.last - 1)(random);
        const int b = std::uniform_int_distribution<int>(a + 1, reached.last)(random);
        // At 0.01 the curve outweighs the trace a hundredfold, at 300 it almost vanishes, and at 2
        // it cancels the half-height line, leaving noise or rounding.
        for (double f : {0.01, 1.0, 2.0, 300.0}) {
            double lowest = INFINITY, highest = -INFINITY, lowestT = INFINITY, highestT = -INFINITY;
            for (int k = a; k < b; ++k) {
                const double v = trace.y[std::size_t(k)] - *curve[std::size_t(k)] / f;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
                lowestT = std::min(lowestT, trace.y[std::size_t(k)]);
                highestT = std::max(highestT, trace.y[std::size_t(k)]);
            }
            // Starting from -1 makes an index that was never set fail the range check below.
            int lo = -1, hi = -1;
            summary.residualExtremes(a, b, f, lo, hi);
            QVERIFY(lo >= a && lo < b && hi >= a && hi < b);
            // The added 1 keeps the tolerance from shrinking to nothing when the residual is close
            // to zero, as at factor 2 without noise.
            const double scale = 1.0 + std::fabs(highest) + std::fabs(lowest);
            auto value = [&](int k) { return trace.y[std::size_t(k)] - summary.curveAt(k) / f; };
            // Values are compared, not indices, since several points can share an extreme, as in
            // the row of exact zeros.
            QVERIFY2(std::fabs(value(lo) - lowest) <= kRelative * scale,
                     qPrintable(QStringLiteral("[%1, %2) at %3: lowest %4, expected %5")
                                    .arg(a).arg(b).arg(f).arg(value(lo)).arg(lowest)));
            QVERIFY2(std::fabs(value(hi) - highest) <= kRelative * scale,
                     qPrintable(QStringLiteral("[%1, %2) at %3: highest %4, expected %5")
                                    .arg(a).arg(b).arg(f).arg(value(hi)).arg(highest)));
            summary.traceExtremes(a, b, lo, hi);
            QCOMPARE(trace.y[std::size_t(lo)], lowestT);
            QCOMPARE(trace.y[std::size_t(hi)], highestT);
        }
    }
}

// A new curve (another revision, other units) is not described until
// rebuilt; a copied trace, whose points are new storage, starts afresh.
void tst_TraceSummary::followsTheCurve() {
    DataStore store;
    fillLorentzian(store);
    const PlotTrace trace = measured(store, 0.0, 9.99, 1000, 0.5, 0.0, false);
    TraceSummary summary;
    summary.rebuild(trace, store, true, false);
    QVERIFY(summary.describes(trace, store, true, false));
    // A summary built without the last flag does not serve a caller that sets it.
    QVERIFY(!summary.describes(trace, store, true, true));
    ++store.revision;
    // The revision matters only when the third argument is set; without it the summary still
    // holds.
    QVERIFY(summary.describes(trace, store, false, false));
    QVERIFY(!summary.describes(trace, store, true, false));
    // Rebuilding first clears the revision mismatch, so the change of units alone has to be
    // noticed next, even with both flags off.
    summary.rebuild(trace, store, true, false);
    store.units = 1;
    QVERIFY(!summary.describes(trace, store, false, false));
    const PlotTrace copy = trace;
    QVERIFY(!summary.describes(copy, store, false, false));
}

QTEST_MAIN(tst_TraceSummary)
#include "tst_tracesummary.moc"
