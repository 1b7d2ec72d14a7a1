// The text outputs read back: CSV and JCAMP-DX (through a small JCAMP-DX
// reader of our own) against the arrays of the pipeline, and the line table.
#include "session/overlaytext.h"
#include "simulation/linetable.h"
#include "simulation/spectrumtext.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "session/simulationrun.h"
#include "simulation/spinsystemfile.h"

using tessaly::AxisUnits;
using tessaly::SimulationRun;

namespace {

// What the JCAMP-DX format promises: 1e-9 of the largest value.
constexpr double kJcampTolerance = 1e-9;

SimulationRun simulate(const char* json) {
    return tessaly::run_simulation(tessaly::parse_spin_system(json));
}

// An AB quartet at 1.0 and 1.1 ppm on 4 K points.
const char* const kQuartet = R"({"pointsK": 4, "spins": [{"label": "A", "shift": 1.0},
    {"label": "B", "shift": 1.1}], "couplings": [{"between": ["A", "B"], "J": 10}]})";

// Largest magnitude, so negative points count too; an empty list gives 0.
double largest(const quorvex::List<double>& y) {
    double m = 0.0;
    for (double v : y) m = std::max(m, std::fabs(v));
    return m;
}

// Text ending in a newline splits into one empty last piece, which is dropped: "a\nb\n" gives two
// lines. Only one is removed, so a further blank line still shows up in the callers' counts.
QList<QByteArray> lines_of(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A reader for the subset of JCAMP-DX that spectra of this kind use: labelled
// data records and AFFN (X++(Y..Y)) data lines, each led by its X value.
struct Jcamp {
    std::map<std::string, std::string> records;
    std::vector<double> lineX;      // X value leading each data line, times XFACTOR
    // Lets a line's leading X be compared with the X of that very point: if the first line carries
    // 6 ordinates, the second entry is 6.
    std::vector<size_t> lineFirst;  // index of the first Y of each data line
    std::vector<double> y;          // times YFACTOR
    int longestLine = 0;

    // A missing label throws from at() and text that is no number throws from stod, so a broken
    // header fails the test instead of passing as 0.
    double number(const std::string& label) const { return std::stod(records.at(label)); }
    // Abscissa of point k, counted from 0, from the header alone; the X values leading the data
    // lines are kept apart so the two can be checked against each other.
    double x(size_t k) const { return number("FIRSTX") + k * number("DELTAX"); }
};

Jcamp read_jcamp(const QByteArray& text) {
    Jcamp file;
    bool inData = false;
    // Ordinates are held unscaled until the whole text is read, so the factors may stand anywhere
    // among the records.
    std::vector<double> rawY;
    for (const QByteArray& line : lines_of(text)) {
        file.longestLine = std::max(file.longestLine, int(line.size()));
        if (line.startsWith("##")) {
            const int eq = int(line.indexOf('='));
            // For "##XUNITS=HZ" the equals sign is at index 8, so six characters from index 2 give
            // XUNITS.
            const std::string label = line.mid(2, eq - 2).toStdString();
            file.records[label] = line.mid(eq + 1).trimmed().toStdString();
            // Any other label ends the data section, so nothing after the END record is taken for
            // ordinates.
            inData = label == "XYDATA";
            continue;
        }
        if (!inData) continue;
        // Runs of spaces are collapsed first, since splitting on a single space would otherwise
        // give empty fields that read as 0.
        const QList<QByteArray> fields = line.simplified().split(' ');
        file.lineX.push_back(fields.first().toDouble());
        // Must come before this line's ordinates are appended, while the size is still the index
        // of the first of them.
        file.lineFirst.push_back(rawY.size());
        for (qsizetype i = 1; i < fields.size(); ++i) rawY.push_back(fields[i].toDouble());
    }
    const double xfactor = file.number("XFACTOR"), yfactor = file.number("YFACTOR");
    for (double& x : file.lineX) x *= xfactor;
    for (double v : rawY) file.y.push_back(v * yfactor);
    return file;
}

}  // namespace

TEST(Csv, ReadsBackToTheSameDoubles) {
    const SimulationRun run = simulate(kQuartet);
    for (const AxisUnits units : {AxisUnits::Ppm, AxisUnits::Hz}) {
        const quorvex::List<double> x = tessaly::abscissa(run.acquisition, units);
        const QList<QByteArray> lines =
            lines_of(QByteArray::fromStdString(tessaly::csv_text(x, run.yvector, units)));
        // One line more than there are points, for the header; being an assertion, it also keeps
        // lines[k + 1] in range below.
        ASSERT_EQ(lines.size(), qsizetype(run.yvector.size()) + 1);
        EXPECT_EQ(lines[0], units == AxisUnits::Hz ? "hz,intensity" : "ppm,intensity");
        for (unsigned k = 0; k < x.size(); ++k) {
            const QList<QByteArray> fields = lines[k + 1].split(',');
            ASSERT_EQ(fields.size(), 2) << lines[k + 1].constData();
            // Compared without tolerance, so the text must carry enough digits to restore each
            // double; 17 significant ones always suffice.
            ASSERT_EQ(fields[0].toDouble(), x[k]) << "point " << k;
            ASSERT_EQ(fields[1].toDouble(), run.yvector[k]) << "point " << k;
        }
    }
}

