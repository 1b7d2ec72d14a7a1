/*
 * Joins one block of text per species, in the system's order: a heading that starts with '#', then
 * the table of that species' static lines.
 */
#include "exchange/exchangelines.h"

#include "simulation/linetable.h"
#include "simulation/systemlines.h"

namespace tessaly {

std::string exchange_line_table(const ExchangeSystem& system) {
    std::string text;
    for (const ExchangeSpecies& species : system.species) {
        text += "# species " +
                (species.label.empty() ? std::string("(the only one)") : '"' + species.label + '"') +
                ", population " + shortest_text(species.population) +
                ": its lines without exchange, which broadens and moves them in the spectrum; amplitudes "
                "not weighted by the population\n";
        // The frequency is the system's, shared by all blocks, while lines and groups are the
        // species' own.
        text += line_table(system_lines(species.system), system.settings().frequency,
                           table_groups(species.system));
    }
    return text;
}

}  // namespace tessaly
