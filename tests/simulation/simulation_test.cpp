// The simulation pipeline without any widget: line shapes, stamping and whole
// spectra of small proton systems against closed forms.
#include "simulation/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "simulation/lineshape.h"
#include "simulation/linestamper.h"
#include "simulation/stamping.h"
#include "quorvex/quorvex.h"
#include "spinparameters.h"

using quorvex::List;
using quorvex::Matrix;
using tessaly::Acquisition;

namespace {

constexpr double kExact = 1e-12;

// Acquisition as the window sets it: pointsK·1024 points over swPpm at frequency MHz.
Acquisition acquisition(double frequency = 500.0, double swPpm = 12.0, int pointsK = 64,
                        double lineWidth = 1.0) {
    return tessaly::acquisition_of({frequency, lineWidth, pointsK, swPpm});
}

List<double> spectrum_of(const Matrix<double>& p, const Acquisition& acq) {
    List<double> y;
    tessaly::simulate_spectrum(y, p, acq);
    return y;
}

int nearest_point(double hz, const Acquisition& acq) {
    return static_cast<int>(std::lround(hz / acq.resolution()));
}

// Indices of local maxima above `floor`.
std::vector<int> peaks(const List<double>& y, double floor) {
    std::vector<int> found;
    for (unsigned k = 1; k + 1 < y.size(); ++k)
        if (y[k] > floor && y[k] > y[k - 1] && y[k] >= y[k + 1]) found.push_back(static_cast<int>(k));
    return found;
}

// (raw amplitude, frequency) pairs as the lines of `spins` spins are stamped.
std::vector<tessaly::StampedLine> lines_of(const std::vector<std::pair<double, double>>& pairs, int spins) {
    std::vector<tessaly::StampedLine> lines;
    for (const auto& [a, f] : pairs) lines.push_back({a / std::pow(2.0, spins), f});
    return lines;
}

// The plain way: every sample of every line through Histogram::add, but
// none from below the first bin's own half width, which the histogram
// would fold into it.
List<double> stamp_by_histogram(const std::vector<std::pair<double, double>>& lines, int spins,
                                const Acquisition& acq) {
    List<double> y(acq.np, 0.0);
    quorvex::Histogram<double> histogram(y, acq.swHz);
    const std::int64_t n = tessaly::line_length(acq);
    const double res = acq.resolution();
    const auto add = [&](double value, double position) {
        if (position >= -0.5 * res) histogram.add(value, position);
    };
    for (const auto& [a_raw, f] : lines) {
        if (!(a_raw > tessaly::kAmplitudeThreshold)) continue;
        const double a = a_raw / std::pow(2.0, spins);
        add(a * tessaly::lorentzian_height(0, res, acq.lineWidth), f);
        for (std::int64_t i = 1; i < n; ++i) {
            const double s = a * tessaly::lorentzian_height(static_cast<double>(i), res, acq.lineWidth);
            add(s, f + static_cast<double>(i) * res);
            add(s, f - static_cast<double>(i) * res);
        }
    }
    return y;
}

void expect_same_spectrum(const List<double>& expected, const List<double>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    double scale = 0.0;
    for (double v : expected) scale = std::max(scale, std::fabs(v));
    for (unsigned k = 0; k < expected.size(); ++k)
        ASSERT_NEAR(expected[k], actual[k], kExact * std::max(scale, 1e-300)) << "point " << k;
}

}  // namespace

TEST(LineShape, DefaultsGiveTheDocumentedResolutionAndLength) {
    const Acquisition acq = acquisition();
    EXPECT_DOUBLE_EQ(acq.resolution(), 0.091552734375);
    EXPECT_EQ(tessaly::line_length(acq), 109);
    List<double> shape(109, 0.0);
    tessaly::fill_lorentzian(shape, 1.0, acq.resolution());
    EXPECT_EQ(shape[0], 1.0);
    EXPECT_GT(shape[108], 0.0);
}

TEST(LineShape, HalfHeightAtHalfTheWidth) {
    // w/2 = 4 resolution steps of 0.125 Hz.
    List<double> shape(10, 0.0);
    tessaly::fill_lorentzian(shape, 1.0, 0.125);
    EXPECT_DOUBLE_EQ(shape[4], 0.5);
}

