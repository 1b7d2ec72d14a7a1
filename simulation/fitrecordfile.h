// The fields a fit adds to a spin-system file: a standard error beside each
// fitted shift ("shiftError" on a spin, in ppm) and coupling ("JError", in
// Hz), and the top-level object
//
//   "fit": {"regions": [[7.4, 7.1], [1.3, 0.8]], "loss": "cauchy", "lineWidth": 0.9,
//           "gaussianShare": 0.2, "residualPercent": 1.7, "converged": false,
//           "reasons": ["..."], "date": "2026-12-15T13:40:05Z"}
//
// (every member required, "reasons" a list of sentences, empty when
// converged). The simulation ignores them all; they are read and kept so that
// a fitted file writes back as it was read. Errors are finite and not
// negative; a regions pair is two finite numbers; gaussianShare lies in
// [0, 1]; lineWidth and residualPercent are not negative; loss is one of
// "leastSquares", "cauchy", "huber"; the date has exactly the form shown.
// Every refusal throws SpinSystemFileError naming the field, as
// "fit.loss" or "spins[1].shiftError".
#ifndef TESSALY_SIMULATION_FITRECORDFILE_H
#define TESSALY_SIMULATION_FITRECORDFILE_H

#include <optional>
#include <string>

#include "simulation/spinsystem.h"

namespace tessaly {

namespace json {
class Value;
}

// The error `key` of `object` (at `place`), absent when the field is.
std::optional<double> read_fit_error(const json::Value& object, const char* key, const std::string& place);
// Refuses an error that is not finite or is negative; `place` names the field.
void check_fit_error(const std::optional<double>& error, const std::string& place);

// system.fit := the "fit" member of the top-level object `top`, if it has one.
void read_fit_record(const json::Value& top, SpinSystem& system);
void check_fit_record(const FitRecord& record);
// The "fit" member as the writer puts it: indented by two spaces, no comma
// or line break after it.
std::string fit_record_json(const FitRecord& record);

}  // namespace tessaly

#endif