TEST(Jcamp, ReadsBackToTheSpectrumAndItsAbscissaInHz) {
    const SimulationRun run = simulate(kQuartet);
    const Jcamp file = read_jcamp(
        QByteArray::fromStdString(tessaly::jcamp_text("AB quartet", run.acquisition, run.yvector)));

    EXPECT_EQ(file.records.at("TITLE"), "AB quartet");
    EXPECT_EQ(file.records.at("JCAMP-DX"), "5.01");
    EXPECT_EQ(file.records.at("DATA TYPE"), "NMR SPECTRUM");
    EXPECT_EQ(file.records.at("XUNITS"), "HZ");
    EXPECT_EQ(file.records.at("XYDATA"), "(X++(Y..Y))");
    // kQuartet sets no frequency, so 500 MHz is a default here.
    EXPECT_EQ(file.number(".OBSERVE FREQUENCY"), 500.0);
    EXPECT_TRUE(file.records.count("END"));
    // JCAMP-DX limits a line to 80 characters; the newline is not counted, as the split removed
    // it.
    EXPECT_LE(file.longestLine, 80);

    const quorvex::List<double> hz = tessaly::abscissa(run.acquisition, AxisUnits::Hz);
    ASSERT_EQ(file.number("NPOINTS"), double(hz.size()));
    // Stops the test on a wrong count, before the loop at the end indexes y by the points of the
    // abscissa.
    ASSERT_EQ(file.y.size(), size_t(hz.size()));
    const double lastX = hz[hz.size() - 1];
    EXPECT_NEAR(file.number("LASTX"), file.x(hz.size() - 1), kJcampTolerance * lastX);
    // The X leading a line acts as a check on the ordinates before it: one lost or added on an
    // earlier line shifts lineFirst, and the two values part by a step of DELTAX.
    for (size_t line = 0; line < file.lineX.size(); ++line)
        ASSERT_NEAR(file.lineX[line], file.x(file.lineFirst[line]), kJcampTolerance * lastX)
            << "line " << line;

    // Errors are measured against the tallest point, not each point's own value, because ordinates
    // stored as multiples of one factor share the same absolute rounding and points near zero
    // would fail a relative test.
    const double scale = largest(run.yvector);
    EXPECT_NEAR(file.number("FIRSTY"), run.yvector[0], kJcampTolerance * scale);
    for (unsigned k = 0; k < hz.size(); ++k) {
        ASSERT_NEAR(file.x(k), hz[k], kJcampTolerance * lastX) << "point " << k;
        ASSERT_NEAR(file.y[k], run.yvector[k], kJcampTolerance * scale) << "point " << k;
    }
}

TEST(Jcamp, AnEmptySpectrumStillHasAUsableFactor) {
    // The only line lies below the window: every point is 0.
    const SimulationRun run = simulate(R"({"pointsK": 1, "spins": [{"shift": -5}]})");
    // Confirms the premise first: with any intensity in the window the test would not reach the
    // case of a zero maximum.
    ASSERT_EQ(largest(run.yvector), 0.0);
    const Jcamp file =
        read_jcamp(QByteArray::fromStdString(tessaly::jcamp_text("empty", run.acquisition, run.yvector)));
    const double yfactor = file.number("YFACTOR");
    // A factor scaled from the largest ordinate would be 0 here, and dividing by it would give no
    // finite numbers, so the writer has to choose another positive one.
    EXPECT_TRUE(std::isfinite(yfactor) && yfactor > 0.0) << yfactor;
    // pointsK 1 means 1024 points; the assertion also ensures max_element has an element to point
    // to.
    ASSERT_EQ(file.y.size(), 1024u);
    EXPECT_EQ(*std::max_element(file.y.begin(), file.y.end()), 0.0);
}

TEST(LineTable, ListsEveryTransitionByFrequencyWithItsStates) {
    const SimulationRun run = simulate(kQuartet);
    // A sorted copy, because the table is ordered by frequency while the run's lines need not be.
    std::vector<tessaly::BlockLine> expected = run.lines;
    std::sort(expected.begin(), expected.end(), [](const tessaly::BlockLine& a, const tessaly::BlockLine& b) {
        return a.frequency < b.frequency;
    });

    QList<QByteArray> rows;
    for (const QByteArray& line :
         lines_of(QByteArray::fromStdString(tessaly::line_table(run.lines, 500.0, run.groups))))
        if (!line.startsWith('#')) rows << line;
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QByteArray> f = rows[r].simplified().split(' ');
        ASSERT_EQ(f.size(), 6) << rows[r].constData();
        const tessaly::BlockLine& t = expected[size_t(r)];
        // Read back exactly, so a table can be compared or refitted without loss.
        EXPECT_EQ(f[0].toDouble(), t.frequency);
        // Hz over the 500 MHz passed to line_table gives ppm, so a line at 500 Hz reads 1. The
        // same division is done here, which is why exact equality can be asked.
        EXPECT_EQ(f[1].toDouble(), t.frequency / 500.0);
        EXPECT_EQ(f[2].toDouble(), t.intensity);
        EXPECT_EQ(f[3].toInt(), t.from);
        EXPECT_EQ(f[4].toInt(), t.to);
    }
}
