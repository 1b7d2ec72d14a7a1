/*
 * Opens a measured spectrum and brings a spin system to its frequency. Errors from the reader are
 * thrown again with the path in front and their lack kept. at_measured_frequency checks the
 * nucleus before the frequency, since two frequencies compare only for the same nucleus.
 */
#include "session/measuredopen.h"

#include <cmath>

#include "quorvex/spin/nucleus.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

// Agreement closer than this is the same frequency written two ways.
constexpr double kSameFrequency = 1e-9;  // relative

double magnetogyric_ratio(const std::string& nucleus) {
    return quorvex::spin(quorvex::labeltonuc(nucleus.c_str())).gamma();
}

}  // namespace

MeasuredSpectrum open_measured_spectrum(const std::string& path, ReadOptions options, double simulationMHz) {
    options.assumedObserveMHz = simulationMHz;
    try {
        return read_measured_spectrum(path, options);
    } catch (const MeasuredFileError& e) {
        throw MeasuredOpenError(path + ": " + e.what(), e.lack());
    }
}

double observed_frequency(const SpinSystem& system) {
    // The sign is dropped because some nuclei, such as 15N, have a negative ratio. For 1H the
    // factor is 1.
    return system.settings.frequency *
           std::abs(magnetogyric_ratio(system.observe) / magnetogyric_ratio("1H"));
}

SpinSystem at_measured_frequency(SpinSystem system, const MeasuredSpectrum& measured, std::string* note) {
    // An empty nucleus means the spectrum does not say, and the check is passed over.
    if (!measured.nucleus.empty() && measured.nucleus != system.observe)
        throw FrequencyMismatchError("the measured spectrum is of " + quoted_text(measured.nucleus) +
                                     " but the spin system observes " + quoted_text(system.observe));
    const double simulated = observed_frequency(system);
    const double recorded = measured.observeMHz;
    const double apart = std::abs(recorded - simulated) / simulated;
    if (apart <= kSameFrequency) return system;
    // Written as a negated <= so that NaN, which fails every comparison, is refused too. 600
    // against 600.1329 lies about 0.0002 apart and passes; 600 against 606 lies 0.01 apart and
    // does not.
    if (!(apart <= kNominalFrequencyTolerance))
        throw FrequencyMismatchError("the spin system is simulated at " + message_number(simulated) +
                                     " MHz but the measured spectrum was recorded at " +
                                     message_number(recorded) + " MHz; give the spin system's frequency as " +
                                     message_number(recorded) + " MHz or check the files");
    // Scaled, not assigned, because the setting is the 1H frequency while both figures are the
    // observed nucleus's: with 600 set, 150 simulated and 150.3 recorded, it becomes 601.2.
    system.settings.frequency *= recorded / simulated;
    if (note)
        *note = "the spin system's " + message_number(simulated) + " MHz taken as the measured " +
                message_number(recorded) + " MHz";
    return system;
}

}  // namespace tessaly
