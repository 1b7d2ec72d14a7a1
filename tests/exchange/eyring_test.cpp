// Eyring analysis: exact recovery of ΔH‡ and ΔS‡ from rates made by the
// Eyring equation, the textbook standard errors of a straight line on a
// noisy series (ΔG‡'s from the line re-centred at T0), and the CSV rows.
#include "exchange/eyring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using tessaly::RatePoint;

namespace {

constexpr double kExactTol = 1e-9;  // relative, of parameters recovered from exact rates
constexpr double kFormulaTol = 1e-9;
// In J/K, J·s and J/(mol·K); the fit reports enthalpy and Gibbs energy in kJ/mol but entropy in
// J/(mol·K), so only the first two are divided by 1000 below.
constexpr double kB = 1.380649e-23, kH = 6.62607015e-34, kR = 8.314462618;

double eyring_rate(double t, double dh, double ds) {  // dh in J/mol
    return kB * t / kH * std::exp(ds / kR - dh / (kR * t));
}

// Six temperatures, 240 to 340 K; the steps are exact in double, so 340 is reached. The noise
// array below must keep one entry for each of them.
std::vector<RatePoint> series(double dh, double ds, bool withErrors) {
    std::vector<RatePoint> points;
    for (double t = 240.0; t <= 340.0; t += 20.0) {
        const double k = eyring_rate(t, dh, ds);
        // An error of 0 stands for "none given", as the table parser also leaves it. The 5 %
        // errors are the same 0.05 in ln k at each point, so they favour no point over another.
        points.push_back({t, k, withErrors ? 0.05 * k : 0.0});
    }
    return points;
}

TEST(Eyring, RecoversTheActivationParametersOfExactRates) {
    for (const bool withErrors : {false, true}) {
        const tessaly::EyringFit fit = tessaly::eyring_fit(series(62.5e3, -14.0, withErrors));
        EXPECT_NEAR(fit.enthalpy, 62.5, kExactTol * 62.5);
        // The entropy comes from the intercept at 1/T = 0, far outside the measured range, so its
        // tolerance is scaled by 100 rather than by 14.
        EXPECT_NEAR(fit.entropy, -14.0, kExactTol * 100.0);
        // ΔG‡ = ΔH‡ − T0·ΔS‡ = 62.5 + 4.1741 = 66.6741 kJ/mol; the sign turns because ΔS‡ is
        // negative.
        EXPECT_NEAR(fit.gibbs, 62.5 + 298.15 * 14.0 / 1000.0, kExactTol * 100.0);
        // Without point errors the standard error comes from the scatter about the line, which
        // exact rates do not have.
        if (!withErrors) {
            EXPECT_NEAR(fit.enthalpyError, 0.0, 1e-9);
        }
    }
}

// ln(k/T) = a + b·x, x = 1/T: SE(b) = s/√Sxx, SE(a) = s·√(1/n + x̄²/Sxx),
// and ΔG‡(T0) = R·T0·(ln(kB/h) − c) with c the line at x = 1/T0,
// SE(c) = s·√(1/n + (x̄ − 1/T0)²/Sxx).
TEST(Eyring, StandardErrorsOfANoisySeriesAreThoseOfTheStraightLine) {
    std::vector<RatePoint> points = series(55e3, 8.0, false);
    const double noise[] = {0.04, -0.07, 0.02, 0.05, -0.03, -0.01};
    // A factor exp(noise) on the rate is an additive shift of ln(k/T), the quantity the line is
    // fitted to.
    for (std::size_t i = 0; i < points.size(); ++i) points[i].rate *= std::exp(noise[i]);
    const tessaly::EyringFit fit = tessaly::eyring_fit(points);
    const double n = static_cast<double>(points.size());
    double xm = 0.0;
    for (const RatePoint& p : points) xm += 1.0 / p.temperature / n;
    double sxx = 0.0, ssr = 0.0;
    for (const RatePoint& p : points) sxx += std::pow(1.0 / p.temperature - xm, 2);
    for (const RatePoint& p : points) {
        const double r = std::log(p.rate / p.temperature) - fit.intercept - fit.slope / p.temperature;
        ssr += r * r;
    }
    // Two parameters are fitted, so six points leave four degrees of freedom.
    const double s = std::sqrt(ssr / (n - 2.0)), t0 = 298.15;
    EXPECT_NEAR(fit.enthalpyError, kR * s / std::sqrt(sxx) / 1000.0, kFormulaTol * fit.enthalpyError);
    EXPECT_NEAR(fit.entropyError, kR * s * std::sqrt(1.0 / n + xm * xm / sxx),
                kFormulaTol * fit.entropyError);
    // At T0 the error is far smaller than at the intercept: here x̄ is about 0.00350 and 1/T0
    // about 0.00335, so the second term is about 0.02, against about 11.6 for x̄²/Sxx.
    const double seC = s * std::sqrt(1.0 / n + std::pow(xm - 1.0 / t0, 2) / sxx);
    EXPECT_NEAR(fit.gibbsError, kR * t0 * seC / 1000.0, kFormulaTol * fit.gibbsError);
    const double c = fit.intercept + fit.slope / t0;
    EXPECT_NEAR(fit.gibbs, kR * t0 * (std::log(kB / kH) - c) / 1000.0, 1e-9 * fit.gibbs);
}

TEST(Eyring, RefusesTooFewOrMixedPoints) {
    // In turn: two points, which leave no degree of freedom for the scatter; an error on one point
    // but not the other; and a single temperature, where Sxx = 0 and no slope exists.
    EXPECT_THROW(tessaly::eyring_fit({{300, 10}, {310, 20}}), tessaly::EyringError);
    EXPECT_THROW(tessaly::eyring_fit({{300, 10, 1}, {310, 20}}), tessaly::EyringError);
    EXPECT_THROW(tessaly::eyring_fit({{300, 10}, {300, 20}, {300, 30}}), tessaly::EyringError);
}

TEST(RateTable, ReadsRowsWithAndWithoutHeaderAndErrors) {
    const std::vector<RatePoint> a =
        tessaly::parse_rate_table("temperature,rate,error\n250, 12.5, 1\n\n260,30,2\n");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1].temperature, 260.0);
    EXPECT_EQ(a[1].error, 2.0);
    // Covers CRLF line ends, an exponent and a last row without a line end.
    const std::vector<RatePoint> b = tessaly::parse_rate_table("250,12.5\r\n260,3e1");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].rate, 30.0);
    EXPECT_EQ(b[1].error, 0.0);
}

