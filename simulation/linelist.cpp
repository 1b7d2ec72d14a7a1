/*
 * Turns the block path's transitions into the short list a reader sees and formats it as cells or
 * tab-separated text. One path runs the block calculation and pairs each line with its spin flip;
 * the other sorts copies of the given lines and flips, merges neighbours, attaches group and flip,
 * then scales and filters. The two meet only by frequency, so flips can be absent or come from
 * another calculation. Intensities become relative only after all merging is done, because the
 * strongest merged line sets the scale.
 */
#include "simulation/linelist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulation/spinmodel.h"

namespace tessaly {

namespace {

// Two paths agreeing to rounding put one line this close to itself.
constexpr double kSameLineHz = 1e-6;

// Only the sign of each entry counts: twiceM = {-1, 1, -1} reads "αβα".
std::string spin_letters(const int* twiceM, int spins) {
    std::string text;
    for (int s = 0; s < spins; ++s) text += twiceM[s] < 0 ? "α" : "β";
    return text;
}

std::string fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// The flip of the strongest of `flips` (sorted by frequency) within [low, high].
std::string strongest_flip(const std::vector<FlippedLine>& flips, double low, double high) {
    // The binary search relies on the caller having sorted the flips by ascending frequency.
    auto it = std::lower_bound(flips.begin(), flips.end(), low,
                               [](const FlippedLine& f, double hz) { return f.frequency < hz; });
    const FlippedLine* best = nullptr;
    // The strict comparison keeps the lower-frequency flip when two intensities are equal.
    for (; it != flips.end() && it->frequency <= high; ++it)
        if (!best || it->intensity > best->intensity) best = &*it;
    return best ? best->flip : std::string();
}

}  // namespace

std::vector<FlippedLine> line_flips(const SpinSystem& system) {
    const SpinModel model = resolve_spin_system(system);
    // Checked before the block calculation, so an unsuitable system costs only its resolution.
    for (const ModelGroup& g : model.groups)
        if (g.count != 1 || g.states != 2) return {};
    if (!block_path_takes(model)) return {};
    DominantStates dominant;
    const std::vector<BlockLine> lines = model_lines(model, kAmplitudeThreshold, dominant);
    std::vector<FlippedLine> flipped;
    flipped.reserve(lines.size());
    // Entry k of the dominant states belongs to lines[k], so the lines must not be reordered or
    // filtered before this loop.
    for (std::size_t k = 0; k < lines.size(); ++k)
        flipped.push_back({lines[k].frequency, lines[k].intensity,
                           spin_letters(dominant.from(k), dominant.groups) + "→" +
                               spin_letters(dominant.to(k), dominant.groups)});
    return flipped;
}

double merge_distance(const Acquisition& acq) {
    return 0.1 * acq.resolution();
}

LineList line_list(const std::vector<BlockLine>& lines, double frequency,
                   const std::vector<TableGroup>& groups, const LineListOptions& options,
                   const std::vector<FlippedLine>& flips) {
    std::vector<BlockLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BlockLine& a, const BlockLine& b) { return a.frequency < b.frequency; });
    std::vector<FlippedLine> flipsSorted = flips;
    std::stable_sort(flipsSorted.begin(), flipsSorted.end(),
                     [](const FlippedLine& a, const FlippedLine& b) { return a.frequency < b.frequency; });
    const double within = options.merge ? options.mergeWithin : 0.0;
    // Even with merging off, flips are searched this far out, since an exact frequency match would
    // fail on rounding.
    const double reach = std::max(within, kSameLineHz);

    LineList list;
    list.transitions = static_cast<int>(sorted.size());
    std::vector<ListedLine> merged;
    for (std::size_t k = 0; k < sorted.size();) {
        // Members k .. end − 1; lines at one frequency are one line even unmerged.
        std::size_t end = k + 1;
        // The equality test is needed because at within = 0 the strict comparison never holds.
        // With within = 0.5, lines at 10.0, 10.4 and 10.8 Hz become one, though its ends lie 0.8
        // apart.
        while (end < sorted.size() && (sorted[end].frequency == sorted[end - 1].frequency ||
                                       sorted[end].frequency - sorted[end - 1].frequency < within))
            ++end;
        double sum = 0.0, moment = 0.0, plain = 0.0;
        for (std::size_t m = k; m < end; ++m) {
            sum += sorted[m].intensity;
            moment += sorted[m].intensity * sorted[m].frequency;
            plain += sorted[m].frequency;
        }
        // Intensities 3 at 10.0 Hz and 1 at 10.4 Hz give 40.4 / 4 = 10.1 Hz. Without a positive
        // sum the plain mean avoids dividing by zero.
        const double hz = sum > 0.0 ? moment / sum : plain / static_cast<double>(end - k);
        merged.push_back(
            {hz, sum, 0.0, static_cast<int>(end - k), nearest_group(groups, hz / frequency),
             strongest_flip(flipsSorted, sorted[k].frequency - reach, sorted[end - 1].frequency + reach)});
        k = end;
    }

    double strongest = 0.0;
    for (const ListedLine& line : merged) strongest = std::max(strongest, line.intensity);
    // Walking the ascending list backwards gives decreasing frequency without a second sort. Each
    // element is visited once, so its contents can be moved out.
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        it->relative = strongest > 0.0 ? it->intensity / strongest : 0.0;
        // A line exactly at minRelative stays listed.
        if (!options.showWeak && it->relative < options.minRelative) {
            ++list.hidden;
            continue;
        }
        list.lines.push_back(std::move(*it));
    }
    return list;
}

ListedCells listed_cells(const ListedLine& line, double frequency, const std::vector<TableGroup>& groups) {
    ListedCells cells;
    cells.ppm = fixed(line.frequency / frequency, 5);
    cells.hz = fixed(line.frequency, 4);
    const double percent = 100.0 * line.relative;
    // A relative of 0.000034 shows as "0.0034" rather than "0.00", while a true zero still prints
    // "0.00".
    if (percent >= 0.01 || percent == 0.0) {
        cells.percent = fixed(percent, 2);
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2g", percent);
        cells.percent = buffer;
    }
    // An index of −1 or past the end leaves the label empty.
    if (line.group >= 0 && line.group < static_cast<int>(groups.size()))
        cells.group = groups[static_cast<std::size_t>(line.group)].label;
    cells.flip = line.flip;
    return cells;
}

std::string line_list_text(const LineList& list, double frequency, const std::vector<TableGroup>& groups) {
    std::string text = "δ/ppm\tν/Hz\tintensity/%\tgroup\tflip\n";
    for (const ListedLine& line : list.lines) {
        const ListedCells c = listed_cells(line, frequency, groups);
        text += c.ppm + '\t' + c.hz + '\t' + c.percent + '\t' + c.group + '\t' + c.flip + '\n';
    }
    return text;
}

}  // namespace tessaly