TEST(LineShape, ANarrowLineKeepsItsCentreSample) {
    Acquisition acq = acquisition(10000.0, 12.0, 64, 0.01);  // 10 widths < one step
    EXPECT_EQ(tessaly::line_length(acq), 1);
    List<double> y;
    tessaly::stamp_spectrum(y, {{1.0, 5000.0}}, acq);
    EXPECT_DOUBLE_EQ(*std::max_element(y.begin(), y.end()), 1.0);
}

// The Gaussian part of a pseudo-Voigt line against its closed form: 1 Hz
// points, a line of 8 Hz on a point. Height a at the centre, a/2 at w/2
// (both exact in binary), area a·(w/2)·√(π/ln 2); its area over the
// Lorentzian's, whose samples reach 79.5 Hz, is √(π/ln 2) / (2·atan(79.5/(w/2))).
TEST(Stamping, TheGaussianPartHasItsClosedFormHeightWidthAndArea) {
    constexpr double kArea = 1e-12;  // relative; the sampled Gaussian sums to its integral
    constexpr double kRatio = 1e-5;  // the Lorentzian's sum against its midpoint integral
    const double w = 8.0, a = 0.75, pi = std::acos(-1.0);
    Acquisition acq = acquisition(100.0, 10.24, 1, w);  // 1024 points of 1 Hz
    ASSERT_EQ(acq.resolution(), 1.0);
    const auto area = [&](double eta) {
        acq.gaussianShare = eta;
        List<double> y;
        tessaly::stamp_spectrum(y, {{a, 512.0}}, acq);
        if (eta == 1.0) {
            EXPECT_EQ(y[512], a);
            EXPECT_EQ(y[516], a / 2);
            EXPECT_EQ(y[508], a / 2);
        }
        double sum = 0.0;
        for (double v : y) sum += v;
        return sum * acq.resolution();
    };
    const double gaussian = area(1.0), lorentzian = area(0.0);
    const double root = std::sqrt(pi / std::log(2.0));
    EXPECT_NEAR(gaussian, a * w / 2 * root, kArea * gaussian);
    EXPECT_NEAR(gaussian / lorentzian, root / (2.0 * std::atan(79.5 / (w / 2))), kRatio);
}

// (1 − η)·Lorentzian + η·Gaussian, with lines off the points, at the window's
// edges and outside it, in a window that does not start at 0 Hz; the peak of
// a line on a point stays its amplitude.
TEST(Stamping, PseudoVoigtIsTheSumOfItsParts) {
    Acquisition acq = acquisition(100.0, 10.24, 1, 3.0);
    acq.fromHz = -200.0;
    const std::vector<tessaly::StampedLine> lines = {{1.0, 0.0},   {0.5, 123.37}, {0.25, -200.4},
                                                     {2.0, 823.0}, {1.0, -205.0}, {1.0, 830.0}};
    const auto spectrum = [&](double eta) {
        acq.gaussianShare = eta;
        List<double> y;
        tessaly::stamp_spectrum(y, lines, acq);
        return y;
    };
    const double eta = 0.3;
    const List<double> lorentzian = spectrum(0.0), gaussian = spectrum(1.0), voigt = spectrum(eta);
    List<double> sum(acq.np, 0.0);
    for (int k = 0; k < acq.np; ++k) sum[k] = (1.0 - eta) * lorentzian[k] + eta * gaussian[k];
    expect_same_spectrum(sum, voigt);

    acq.gaussianShare = eta;
    List<double> alone;
    tessaly::stamp_spectrum(alone, {{1.0, 0.0}}, acq);
    EXPECT_NEAR(alone[200], 1.0, kExact);
}

TEST(Abscissa, StepsFromZero) {
    List<double> x;
    tessaly::fill_abscissa(x, 4, 0.5);
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[3], 1.5);
}

