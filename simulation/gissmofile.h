// Spin systems in the GISSMO format (Dashti et al., Anal. Chem. 89 (2017)
// 12201), as the BMRB publishes them: every proton listed on its own by atom
// ID,
//
//   {"chemical shift": [{"ID": 7, "value": 1.466}, ...],
//    "J-coupling": [{"ID1": 7, "ID2": 10, "value": 7.3}, ...]}
//
// shifts in ppm, couplings in Hz, pairs not listed uncoupled. Read into one
// molecule of a mixture (mixture.h), its magnetically equivalent protons
// merged into groups.
//
// Equivalence. Two protons are taken as magnetically equivalent when their
// shifts differ by at most `shiftPpm` and, for every proton outside their
// group, their couplings to it differ by at most `couplingHz` (those among
// the group's members do not count: a file may list only some of a
// methyl's). A proton joins the first group every member of which it is
// equivalent to, else starts a group of its own, in the order of the file; so a methyl's three entries become one
// CH₃, while a CH₂ whose protons couple differently to a neighbour (or the
// protons of a ring, equal in shift but not in their couplings) stay apart.
// A group's shift is its members' mean, a coupling between two groups the
// mean over their members' pairs (exactly the value where all are equal); a coupling inside a group does not show
// in the spectrum and is dropped with a note.
//
// Labels. A proton is "H" and its ID ("H7"), a group its IDs joined by '/'
// ("H7/8/9"): neither ',', '-' nor ':' appear, which the fit's names use.
#ifndef TESSALY_SIMULATION_GISSMOFILE_H
#define TESSALY_SIMULATION_GISSMOFILE_H

#include <string>
#include <string_view>
#include <vector>

#include "simulation/mixture.h"

namespace tessaly {

struct EquivalenceTolerance {
    double shiftPpm = 1e-3;
    double couplingHz = 0.1;
};

struct ImportedMolecule {
    Molecule molecule;               // amount 1; label as given
    std::vector<std::string> notes;  // couplings dropped inside groups, one sentence each
};

// Whether JSON text is in the GISSMO format (its top level has "chemical shift").
bool is_gissmo_text(std::string_view json);

// The molecule of GISSMO text, labelled `label`. Throws SpinSystemFileError
// naming the place ("J-coupling[3].ID2: no proton has ID 12") for text that
// is not JSON, more than limits::kMaxSpinEquivalents protons, an unknown
// field, a missing or mistyped one, an ID given
// twice or not a whole number, a coupling of a proton with itself or of a
// pair given twice, and a molecule that breaks the spin-system file's rules
// (too many protons, a shift out of range).
ImportedMolecule parse_gissmo(std::string_view json, const std::string& label,
                              const EquivalenceTolerance& tolerance = {});

}  // namespace tessaly

#endif
