// A mixture: several independent molecules in one sample, each its own spin
// system with a label and an amount, under the settings of one spectrum.
//
// The file holds them as
//
//   {"frequency": 600, "lineWidth": 0.8, ...,
//    "molecules": [{"label": "alanine", "amount": 1.0, "spins": [...], "couplings": [...]},
//                  {"label": "DSS", "amount": 0.5, "lineWidth": 0.6, "spins": [...]}]}
//
// beside the settings of the plain file (spinsystemfile.h), in place of its
// top-level "spins" and "couplings". A molecule may carry a "lineWidth" and a
// "gaussianShare" of its own (in the ranges of the system's), which every
// one of its groups without its own takes; "amount" defaults to 1 and a
// fitted file adds "amountError". Spins and couplings follow the plain
// file's rules within each molecule (groups, other nuclei, up to
// limits::kMaxSpinEquivalents spins ½ each). Labels of molecules are
// unique, non-empty and hold no ':' (the fit names a molecule's parameters
// "LABEL:A") nor a control character.
//
// Spectrum. Every line height of one molecule adds up to half its protons
// (blockspectrum.h), so the sum Σ amount_m·spectrum_m gives every molecule
// an intensity per proton proportional to its amount: a CH₃ of amount 1 is
// three times a CH of amount 1. A molecule of its own line shape keeps the
// area of its lines, not their height: its heights are scaled by
// shape_area_ratio, so that its integral per proton stays its amount
// whatever its width. A file without "molecules" reads as one molecule of
// amount 1 without a label, simulated exactly as before.
//
// Errors are SpinSystemFileError naming the molecule and the place inside it:
// "molecules[1] \"alanine\": spins[2].shift: ... is out of range ...".
#ifndef TESSALY_SIMULATION_MIXTURE_H
#define TESSALY_SIMULATION_MIXTURE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/spinsystem.h"

namespace tessaly {

namespace limits {
inline constexpr int kMaxMolecules = 64;
inline constexpr double kMaxAmount = 1e12;  // |amount|; a fitted one may lie a little below 0
}  // namespace limits

struct Molecule {
    std::string label;  // empty only for the one molecule of a plain file
    double amount = 1.0;
    std::optional<double> amountError = std::nullopt;  // a fit's standard error; never simulated
    // Its own line shape where it differs from the mixture's settings.
    std::optional<double> lineWidth = std::nullopt;
    std::optional<double> gaussianShare = std::nullopt;
    std::vector<SpinGroup> groups;
    std::vector<GroupCoupling> couplings;
};

struct Mixture {
    SpectrumSettings settings;
    std::string observe = "1H";
    std::vector<Molecule> molecules;
    bool plain = false;  // read from a file without "molecules"; written back the same way
};

// Molecule `k` as a spin system of its own: the mixture's settings with the
// molecule's own line shape, its groups and couplings.
SpinSystem molecule_system(const Mixture& mixture, std::size_t k);

// The area under a pseudo-Voigt line of peak height 1, full width w at half
// height and Gaussian share η: w·((1 − η)·π/2 + η·√(π/ln 2)/2).
double line_area(double width, double gaussianShare);

// line_area of the mixture's shape over that of molecule k's: the factor
// its heights take so that its lines keep the area per proton of the
// mixture's (1 for a molecule without a shape of its own).
double shape_area_ratio(const Mixture& mixture, std::size_t k);

// The one molecule of amount 1 that a plain system is.
Mixture plain_mixture(const SpinSystem& system);

// Whether JSON text is a file of molecules (its top level has "molecules");
// false for text that is not a JSON object, which the readers then refuse.
bool holds_molecules(std::string_view json);

// The mixture of JSON text, plain or of molecules. Throws SpinSystemFileError.
Mixture parse_mixture(std::string_view json);

// The mixture of the file at `path`. Throws SpinSystemFileError whose message
// starts with the path.
Mixture load_mixture(const std::string& path);

// The file text of `mixture`, which parse_mixture reads back as the same
// mixture: a plain mixture as spin_system_json writes it, any other with
// "molecules". Throws SpinSystemFileError, naming the place as parse would.
std::string mixture_json(const Mixture& mixture);

// Throws SpinSystemFileError, as parse would, when `mixture` breaks a rule.
void check_mixture(const Mixture& mixture);

// Index of the molecule labelled `label`, or −1.
int molecule_index(const Mixture& mixture, std::string_view label);

}  // namespace tessaly

#endif
