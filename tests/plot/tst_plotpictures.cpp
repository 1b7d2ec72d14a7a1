// Exported pictures: text and lines grow with a large picture by the stated
// rule, and the PDF is a landscape paper page whatever the picture's size.
#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include "lorentzianstore.h"
#include "plot/plotpictures.h"
#include "plot/plotview.h"

namespace {

// Antialiased edges blend with white; these are more than half covered.
bool isBlue(QRgb c) {
    return qBlue(c) > 160 && qRed(c) < 100 && qGreen(c) < 100;
}
bool isRed(QRgb c) {
    return qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
}

// The Lorentzian store with nothing but a note, in a picture of `size`.
QImage picture(const QSize& size) {
    DataStore store;
    fillLorentzian(store);
    PlotDecorations decorations;
    decorations.xUnits = QStringLiteral("ppm");
    decorations.note = QStringLiteral("Δν/J = 3.14");
    PlotView view;
    view.setSize(size.width(), size.height());
    view.fitTo(0.0, 10.0, 0.0, 1.0);
    return plotImage(store, decorations, view);
}

// Height of the red note in the picture's top left quarter.
int noteHeight(const QImage& image) {
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height() / 4; ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            if (isRed(image.pixel(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top + 1;
}

// Rows the curve's baseline covers in a column far from the line.
int baselineThickness(const QImage& image) {
    const int x = image.width() / 10;
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) rows += isBlue(image.pixel(x, y));
    return rows;
}

// The PDF's page in points.
QSizeF mediaBox(const QByteArray& pdf) {
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"))
            .match(QString::fromLatin1(pdf));
    return box.hasMatch() ? QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble()) : QSizeF();
}

}  // namespace

class tst_PlotPictures : public QObject {
    Q_OBJECT

  private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void textAndLinesGrowWithThePicture_data();
    void textAndLinesGrowWithThePicture();
    void pdfIsALandscapePaperPage_data();
    void pdfIsALandscapePaperPage();
};

void tst_PlotPictures::textAndLinesGrowWithThePicture_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::newRow("as on screen") << QSize(1200, 600) << 1.0;
    QTest::newRow("never smaller") << QSize(400, 300) << 1.0;
    QTest::newRow("4000 wide") << QSize(4000, 2000) << 2000.0 / 600.0;
    QTest::newRow("a wide strip follows its height") << QSize(4000, 900) << 1.5;
    QTest::newRow("tall follows its width") << QSize(1800, 3000) << 3.0;
}

// Against the 800 x 400 picture, which is drawn at the screen's sizes.
void tst_PlotPictures::textAndLinesGrowWithThePicture() {
    constexpr double kTextTolerance = 0.12;  // relative; hinting rounds glyph heights
    constexpr double kLineTolerance = 1.5;   // pixels; antialiasing blurs both edges
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QCOMPARE(pictureScale(size), scale);
    const QImage small = picture(QSize(800, 400));
    const QImage large = picture(size);
    QCOMPARE(large.size(), size);
    const double text = noteHeight(large) / double(noteHeight(small));
    QVERIFY2(std::fabs(text / scale - 1.0) < kTextTolerance,
             qPrintable(QStringLiteral("note %1 times as tall").arg(text)));
    const int line = baselineThickness(large);
    QVERIFY2(
        std::fabs(line - scale * baselineThickness(small)) <= kLineTolerance,
        qPrintable(
            QStringLiteral("baseline %1 rows thick, %2 on screen").arg(line).arg(baselineThickness(small))));
}

void tst_PlotPictures::pdfIsALandscapePaperPage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QSizeF>("points");
    QTest::newRow("C: A4") << "C" << QSizeF(842, 595);
    QTest::newRow("German: A4") << "de_DE" << QSizeF(842, 595);
    QTest::newRow("British: A4") << "en_GB" << QSizeF(842, 595);
    QTest::newRow("American: Letter") << "en_US" << QSizeF(792, 612);
}

void tst_PlotPictures::pdfIsALandscapePaperPage() {
    QFETCH(QString, locale);
    QFETCH(QSizeF, points);
    QLocale::setDefault(QLocale(locale));
    DataStore store;
    fillLorentzian(store);
    PlotView view;
    view.setSize(300, 900);  // a picture's size has no say on paper
    view.fitTo(0.0, 10.0, 0.0, 1.0);
    const QSizeF page = mediaBox(plotPdf(store, PlotDecorations{}, view, QStringLiteral("line")));
    QCOMPARE(QSizeF(qRound(page.width()), qRound(page.height())), points);
}

QTEST_MAIN(tst_PlotPictures)
#include "tst_plotpictures.moc"
