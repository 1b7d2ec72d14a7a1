// Activation parameters from exchange rates at several temperatures, by the
// Eyring equation (transition-state theory, transmission coefficient 1):
//   ln(k/T) = ln(kB/h) + ΔS‡/R − ΔH‡/(R·T),
// a straight line in 1/T fitted by weighted linear least squares. With
// rate errors σ_k each point weighs 1/σ², σ = σ_k/k (the error of ln k);
// the errors are taken as absolute and the covariance is (XᵀWX)⁻¹. Without
// them every point weighs the same and the covariance is scaled by the
// residual variance, s² = Σr²/(n − 2). ΔG‡(T0) = ΔH‡ − T0·ΔS‡, its error
// from the full covariance of the line (ΔH‡ and ΔS‡ are correlated).
//
// Throws EyringError: fewer than two points (three without errors), a
// temperature, rate or error not finite and positive, all temperatures equal,
// and points so extreme (a rate of 5e-324 s⁻¹, 1e-300 K) that ln(k/T), 1/T
// or a result is no finite number in double precision.
#ifndef TESSALY_EXCHANGE_EYRING_H
#define TESSALY_EXCHANGE_EYRING_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class EyringError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RatePoint {
    double temperature;  // K
    double rate;         // s⁻¹
    double error = 0.0;  // s⁻¹, standard error of the rate; 0 when not known
};

struct EyringFit {
    double enthalpy, enthalpyError;  // ΔH‡, kJ/mol
    double entropy, entropyError;    // ΔS‡, J/(mol·K)
    double gibbs, gibbsError;        // ΔG‡ at `reference`, kJ/mol
    double reference = 298.15;       // K
    double intercept, slope;         // of ln(k/T) against 1/T
};

// Either every point has an error or none has (a mix is refused).
EyringFit eyring_fit(const std::vector<RatePoint>& points, double reference = 298.15);

// Rows "temperature,rate[,error]" of CSV text, blank lines skipped, a first
// line that is not numbers taken as a header. Throws EyringError naming the
// line ("line 4: the rate must be a positive number").
std::vector<RatePoint> parse_rate_table(std::string_view text);

// A rate table holds a few lines; a file larger than this is no rate table.
inline constexpr std::size_t kMaxRateFileBytes = 1024 * 1024;

// parse_rate_table of the regular file at `path` (read as every input is:
// regularfile.h). Throws EyringError naming the file (quoted) for a file that
// cannot be read, is no regular file or exceeds kMaxRateFileBytes, and for
// what parse_rate_table refuses.
std::vector<RatePoint> read_rate_file(const std::string& path);

}  // namespace tessaly

#endif