TEST(RateTable, RefusalsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"T,k\n250,12\n260,x\n", "line 3: the rate must be a positive number"},
        {"250,12\n260,-3\n", "line 2: the rate must be a positive number"},
        {"250,12\n0,3\n", "line 2: the temperature must be a positive number"},
        {"250,12\n260,3,0\n", "line 2: the error must be a positive number"},
        {"250,12\n260\n", "line 2: expected temperature,rate or temperature,rate,error"},
        {"T,k\n", "no rates: expected rows temperature,rate[,error]"},
    };
    for (const auto& [text, message] : cases) {
        try {
            tessaly::parse_rate_table(text);
            ADD_FAILURE() << "read: " << text;
        } catch (const tessaly::EyringError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Points whose logarithms or reciprocals leave double precision: refused
// with the reason, never a result of inf or nan.
TEST(Eyring, ExtremePointsAreRefusedNotAnsweredWithInfinities) {
    // 5e-324 is the smallest subnormal, and divided by 250 it rounds to 0, whose logarithm is
    // −inf. The reciprocals 1e300 and 1e290 are still finite, but their squares overflow.
    const struct {
        const char* name;
        std::vector<RatePoint> points;
        const char* reason;
    } cases[] = {
        {"subnormal rate", {{250, 5e-324}, {270, 80}, {290, 410}}, "is no finite number in double precision"},
        {"tiny temperature", {{1e-300, 12}, {270, 80}, {290, 410}}, "no finite result"},
        {"temperatures too far apart", {{1e-290, 12}, {1e290, 80}, {290, 410}}, "no finite result"},
    };
    for (const auto& c : cases) {
        try {
            const tessaly::EyringFit fit = tessaly::eyring_fit(c.points);
            ADD_FAILURE() << c.name << ": answered dH = " << fit.enthalpy << " +- " << fit.enthalpyError;
        } catch (const tessaly::EyringError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// The rate file is read as every input is: a regular file of a bounded size.
TEST(RateFile, OnlyARegularFileOfBoundedSizeIsRead) {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char folder[] = "/tmp/rate_file_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo", big = std::string(folder) + "/big.csv";
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::FILE* file = std::fopen(big.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Each row has 7 bytes and the loop runs once past the limit: for 1048576 bytes it writes
    // 149797 rows, 1048579 bytes. The rows are valid, so only the size can be refused.
    for (std::size_t k = 0; k * 7 <= tessaly::kMaxRateFileBytes; ++k) std::fputs("250,12\n", file);
    std::fclose(file);
    const std::pair<std::string, const char*> cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo, "FIFO"},
        {folder, "folder"},
        {big, "a rate table may have at most 1048576 bytes"},
        {std::string(folder) + "/missing.csv", "cannot read"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            tessaly::read_rate_file(path);
            ADD_FAILURE() << path << ": read";
        } catch (const tessaly::EyringError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    ::unlink(fifo.c_str());
    ::unlink(big.c_str());
    ::rmdir(folder);
}

}  // namespace
