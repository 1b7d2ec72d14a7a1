/*
 * Refuses a fit request whose spectrum and spin system do not belong together, and turns its
 * regions into ordered ppm intervals. The steps build on one another: the data is checked by
 * itself, then compared with the system, and only then does the region step divide by the observe
 * frequency and take the first and last points as the spectrum's ends. The first failure ends the
 * sequence with a FitError.
 */
#include "fit/fitinput.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "quorvex/base/exceptions.h"
#include "quorvex/spin/nucleus.h"

namespace tessaly {

namespace {

// At an expected 400 MHz this allows a mismatch of 0.04 MHz.
constexpr double kFrequencyTolerance = 1e-4;  // relative

std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void check_data(const MeasuredSpectrum& data) {
    if (data.hz.size() != data.y.size())
        throw FitError("the measured spectrum has " + std::to_string(data.hz.size()) +
                       " abscissa values but " + std::to_string(data.y.size()) + " intensities");
    if (data.hz.size() < 2) throw FitError("the measured spectrum has fewer than two points");
    // The negated comparison refuses NaN as well as zero and negative values.
    if (!(data.observeMHz > 0.0)) throw FitError("the measured spectrum has no observe frequency");
    for (std::size_t i = 0; i < data.hz.size(); ++i) {
        if (!std::isfinite(data.hz[i]) || !std::isfinite(data.y[i]))
            throw FitError("the measured spectrum is not a number at point " + std::to_string(i));
        // Equal neighbours are refused too. The order is what lets regions_ppm take front() and
        // back() as lowest and highest.
        if (i > 0 && !(data.hz[i] > data.hz[i - 1]))
            throw FitError("the measured abscissa does not ascend at point " + std::to_string(i));
    }
}

double magnetogyric_ratio(const std::string& nucleus) {
    try {
        return quorvex::spin(quorvex::labeltonuc(nucleus.c_str())).gamma();
    } catch (const quorvex::InvalidParameter&) {
        throw FitError("unknown nucleus '" + nucleus + "'");
    }
}

void check_observation(const MeasuredSpectrum& data, const SpinSystem& system) {
    // A spectrum that names no nucleus skips this comparison but still has to match in frequency.
    if (!data.nucleus.empty() && data.nucleus != system.observe)
        throw FitError("the measured spectrum is of " + data.nucleus + " but the system observes " +
                       system.observe);
    const double expected = observe_frequency(system);
    if (std::abs(data.observeMHz - expected) > kFrequencyTolerance * expected)
        throw FitError("the spectrum was measured at " + fixed(data.observeMHz, 4) +
                       " MHz but the system is set to " + fixed(expected, 4) + " MHz");
}

std::vector<std::pair<double, double>> regions_ppm(const FitRequest& request) {
    const MeasuredSpectrum& data = request.data;
    // Hz divided by MHz is ppm: 4000 Hz at 400 MHz gives 10.
    const double lowest = data.hz.front() / data.observeMHz, highest = data.hz.back() / data.observeMHz;
    if (request.regionsPpm.empty()) return {{lowest, highest}};
    std::vector<std::pair<double, double>> regions;
    // Absorbs rounding in limits set at the spectrum's very ends: for 0 to 10 ppm it is 1e-8 ppm.
    // Limits are kept as given, not clipped.
    const double slack = 1e-9 * (std::abs(lowest) + std::abs(highest));
    for (auto [low, high] : request.regionsPpm) {
        if (low > high) std::swap(low, high);
        // A NaN limit fails this test, though it passes the swap above unnoticed.
        if (!(low >= lowest - slack && high <= highest + slack))
            throw FitError("the region " + fixed(low, 4) + "–" + fixed(high, 4) +
                           " ppm reaches outside the measured spectrum (" + fixed(lowest, 4) + "–" +
                           fixed(highest, 4) + " ppm)");
        regions.emplace_back(low, high);
    }
    return regions;
}

}  // namespace

double nucleus_frequency(const SpinSystem& system, const std::string& nucleus) {
    // Some nuclei, such as 15N, have a negative ratio; the frequency is its magnitude.
    return system.settings.frequency * std::abs(magnetogyric_ratio(nucleus) / magnetogyric_ratio("1H"));
}

double observe_frequency(const SpinSystem& system) {
    return nucleus_frequency(system, system.observe);
}

std::vector<std::pair<double, double>> checked_regions(const FitRequest& request) {
    check_data(request.data);
    check_observation(request.data, request.start);
    return regions_ppm(request);
}

}  // namespace tessaly