// The strips and the skipped samples must give what adding every sample does.
TEST(Stamping, EqualsAddingEverySampleThroughTheHistogram) {
    struct Case {
        Acquisition acq;
        const char* what;
    };
    const Case cases[] = {
        {acquisition(500.0, 12.0, 1, 1.0), "defaults at 1 K"},
        {acquisition(500.0, 12.0, 1, 99.99), "lines wider than the window"},
        {acquisition(1.0, 1.0, 1, 99.99), "1 MHz, 1 ppm"},
        {acquisition(10000.0, 1.0, 2, 0.5), "10 GHz-ish, narrow"},
    };
    std::mt19937 rng(12345);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double res = c.acq.resolution();
        std::uniform_real_distribution<double> where(-0.5 * c.acq.swHz, 1.5 * c.acq.swHz);
        std::vector<std::pair<double, double>> lines;
        for (int k = 0; k < 40; ++k) lines.emplace_back(0.5 + k % 3, where(rng));
        // Centres on and next to bin edges take the careful path.
        for (int k : {0, 1, 7, c.acq.np - 1, c.acq.np}) {
            lines.emplace_back(1.0, (k + 0.5) * res);
            lines.emplace_back(1.0, (k - 0.5) * res);
            lines.emplace_back(1.0, std::nextafter((k + 0.5) * res, 0.0));
            lines.emplace_back(1.0, -1.5 * res);
            lines.emplace_back(1.0, k * res);
        }
        List<double> fast;
        tessaly::stamp_spectrum(fast, lines_of(lines, 2), c.acq);
        expect_same_spectrum(stamp_by_histogram(lines, 2, c.acq), fast);
    }
}

// Many lines far wider than the spectrum are summed as power series; the
// result must be what stamping them one by one gives.
TEST(Stamping, WideLinesSumAsStampingOneByOne) {
    struct Case {
        Acquisition acq;
        double spread;  // of the line centres, in spectral widths around the window
        const char* what;
    };
    const Case cases[] = {
        {acquisition(1.0, 12.0, 8, 99.99), 30.0, "1 MHz, centres mostly outside"},
        {acquisition(10.0, 12.0, 16, 99.99), 4.0, "10 MHz, several segments"},
        {acquisition(1.0, 1.0, 4, 50.0), 1.0, "centres inside, 1 ppm"},
    };
    std::mt19937 rng(77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double res = c.acq.resolution(), sw = c.acq.swHz;
        std::uniform_real_distribution<double> where(0.5 * sw - c.spread * sw, 0.5 * sw + c.spread * sw);
        std::vector<tessaly::StampedLine> lines;
        for (int k = 0; k < 3000; ++k) lines.push_back({1e-3 * (1 + k % 5), where(rng)});
        for (double f : {0.0, -0.5 * res, -1.5 * res, -0.7 * res, 0.5 * res, (c.acq.np - 0.5) * res})
            lines.push_back({0.25, f});
        List<double> one_by_one, together;
        for (int pass = 0; pass < 2; ++pass) {
            List<double>& y = pass == 0 ? one_by_one : together;
            y.create(c.acq.np, 0.0);
            quorvex::Histogram<double> histogram(y, sw);
            const std::int64_t length = tessaly::line_length(c.acq);
            List<double> shape(static_cast<int>(std::min<std::int64_t>(length, c.acq.np + 2)), 0.0);
            tessaly::fill_lorentzian(shape, c.acq.lineWidth, res);
            tessaly::LineStamper stamper(histogram, y, shape, length, res, c.acq.lineWidth);
            if (pass == 0)
                for (const auto& line : lines) stamper.stamp(line.amplitude, line.frequency);
            else
                stamper.stamp_all(lines);
        }
        expect_same_spectrum(one_by_one, together);
    }
}

TEST(Spectrum, OneSpinGivesHalfAtTheNearestPoint) {
    const Acquisition acq = acquisition();
    const List<double> y = spectrum_of(spin_parameters({2.345}), acq);
    ASSERT_EQ(y.size(), static_cast<unsigned>(acq.np));
    const auto top = std::max_element(y.begin(), y.end());
    EXPECT_NEAR(*top, 0.5, kExact);
    EXPECT_EQ(top - y.begin(), nearest_point(2.345 * 500.0, acq));
}

TEST(Spectrum, UncoupledSpinsGiveOneHalfHeightLineEach) {
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        std::vector<double> shifts;
        for (int i = 0; i < n; ++i) shifts.push_back(1.0 + 1.5 * i);
        const Acquisition acq = acquisition();
        const List<double> y = spectrum_of(spin_parameters(shifts), acq);
        const std::vector<int> found = peaks(y, 0.1);
        ASSERT_EQ(found.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(found[i], nearest_point(shifts[i] * 500.0, acq));
            EXPECT_NEAR(y[found[i]], 0.5, 1e-9);
        }
    }
}

TEST(Spectrum, EqualShiftsGiveOneLineWhateverTheCoupling) {
    for (double j : {0.0, 7.0, 55.5}) {
        const List<double> y = spectrum_of(spin_parameters({3.0, 3.0}, {{}, {j}}), acquisition());
        const std::vector<int> found = peaks(y, 0.01);
        ASSERT_EQ(found.size(), 1u) << "J = " << j;
        EXPECT_NEAR(y[found[0]], 1.0, 1e-9);
    }
}

