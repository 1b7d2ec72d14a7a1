// The spin-system file, read and written alike by the window, tessaly-sim and
// the fitting: a JSON object such as
//
//   {"frequency": 500, "lineWidth": 1.0, "pointsK": 64, "widthPpm": 12, "observe": "1H",
//    "spins": [{"label": "A", "shift": 7.26},
//              {"label": "CH3", "shift": 0.93, "count": 3},
//              {"label": "F", "nucleus": "19F", "shift": -110.0}],
//    "couplings": [{"between": ["A", "CH3"], "J": 1.2}, {"between": ["A", "F"], "J": -8.5}]}
//
// Only "spins" is required, and of each spin only its shift; the settings
// default to the window's ("gaussianShare", η in [0, 1], the Gaussian part of
// every line's pseudo-Voigt shape, to 0: pure Lorentzian lines), a label to the spin's letter (A, B, ...), "count"
// to 1 and "nucleus" and "observe" to 1H. A spin with a count is a group of
// that many magnetically equivalent nuclei. A spin may carry a line shape of
// its own where it differs from the system's, {"label": "OH", "shift": 4.8,
// "lineWidth": 6.0, "gaussianShare": 0.3}, in the ranges of the system's;
// either is written only when present (grouplineshapes.h says which lines
// take it). Couplings name spins by label; pairs not named are uncoupled.
//
// Every field is checked: unknown fields, wrong types and values out of range
// are refused, never passed over. Settings keep the ranges of limits:: in
// limits.h; shifts lie within ±limits::kMaxShift ppm, couplings within
// ±limits::kMaxCoupling Hz; the system has at most limits::kMaxSpinEquivalents spins ½
// (log2 of its states).
// Only 1H is observed for now. A fitted system also carries what the fit found
// (standard errors beside the values, a "fit" record; see fitrecordfile.h),
// which is read and written back but never simulated.
#ifndef TESSALY_SIMULATION_SPINSYSTEMFILE_H
#define TESSALY_SIMULATION_SPINSYSTEMFILE_H

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "simulation/spinsystem.h"

namespace tessaly {

namespace json {
class Value;
}

// Larger files are refused unread.
using limits::kMaxSpinSystemFileBytes;

// A file that cannot be read or breaks a rule. The message names the place:
// "malformed JSON at line 3, column 17: ..." for the syntax, else the field,
// as in "spins[2].shift: 20000 ppm is out of range (from -10000 to 10000 ppm)".
// User text in it is quoted and cut (see quoting.h).
class SpinSystemFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The spin system of JSON text. Throws SpinSystemFileError.
SpinSystem parse_spin_system(std::string_view json);

// The spin system of the file at `path`, which may hold at most
// kMaxSpinSystemFileBytes. Throws SpinSystemFileError whose message starts
// with the path.
SpinSystem load_spin_system(const std::string& path);

// The text of the file at `path`, as load_spin_system reads it, with the same
// refusals (unreadable, larger than kMaxSpinSystemFileBytes).
std::string spin_system_file_text(const std::string& path);

// The file text of `system`, which parse_spin_system reads back as the same
// system: settings always written, a spin of count 1 and nucleus 1H in the
// plain form {"label": "A", "shift": 1.0}, numbers in their shortest exact
// form. Throws SpinSystemFileError, naming the place as parse would, when
// `system` breaks a rule of the file.
std::string spin_system_json(const SpinSystem& system);

// Throws SpinSystemFileError, as parse would, when `system` breaks a rule of
// the file; for systems built elsewhere than from a file.
void check_spin_system(const SpinSystem& system);

// Pieces of the reader and writer for files that hold spin systems inside
// them (the exchange file), so that every file reads spins alike. The two
// readers refuse what parse_spin_system refuses, with its texts and places
// (a caller that nests the object names the place above them).
//
// The top-level object of file text, whose keys must be among `known`.
json::Value spin_system_file_object(std::string_view text, std::initializer_list<const char*> known);
// Refuses a member of `object` whose key is not among `known`, naming `place`.
void refuse_unknown_fields(const json::Value& object, std::initializer_list<const char*> known,
                           const std::string& place);
// system.settings and system.observe := those of the top-level object `top`.
void read_spin_system_settings(const json::Value& top, SpinSystem& system);
// system.groups and system.couplings := the "spins" and "couplings" of `object`.
void read_spin_system_spins(const json::Value& object, SpinSystem& system);
// The "spins" and "couplings" members of `system` as spin_system_json writes
// them: indented by two spaces, a comma and line break between, no final one.
std::string spin_system_lists_json(const SpinSystem& system);

}  // namespace tessaly

#endif
