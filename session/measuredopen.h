// Opening a measured spectrum to lay under a simulation, as both programs do:
// the file read, what it leaves to the user said as a kind, and the
// simulation's frequency matched to the spectrometer's.
#ifndef TESSALY_SESSION_MEASUREDOPEN_H
#define TESSALY_SESSION_MEASUREDOPEN_H

#include <stdexcept>
#include <string>

#include "measured/measured_spectrum.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// A measured file that cannot be used. what() starts with the path; lack()
// says what the user could give to read it after all.
class MeasuredOpenError : public std::runtime_error {
  public:
    MeasuredOpenError(const std::string& message, MeasuredLack lack)
        : std::runtime_error(message), lack_(lack) {}
    MeasuredLack lack() const noexcept { return lack_; }

  private:
    MeasuredLack lack_;
};

// Reads `path` to lay under a simulation at `simulationMHz` (its 1H
// frequency; 0 for none): a file in ppm needs no observe frequency of its
// own then. Throws MeasuredOpenError.
MeasuredSpectrum open_measured_spectrum(const std::string& path, ReadOptions options, double simulationMHz);

// How far apart a spin system's frequency and a spectrometer's may be and
// still name the same instrument: a file says 600 (MHz), the spectrum was
// measured at 600.1329.
inline constexpr double kNominalFrequencyTolerance = 0.005;  // relative

// A simulation and a measurement that do not belong together: another
// nucleus, or a frequency of another instrument; the message gives both.
class FrequencyMismatchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The frequency `system` observes its nucleus at, in MHz: the 1H frequency
// of its settings scaled by the magnetogyric ratios.
double observed_frequency(const SpinSystem& system);

// `system` at the frequency `measured` was recorded at: unchanged when the
// two agree to 1e-9, else, within kNominalFrequencyTolerance, with its
// frequency set to the measured one and *note (when given) saying so.
// Throws FrequencyMismatchError naming both frequencies when they lie
// farther apart, and both nuclei when the spectrum (saying which it is) is
// of another nucleus than the system observes.
SpinSystem at_measured_frequency(SpinSystem system, const MeasuredSpectrum& measured,
                                 std::string* note = nullptr);

}  // namespace tessaly

#endif
