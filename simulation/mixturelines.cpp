/*
 * Turns a mixture into lines ready for stamping, one molecule after another. mixture_lines has
 * add_molecule simulate each molecule as its own spin system, scale the heights and append lines,
 * shape batches, group labels and notes to one shared result. for_molecule wraps the work on each
 * molecule so that errors carry its name, and require_mixture_limits uses the same wrapper to test
 * limits without computing lines. mixture_spectrum stamps the batches.
 */
#include "simulation/mixturelines.h"

#include <utility>

#include "simulation/grouplineshapes.h"
#include "simulation/spinmodel.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

// Runs `step` for molecule k, its errors thrown again naming the molecule.
template <typename Step>
auto for_molecule(const Mixture& mixture, std::size_t k, Step step) {
    const std::string name = molecule_name(mixture.molecules[k]);
    try {
        return step(molecule_system(mixture, k));
    } catch (const SpinSystemError& e) {
        // An unlabelled molecule has no name to add, so the original exception goes on unchanged.
        if (name.empty()) throw;
        throw SpinSystemError(name + ": " + e.what());
    } catch (const SimulationLimitError& e) {
        if (name.empty()) throw;
        throw SimulationLimitError(name + ": " + e.what());
    }
}

std::string labelled(const Molecule& m, const std::string& group) {
    return m.label.empty() ? group : m.label + ':' + group;
}

void add_molecule(MixtureLines& out, const Mixture& mixture, std::size_t k, const MoleculeOptions& options) {
    const Molecule& m = mixture.molecules[k];
    for_molecule(mixture, k, [&](const SpinSystem& system) {
        MoleculeLines lines = molecule_lines(system, options);
        const double scale = m.amount * shape_area_ratio(mixture, k);
        // Scaling comes before the batching and the copy below, so `shaped` and `lines` hold the
        // same heights. Amount 0.5 with an area ratio of 1.333 multiplies each by about 0.667.
        for (BlockLine& line : lines.lines) line.intensity *= scale;
        std::vector<ShapedLines> shaped = lines_by_shape(system, stamped_lines(lines.lines));
        for (ShapedLines& batch : shaped) out.shaped.push_back(std::move(batch));
        out.lines.insert(out.lines.end(), lines.lines.begin(), lines.lines.end());
        for (TableGroup group : table_groups(system)) {
            group.label = labelled(m, group.label);
            out.groups.push_back(std::move(group));
        }
        // out.exact is still true only until the first inexact molecule, so that one's summary is
        // kept. The test must therefore run before out.exact is updated below.
        if (!lines.exact && out.exact) {
            const std::string name = molecule_name(m), summary = molecule_summary(lines, options);
            // substr(2) drops the summary's leading "# ", which is put back before the name; the
            // summary must start with those two characters.
            out.summary = name.empty() ? summary : "# " + name + ": " + summary.substr(2);
        }
        out.exact = out.exact && lines.exact;
        const std::string warning = molecule_warning(lines, options);
        if (!warning.empty()) {
            const std::string name = molecule_name(m);
            // Warnings are separated by a newline, with none before the first.
            out.warning += (out.warning.empty() ? "" : "\n") + (name.empty() ? warning : name + ": " + warning);
        }
        return 0;
    });
}

}  // namespace

std::string molecule_name(const Molecule& molecule) {
    return molecule.label.empty() ? std::string() : "molecule " + quoted_text(molecule.label);
}

void require_mixture_limits(const Mixture& mixture, const MoleculeOptions& options) {
    for (std::size_t k = 0; k < mixture.molecules.size(); ++k)
        for_molecule(mixture, k, [&](const SpinSystem& system) {
            require_molecule_limits(system, options);
            return 0;
        });
}

MixtureLines mixture_lines(const Mixture& mixture, const MoleculeOptions& options) {
    MixtureLines out;
    for (std::size_t k = 0; k < mixture.molecules.size(); ++k) add_molecule(out, mixture, k, options);
    // Set after the loop, because only then is it known that no molecule was inexact; otherwise
    // the summary from add_molecule stands.
    if (out.exact) out.summary = "# exact: one Hamiltonian per molecule, no coupling taken to first order\n";
    return out;
}

void mixture_spectrum(quorvex::List<double>& yvector, const Mixture& mixture) {
    // Uses the default options and only the batches, so the summary and any warning are dropped
    // here; call mixture_lines to get them.
    stamp_shaped_spectrum(yvector, mixture_lines(mixture).shaped, acquisition_of(mixture.settings));
}

}  // namespace tessaly
