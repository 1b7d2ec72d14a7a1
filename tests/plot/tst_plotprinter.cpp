#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "lorentzianstore.h"
#include "plot/plot2dwidget.h"
#include "plot/plotprinter.h"

// Printing the plot onto one landscape page, here a PDF file.
class tst_PlotPrinter : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void printsOneLandscapePage();
};

void tst_PlotPrinter::init() {
    QLocale::setDefault(QLocale::c());
}

void tst_PlotPrinter::printsOneLandscapePage() {
    DataStore store;
    fillLorentzian(store);
    QWidget window;
    auto* plot = new Plot2DWidget(&window);
    plot->setGeometry(0, 0, 640, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plot->setData(&store);
    plot->setRange(2, 8, -0.1, 0.8);  // a zoomed view is printed as it is

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plot.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(QPageLayout::Landscape);
    QVERIFY(printPlot(*plot, printer));

    // The screen gets its size and factors back; the view is the one printed.
    QCOMPARE(plot->size(), QSize(640, 300));
    QCOMPARE(plot->viewXMin(), 2.0);
    QCOMPARE(plot->viewXMax(), 8.0);
    QCOMPARE(plot->xPerPixel(), 6.0 / 640);
    QPointF corner;
    plot->toScreen(2, -0.1, corner);
    QCOMPARE(corner, QPointF(640, 300));
    // The unit text was last laid out on the page, wider than the widget.
    QCOMPARE_GT(plot->unitRect().right(), 640);

    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    const QString text = QString::fromLatin1(bytes);
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))), 1);
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)"))
            .match(text);
    QVERIFY(box.hasMatch());
    QVERIFY2(box.captured(1).toDouble() > box.captured(2).toDouble(), qPrintable(box.captured(0)));
}

QTEST_MAIN(tst_PlotPrinter)
#include "tst_plotprinter.moc"
