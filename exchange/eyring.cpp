/*
 * Fits a straight line of ln(k/T) against 1/T and turns its slope and intercept into activation
 * parameters with standard errors; it also reads the points from CSV text. read_rate_file loads a
 * file and hands its text to parse_rate_table, whose points have the form eyring_fit takes. The
 * steps share no state. Bad input is refused with EyringError, and each layer puts its own context
 * in front of the message: the point or line number first, then the file name.
 */
#include "exchange/eyring.h"

#include <charconv>
#include <cmath>

#include "text/quoting.h"
#include "text/regularfile.h"

namespace tessaly {

namespace {

constexpr double kBoltzmann = 1.380649e-23;  // J/K, exact (SI 2019)
constexpr double kPlanck = 6.62607015e-34;   // J·s, exact
constexpr double kGas = 8.314462618;         // J/(mol·K)

// NaN, the infinities and zero all fail, so a value that passes can be divided by and have its
// logarithm taken.
bool positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Runs before any sum is formed. Without errors a third point is required because eyring_fit
// divides by n − 2.
void check_points(const std::vector<RatePoint>& points, bool weighted) {
    if (points.size() < (weighted ? 2u : 3u))
        throw EyringError(weighted ? "at least two rates are needed"
                                   : "at least three rates are needed when they have no errors");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RatePoint& p = points[i];
        const std::string at = "rate " + std::to_string(i + 1) + ": ";
        if (!positive(p.temperature))
            throw EyringError(at + "the temperature must be a positive number of K");
        if (!positive(p.rate)) throw EyringError(at + "the rate must be a positive number");
        // The first point decides `weighted`, so errors 0.1, 0 and errors 0, 0.1 are both refused
        // at the second point.
        if (weighted != positive(p.error))
            throw EyringError(at + "give an error for every rate or for none, each a positive number");
        // Valid inputs can still leave the range of double: 5e-324 / 298 rounds to 0, whose
        // logarithm is −∞, and 1 / 1e-310 overflows.
        if (!std::isfinite(std::log(p.rate / p.temperature)) || !std::isfinite(1.0 / p.temperature))
            throw EyringError(at + "ln(k/T) or 1/T of " + message_number(p.rate) + " s⁻¹ at " +
                              message_number(p.temperature) + " K is no finite number in double precision");
    }
}

// A fit whose sums overflowed has no answer to print.
void check_finite(const EyringFit& fit) {
    // Slope and intercept need no entry of their own: a non-finite one carries through into the
    // enthalpy or the entropy.
    for (double v : {fit.enthalpy, fit.enthalpyError, fit.entropy, fit.entropyError, fit.gibbs, fit.gibbsError})
        if (!std::isfinite(v))
            throw EyringError(
                "the fit has no finite result: the temperatures and rates are too far apart for double "
                "precision");
}

}  // namespace

EyringFit eyring_fit(const std::vector<RatePoint>& points, double reference) {
    // A negative or NaN first error counts as weighted too, so check_points refuses it instead of
    // the fit ignoring it.
    const bool weighted = !points.empty() && points.front().error != 0.0;
    check_points(points, weighted);
    // Normal equations of y = a + b·x in sums; x = 1/T is of order 1e-3, so
    // the sums are taken about the weighted mean of x to keep them well scaled.
    double sw = 0.0, sx = 0.0;
    for (const RatePoint& p : points) {
        // The weight is 1/σ² with σ = error/rate: a rate of 100 with error 5 weighs 20² = 400.
        const double w = weighted ? std::pow(p.rate / p.error, 2) : 1.0;
        sw += w;
        sx += w / p.temperature;
    }
    const double mean = sx / sw;
    double sxx = 0.0, sxy = 0.0, sy = 0.0;
    for (const RatePoint& p : points) {
        const double w = weighted ? std::pow(p.rate / p.error, 2) : 1.0;
        const double dx = 1.0 / p.temperature - mean, y = std::log(p.rate / p.temperature);
        sxx += w * dx * dx;
        // Plain y is enough here, without subtracting its mean, because Σw·dx is zero about the
        // weighted mean.
        sxy += w * dx * y;
        sy += w * y;
    }
    // The negated test also refuses a NaN sxx, which `sxx <= 0.0` would let through.
    if (!(sxx > 0.0)) throw EyringError("the rates are all at one temperature");
    const double slope = sxy / sxx, centre = sy / sw;  // y at x = mean
    double scale = 1.0;
    if (!weighted) {
        double ssr = 0.0;
        for (const RatePoint& p : points) {
            const double r = std::log(p.rate / p.temperature) - centre - slope * (1.0 / p.temperature - mean);
            ssr += r * r;
        }
        scale = ssr / static_cast<double>(points.size() - 2);
    }
    // About the mean, centre and slope are uncorrelated; a = centre − slope·mean.
    const double varSlope = scale / sxx, varCentre = scale / sw;
    const double intercept = centre - slope * mean;
    // Carrying the line from the mean back to x = 0 adds the slope's variance times mean² and ties
    // the two errors together; gibbsError needs that covariance.
    const double varIntercept = varCentre + mean * mean * varSlope, covar = -mean * varSlope;
    EyringFit fit;
    fit.reference = reference;
    fit.intercept = intercept;
    fit.slope = slope;
    fit.enthalpy = -kGas * slope / 1000.0;
    fit.enthalpyError = kGas * std::sqrt(varSlope) / 1000.0;
    // ln(kB/h) is about 23.76, so an intercept of 24.76 gives about 8.31 J/(mol·K).
    fit.entropy = kGas * (intercept - std::log(kBoltzmann / kPlanck));
    fit.entropyError = kGas * std::sqrt(varIntercept);
    // The entropy is in J and the enthalpy in kJ, hence the 1000: 50 kJ/mol and −20 J/(mol·K) at
    // 298.15 K give about 55.96 kJ/mol.
    fit.gibbs = fit.enthalpy - reference * fit.entropy / 1000.0;
    // ΔG‡ = −R·(b + T0·a) + const.
    fit.gibbsError =
        kGas / 1000.0 * std::sqrt(varSlope + reference * reference * varIntercept + 2.0 * reference * covar);
    check_finite(fit);
    return fit;
}

