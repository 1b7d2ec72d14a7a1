// tessaly-sim eyring, run as a user would: the activation parameters it
// prints for rates made from known ones, its refusals and its picture.
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "programfiles.h"

namespace {

// CODATA 2018 exact values; the rates below are made with them, independently of the program.
constexpr double kBoltzmann = 1.380649e-23;  // J/K
constexpr double kPlanck = 6.62607015e-34;   // J·s
constexpr double kGas = 8.314462618;         // J/(mol·K)
// The parameters are printed to two decimals.
constexpr double kPrinted = 0.006;

QProcessEnvironment cLocale() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

// Rates from the Eyring equation at 280, 300, ... 360 K; with a relative
// error of `relativeError` in a third column when it is not 0.
QByteArray rateTable(double enthalpyKJ, double entropyJ, double relativeError) {
    QByteArray csv = "T (K),k (1/s)\n";
    for (double t = 280.0; t <= 360.0; t += 20.0) {
        const double k = kBoltzmann * t / kPlanck * std::exp(entropyJ / kGas - enthalpyKJ * 1e3 / (kGas * t));
        csv += QByteArray::number(t) + ',' + QByteArray::number(k, 'g', 17);
        if (relativeError > 0.0) csv += ',' + QByteArray::number(k * relativeError, 'g', 17);
        csv += '\n';
    }
    return csv;
}

// The value and error printed after `name`, e.g. "ΔH‡ = 65.00 ± 0.00 kJ/mol".
std::pair<double, double> printed(const QString& out, const QString& name) {
    const QRegularExpression form(QRegularExpression::escape(name) +
                                  QStringLiteral(" = (-?[0-9.]+) ± ([0-9.]+) "));
    const QRegularExpressionMatch match = form.match(out);
    if (!match.hasMatch()) return {NAN, NAN};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

}  // namespace

class tst_EyringCommand : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void reproducesTheParametersThatMadeTheRates_data();
    void reproducesTheParametersThatMadeTheRates();
    void refusesABadTableNamingTheLine();
    void drawsThePictureAtTheAskedSize();

  private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    Run run(const QStringList& arguments) {
        return runProgram(QStringList{"eyring"} + arguments, cLocale(), {});
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_EyringCommand::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void tst_EyringCommand::reproducesTheParametersThatMadeTheRates_data() {
    QTest::addColumn<double>("enthalpy");
    QTest::addColumn<double>("entropy");
    QTest::addColumn<double>("relativeError");
    QTest::newRow("DMF-like, unweighted") << 85.0 << 10.0 << 0.0;
    QTest::newRow("negative entropy, weighted") << 45.0 << -25.0 << 0.05;
}

// Exact rates lie on the line: the fit returns what made them, and ΔG‡ = ΔH‡ − TΔS‡.
void tst_EyringCommand::reproducesTheParametersThatMadeTheRates() {
    QFETCH(double, enthalpy);
    QFETCH(double, entropy);
    QFETCH(double, relativeError);
    writeFile(path("rates.csv"), rateTable(enthalpy, entropy, relativeError));
    const Run result = run({path("rates.csv")});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QString());
    const auto [h, hError] = printed(result.out, QStringLiteral("ΔH‡"));
    const auto [s, sError] = printed(result.out, QStringLiteral("ΔS‡"));
    const auto [g, gError] = printed(result.out, QStringLiteral("ΔG‡(298.15 K)"));
    QVERIFY2(std::abs(h - enthalpy) <= kPrinted, qPrintable(result.out));
    QVERIFY2(std::abs(s - entropy) <= kPrinted, qPrintable(result.out));
    QVERIFY2(std::abs(g - (enthalpy - 298.15 * entropy / 1e3)) <= kPrinted, qPrintable(result.out));
    // Weighted, the errors follow from the given ones; unweighted, from a scatter of nothing.
    if (relativeError > 0.0) {
        QVERIFY(hError > 0.0 && sError > 0.0 && gError > 0.0);
    } else {
        QCOMPARE(hError, 0.0);
    }
}

void tst_EyringCommand::refusesABadTableNamingTheLine() {
    writeFile(path("rates.csv"), "T,k\n300,100\n310,fast\n320,900\n");
    const Run result = run({path("rates.csv"), "--png", path("plot.png")});
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains(QStringLiteral("line 3: the rate must be a positive number")),
             qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("rates.csv")));
    QCOMPARE(result.out, QString());
    QVERIFY(!QFile::exists(path("plot.png")));
}

void tst_EyringCommand::drawsThePictureAtTheAskedSize() {
    writeFile(path("rates.csv"), rateTable(60.0, 0.0, 0.0));
    const Run result = run({path("rates.csv"), "--png", path("plot.png"), "--size", "640x400"});
    QCOMPARE(result.code, 0);
    const QImage image(path("plot.png"));
    QCOMPARE(image.size(), QSize(640, 400));
    // Something is drawn: the middle row crosses the frame at least.
    int dark = 0;
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, image.height() / 2)) < 128;
    QCOMPARE_GE(dark, 2);
}

QTEST_GUILESS_MAIN(tst_EyringCommand)
#include "tst_eyringcommand.moc"
