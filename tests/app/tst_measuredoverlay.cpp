#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "app/mainform.h"
#include "app/tablespinbox.h"
#include "bruker_test_writer.h"
#include "dialogdriver.h"

// A measured spectrum in the window: grey under the simulation, following
// the view and the units; a file that cannot be read changes nothing.
class tst_MeasuredOverlay : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void greyUnderTheSimulationAtItsShift();
    void anUnreadableFileChangesNothing();
    void aSpectrometerFolderOpensAndIsRemembered();

  private:
    QTemporaryDir dir_;
    // A Lorentzian at `centre` ppm, 0 to 12 ppm, with a header naming ppm.
    QString writeCsv(const QString& name, double centre);
    // Columns of the plot that hold the overlay's grey.
    static QList<int> greyColumns(MainForm& form);
};

QString tst_MeasuredOverlay::writeCsv(const QString& name, double centre) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write("ppm,intensity\n");
    for (int k = 0; k < 4000; ++k) {
        const double ppm = k * 0.003, d = (ppm - centre) / 0.01;
        file.write(QByteArray::number(ppm, 'g', 17) + ',' + QByteArray::number(100.0 / (1.0 + d * d)) + '\n');
    }
    return file.fileName();
}

QList<int> tst_MeasuredOverlay::greyColumns(MainForm& form) {
    const QImage image = form.plot2D->grab().toImage();
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == QColor(150, 150, 150)) {
                columns << x;
                break;
            }
    return columns;
}

void tst_MeasuredOverlay::greyUnderTheSimulationAtItsShift() {
    MainForm form;
    form.resize(900, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.spinsSpinBox->setValue(1);
    // At the measured peak: the grey is scaled to the curve by least squares,
    // and its wider line shows on both sides of the simulated one.
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(0, 1))->setValue(3.0);
    form.applyButton->click();
    QVERIFY(form.openMeasuredSpectrum(writeCsv("m.csv", 3.0)));
    QVERIFY(form.actionClearMeasured->isEnabled());

    // 0 to 12 ppm, right to left: 3 ppm three quarters of the way across.
    const int width = form.plot2D->width();
    QList<int> columns = greyColumns(form);
    QVERIFY(!columns.isEmpty());
    int tallest = columns[columns.size() / 2];
    QVERIFY2(std::abs(tallest - width * 3 / 4) < width / 20, qPrintable(QString::number(tallest)));

    form.changeUnits(1);  // Hz: the same place on the plot
    columns = greyColumns(form);
    QVERIFY(!columns.isEmpty());
    QCOMPARE_LT(std::abs(columns[columns.size() / 2] - width * 3 / 4), width / 20);

    form.clearMeasuredSpectrum();
    QVERIFY(greyColumns(form).isEmpty());
    QVERIFY(!form.actionClearMeasured->isEnabled());
}

void tst_MeasuredOverlay::anUnreadableFileChangesNothing() {
    MainForm form;
    QVERIFY(form.openMeasuredSpectrum(writeCsv("good.csv", 3.0)));
    QFile bad(dir_.filePath("bad.jdx"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(
        "##TITLE=broken\n##JCAMP-DX=5.01\n##DATA TYPE=NMR SPECTRUM\n##XUNITS=PPM\n##NPOINTS=3\n"
        "##FIRSTX=0\n##LASTX=2\n##XYDATA=(X++(Y..Y))\n0 1 2\n##END=\n");
    bad.close();
    QString shown;
    whenShown<QMessageBox>(&form, [&shown](QMessageBox* box) {
        shown = box->windowTitle() + ": " + box->text();
        box->accept();
    });
    QVERIFY(!form.openMeasuredSpectrum(bad.fileName()));
    // The box names the file, then the line at fault.
    QVERIFY2(shown.startsWith("Error: " + bad.fileName() + ": line "), qPrintable(shown));
    QCOMPARE(form.plot2D->traces().size(), std::size_t(1));
    QCOMPARE(form.plot2D->traces()[0].ppm.size(), std::size_t(4000));
}

// A processed data set opens as its folder, as File › Open Measured Data
// Folder… gives it, and comes back in the recent measured spectra.
void tst_MeasuredOverlay::aSpectrometerFolderOpensAndIsRemembered() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().remove(QStringLiteral("recentMeasured"));
    const tessaly::test::TempExperiment experiment("window_folder");
    std::vector<double> stored(16, 0.0);
    stored[4] = 1000.0;  // 12.5 - 4 * 0.625 = 10 ppm
    experiment.write(tessaly::test::make_set(stored, false, false, 0));
    const QString folder = QString::fromStdString(experiment.path().string());

    MainForm form;
    QVERIFY(form.openMeasuredSpectrum(folder));
    QCOMPARE(form.plot2D->traces().size(), std::size_t(1));
    const std::vector<double>& ppm = form.plot2D->traces().front().ppm;
    QCOMPARE(ppm.front(), 12.5 - 15 * 0.625);
    QCOMPARE(ppm.back(), 12.5);
    QCOMPARE(QSettings().value(QStringLiteral("recentMeasured")).toStringList(), QStringList{folder});
    QCOMPARE(form.menuRecentMeasured->actions().size(), 1);
    QCOMPARE(form.menuRecentMeasured->actions().front()->toolTip(), folder);
}

QTEST_MAIN(tst_MeasuredOverlay)
#include "tst_measuredoverlay.moc"