namespace {

// The fields of one CSV row, split at commas, white space trimmed.
std::vector<std::string_view> fields_of(std::string_view row) {
    // The views point into the caller's text, which must outlive them. There is always at least
    // one field; "a,,b" gives an empty middle one.
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = row.find(',', begin);
        std::string_view f = row.substr(begin, end == std::string_view::npos ? row.npos : end - begin);
        while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
        while (!f.empty() && (f.back() == ' ' || f.back() == '\t' || f.back() == '\r')) f.remove_suffix(1);
        fields.push_back(f);
        if (end == std::string_view::npos) return fields;
        begin = end + 1;
    }
}

// std::from_chars accepts no leading '+', so it is removed first. The whole field must be
// consumed: "12K" fails.
bool number_of(std::string_view text, double& v) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::vector<RatePoint> parse_rate_table(std::string_view text) {
    std::vector<RatePoint> points;
    bool first = true;
    // `first` stays true through blank lines, so the break below is what ends the loop on blank
    // text. Blank lines still count towards the reported line number.
    for (int line = 1; !text.empty() || first; ++line) {
        const std::size_t end = text.find('\n');
        const std::string_view row = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::vector<std::string_view> fields = fields_of(row);
        if (fields.size() == 1 && fields[0].empty()) {
            if (text.empty()) break;
            continue;
        }
        const std::string at = "line " + std::to_string(line) + ": ";
        double v[3] = {0.0, 0.0, 0.0};
        bool numbers = fields.size() == 2 || fields.size() == 3;
        for (std::size_t k = 0; numbers && k < fields.size(); ++k) numbers = number_of(fields[k], v[k]);
        // "T,k" is skipped as a header, but a first row "298,-5" is numeric and so is refused as
        // data below.
        const bool header = first && !numbers;
        first = false;
        if (header) continue;
        if (fields.size() < 2 || fields.size() > 3)
            throw EyringError(at + "expected temperature,rate or temperature,rate,error");
        const char* const names[3] = {"temperature", "rate", "error"};
        // Parsing again lets the message name the failing column. With two fields v[2] keeps its
        // 0, the mark of an unknown error, while a written 0 is refused.
        for (std::size_t k = 0; k < fields.size(); ++k)
            if (!number_of(fields[k], v[k]) || !positive(v[k]))
                throw EyringError(at + "the " + names[k] + " must be a positive number");
        points.push_back({v[0], v[1], v[2]});
    }
    if (points.empty()) throw EyringError("no rates: expected rows temperature,rate[,error]");
    return points;
}

std::vector<RatePoint> read_rate_file(const std::string& path) {
    const std::string name = quoted_text(path);
    FileText file;
    try {
        file = read_regular_file(path, kMaxRateFileBytes);
    } catch (const RegularFileError& e) {
        throw EyringError(e.not_regular() ? name + " " + e.what() : "cannot read " + name + ": " + e.what());
    }
    // Excess size is reported through a flag, not an exception, so it is tested before the text is
    // parsed.
    if (file.too_large)
        throw EyringError(name + " has " + std::to_string(file.size) + " bytes; a rate table may have at most " +
                          std::to_string(kMaxRateFileBytes) + " bytes");
    try {
        return parse_rate_table(file.text);
    } catch (const EyringError& e) {
        throw EyringError(name + ": " + e.what());
    }
}

}  // namespace tessaly
