// Pictures of a run: the PNG has the asked size and the curve reaches the
// tallest peak where the view puts it; the PDF is a landscape A4 page.
#include "sim/plotexport.h"

#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "plot/plotview.h"
#include "session/simulationrun.h"
#include "simulation/spinsystemfile.h"

using tessaly::AxisUnits;
using tessaly::PlotSettings;

namespace {

// Antialiasing blends the curve's edge with white: blue enough, not exactly blue.
bool isBlue(QRgb c) {
    return qBlue(c) > 160 && qRed(c) < 100 && qGreen(c) < 100;
}

// AB quartet with its tallest lines near 1.01 and 1.09 ppm, on 8 K points.
tessaly::SimulationRun quartet() {
    return tessaly::run_simulation(tessaly::parse_spin_system(R"({"pointsK": 8,
        "spins": [{"label": "A", "shift": 1.0}, {"label": "B", "shift": 1.1}],
        "couplings": [{"between": ["A", "B"], "J": 10}]})"));
}

// Topmost blue pixel in columns [x − 2, x + 2], or −1.
int topOfCurve(const QImage& image, int x) {
    for (int y = 0; y < image.height(); ++y)
        for (int c = std::max(0, x - 2); c <= std::min(image.width() - 1, x + 2); ++c)
            if (isBlue(image.pixel(c, y))) return y;
    return -1;
}

int topmostBlueRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isBlue(image.pixel(x, y))) return y;
    return -1;
}

}  // namespace

class tst_PlotExport : public QObject {
    Q_OBJECT

  private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void pngShowsTheTallestPeakInItsColumn_data();
    void pngShowsTheTallestPeakInItsColumn();
    void pdfIsALandscapePage();
};

void tst_PlotExport::pngShowsTheTallestPeakInItsColumn_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("hz");
    QTest::addColumn<bool>("hasRange");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    QTest::newRow("default size, whole spectrum") << QSize(1200, 600) << false << false << 0.0 << 0.0;
    QTest::newRow("small, ranged") << QSize(400, 300) << false << true << 0.9 << 1.2;
    QTest::newRow("range given backwards, Hz") << QSize(640, 480) << true << true << 600.0 << 450.0;
}

void tst_PlotExport::pngShowsTheTallestPeakInItsColumn() {
    QFETCH(QSize, size);
    QFETCH(bool, hz);
    QFETCH(bool, hasRange);
    QFETCH(double, from);
    QFETCH(double, to);
    const tessaly::SimulationRun run = quartet();
    PlotSettings settings;
    settings.size = size;
    settings.units = hz ? AxisUnits::Hz : AxisUnits::Ppm;
    settings.hasRange = hasRange;
    settings.from = from;
    settings.to = to;

    const QImage image = QImage::fromData(tessaly::plot_png(run, settings), "PNG");
    QCOMPARE(image.size(), size);

    // Where the window's view puts the tallest point: the x range asked for
    // (else the whole abscissa), the intensity fitted 20 % below, 10 % above.
    const quorvex::List<double> x = tessaly::abscissa(run.acquisition, settings.units);
    const quorvex::List<double>& y = run.yvector;
    const unsigned peak = unsigned(std::max_element(y.begin(), y.end()) - y.begin());
    const double yMin = *std::min_element(y.begin(), y.end());
    PlotView view;
    view.setSize(size.width(), size.height());
    view.fitTo(hasRange ? std::min(from, to) : x[0], hasRange ? std::max(from, to) : x[x.size() - 1], yMin,
               y[peak]);
    const QPointF top = view.transform(x[peak], y[peak]);

    const int curveTop = topOfCurve(image, int(top.x()));
    QVERIFY2(std::abs(curveTop - int(top.y())) <= 3,
             qPrintable(QStringLiteral("curve top at row %1, peak expected at %2 in column %3")
                            .arg(curveTop)
                            .arg(top.y())
                            .arg(top.x())));
    QCOMPARE_GE(topmostBlueRow(image), int(top.y()) - 3);
}

// The page is paper, not the picture's size: a strip of 800 x 200 pixels
// still fills a page of A4 (842 x 595 points) in the C locale.
void tst_PlotExport::pdfIsALandscapePage() {
    PlotSettings settings;
    settings.size = QSize(800, 200);
    const QByteArray pdf = tessaly::plot_pdf(quartet(), settings, "quartet");
    QVERIFY(pdf.startsWith("%PDF-"));
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"))
            .match(QString::fromLatin1(pdf));
    QVERIFY(box.hasMatch());
    QCOMPARE(qRound(box.captured(1).toDouble()), 842);
    QCOMPARE(qRound(box.captured(2).toDouble()), 595);
}

QTEST_MAIN(tst_PlotExport)
#include "tst_plotexport.moc"