TEST(Spectrum, AbQuartetLandsOnTheTextbookPositions) {
    const Acquisition acq = acquisition();
    const double nu_a = 500.0, nu_b = 550.0, j = 10.0;
    const double d = std::sqrt((nu_b - nu_a) * (nu_b - nu_a) + j * j), centre = 0.5 * (nu_a + nu_b);
    const List<double> y = spectrum_of(spin_parameters({1.00, 1.10}, {{}, {j}}), acq);
    const std::vector<int> found = peaks(y, 0.01);
    ASSERT_EQ(found.size(), 4u);
    const double expected[] = {centre - (d + j) / 2, centre - (d - j) / 2, centre + (d - j) / 2,
                               centre + (d + j) / 2};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(found[k], nearest_point(expected[k], acq)) << "line " << k;
    // Roofing: inner lines (1 + J/D), outer (1 − J/D), over 2² with a little tail.
    EXPECT_NEAR(y[found[1]], (1 + j / d) / 4, 0.01);
    EXPECT_NEAR(y[found[0]], (1 - j / d) / 4, 0.01);
}

TEST(Spectrum, RunningTwiceGivesTheIdenticalSpectrum) {
    const Matrix<double> p = spin_parameters({1.0, 1.01, 1.02, 1.03}, {{}, {7}, {7, 7}, {7, 7, 7}});
    const List<double> first = spectrum_of(p, acquisition());
    spectrum_of(spin_parameters({5.0}), acquisition());  // another spin count in between
    const List<double> second = spectrum_of(p, acquisition());
    ASSERT_EQ(first.size(), second.size());
    for (unsigned k = 0; k < first.size(); ++k) ASSERT_EQ(first[k], second[k]) << k;
}

TEST(Spectrum, LibraryErrorsPassThrough) {
    List<double> y;
    Acquisition acq = acquisition();
    acq.swHz = 0.0;
    EXPECT_THROW(tessaly::simulate_spectrum(y, spin_parameters({1.0}), acq), quorvex::InvalidParameter);
    try {
        tessaly::simulate_spectrum(y, Matrix<double>(), acquisition());
        FAIL() << "an empty system must be refused";
    } catch (const quorvex::InvalidParameter& e) {
        EXPECT_EQ(e.message, "Matrix<T>::create: rows/cols cannot be <=0");
    }
}

// The speed-ups (sparse and real products, the fast QL rotations, strips of
// samples, skipped samples) change no result: the same spectra come out of a
// straightforward path built from plain loops.
namespace {

// H from the spin operators by plain loops, Vᵀ·F+·V by a plain triple sum,
// every transition through Histogram::add.
List<double> straightforward_spectrum(const Matrix<double>& p, const Acquisition& acq) {
    const int n = static_cast<int>(p.rows());
    const quorvex::spin_system sys(n, "1H");
    const int dim = static_cast<int>(sys.rows());
    Matrix<double> h(dim, dim, 0.0);
    for (int i = 0; i < n; ++i) {
        const List<double> z = quorvex::spin_zdiagonal(sys, i);
        for (int s = 0; s < dim; ++s) h(s, s) += acq.frequency * p(i, 0) * z[s];
        for (int j = 0; j < i; ++j) {
            const Matrix<quorvex::complex> c = quorvex::isotropic_coupling_op(sys, i, j);
            for (int s = 0; s < dim; ++s)
                for (int t = 0; t < dim; ++t) h(s, t) += p(i, j + 1) * c(s, t).re;
        }
    }
    Matrix<double> v;
    List<double> energy(dim, 0.0);
    quorvex::hermitian_eigensystem(v, energy, h);
    const Matrix<quorvex::complex> f = quorvex::total_spinop(sys, quorvex::labeltonuc("1H"), '+');
    Matrix<double> vtf(dim, dim, 0.0);  // Vᵀ·F+
    for (int row = 0; row < dim; ++row)
        for (int t = 0; t < dim; ++t)
            for (int s = 0; s < dim; ++s) vtf(row, t) += v(s, row) * f(s, t).re;
    std::vector<std::pair<double, double>> lines;
    double diagonal = 0.0;
    for (int col = 0; col < dim; ++col)
        for (int row = 0; row < dim; ++row) {
            double re = 0.0;
            for (int t = 0; t < dim; ++t) re += vtf(row, t) * v(t, col);
            if (row == col)
                diagonal += re * re;
            else
                lines.emplace_back(re * re, energy[row] - energy[col]);
        }
    lines.emplace_back(diagonal, 0.0);
    return stamp_by_histogram(lines, n, acq);
}

Matrix<double> strong_system(int spins) {
    Matrix<double> p(spins, spins + 1, 0.0);
    for (int i = 0; i < spins; ++i) {
        p(i, 0) = 1.00 + 0.01 * i;
        for (int j = 0; j < i; ++j) p(i, j + 1) = 7.0;
    }
    return p;
}

Matrix<double> chain_system() {
    Matrix<double> p(7, 8, 0.0);
    for (int i = 0; i < 7; ++i) {
        p(i, 0) = 1.0 + 0.2 * i;
        for (int j = 0; j < i; ++j) p(i, j + 1) = i - j == 1 ? 7.0 : i - j == 2 ? 2.0 : 0.5;
    }
    return p;
}

}  // namespace

TEST(Spectrum, SpeedUpsChangeNoResult) {
    struct Case {
        Matrix<double> system;
        Acquisition acq;
        const char* what;
    };
    const Case cases[] = {
        {strong_system(7), acquisition(), "strong7"},
        {chain_system(), acquisition(), "chain7"},
        {strong_system(5), acquisition(500.0, 12.0, 64, 99.99), "wide lines at 500 MHz"},
        {strong_system(3), acquisition(1.0, 1.0, 2, 99.99), "1 MHz, 1 ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_same_spectrum(straightforward_spectrum(c.system, c.acq), spectrum_of(c.system, c.acq));
    }
}

// A line at the window's lower edge must not have the samples left of the
// first point folded onto it: its shape there is that of the same line
// anywhere else, for narrow and for wide lines.
TEST(Spectrum, ALineAtZeroPpmHasItsTrueHeight) {
    for (const double width : {1.0, 50.0}) {
        SCOPED_TRACE(width);
        const Acquisition acq = acquisition(500.0, 12.0, 64, width);
        const List<double> edge = spectrum_of(spin_parameters({0.0}), acq);
        const List<double> inside = spectrum_of(spin_parameters({5.0}), acq);
        const int centre = nearest_point(5.0 * 500.0, acq);
        EXPECT_NEAR(edge[0], 0.5, kExact);
        for (int k = 0; k < 2000; ++k) ASSERT_NEAR(edge[k], inside[centre + k], kExact) << "point " << k;
    }
}

TEST(Spectrum, AShiftedWindowIsASliceOfAWiderOne) {
    const Matrix<double> p =
        spin_parameters({2.00, 2.02, 2.05, 2.30}, {{}, {12.0}, {-3.5, 7.0}, {1.0, 0.0, 15.0}});
    const Acquisition wide = acquisition(500.0, 12.0, 8, 2.0);
    const int first = 1400, points = 150;  // 2.05 to 2.27 ppm: lines inside and across both edges
    Acquisition window = wide;
    window.np = points;
    window.swHz = points * wide.resolution();
    window.fromHz = first * wide.resolution();
    ASSERT_EQ(window.resolution(), wide.resolution());

    const List<double> whole = spectrum_of(p, wide);
    const List<double> part = spectrum_of(p, window);
    ASSERT_EQ(part.size(), static_cast<unsigned>(points));
    double scale = 0.0;
    for (double v : whole) scale = std::max(scale, v);
    for (int k = 0; k < points; ++k) ASSERT_NEAR(part[k], whole[first + k], kExact * scale) << "point " << k;
}

// One diagonalisation gives both: the listed lines stamped alone are the spectrum.
TEST(Spectrum, TheRunsLineListIsWhatItStamped) {
    const Matrix<double> p = chain_system();
    const Acquisition acq = acquisition(500.0, 12.0, 16);
    const tessaly::SimulationResult run = tessaly::simulate(p, acq);
    const std::vector<tessaly::Transition> listed = tessaly::enumerate_transitions(p, acq.frequency);
    ASSERT_EQ(run.transitions.size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(run.transitions[i].frequency, listed[i].frequency);
        EXPECT_EQ(run.transitions[i].amplitude, listed[i].amplitude);
    }
    List<double> stamped;
    tessaly::stamp_spectrum(stamped, tessaly::stamped_lines(run.transitions, 7), acq);
    expect_same_spectrum(run.spectrum, stamped);
}
