/*
 * Formats simulated transitions as a text table. lines_of and table_groups prepare the input:
 * lines with stamped heights, and the groups of the observed nucleus. line_table then sorts a copy
 * of the lines and writes one row per line, taking its numbers from shortest_text and its last
 * column from nearest_group. No state is kept between calls.
 */
#include "simulation/linetable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {

std::string right_justified(const std::string& text, std::size_t width) {
    // Text longer than the column is kept whole: a 24-character number in a 22-wide column pushes
    // its row right rather than losing digits.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string shortest_text(double v) {
    char buffer[64];
    // to_chars writes no terminating null, so the string is built up to end.ptr.
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end.ptr);
}

std::vector<BlockLine> lines_of(const std::vector<Transition>& transitions, int spins) {
    std::vector<BlockLine> lines;
    lines.reserve(transitions.size());
    for (const Transition& t : transitions)
        lines.push_back({t.frequency, stamped_amplitude(t, spins), t.from, t.to});
    return lines;
}

std::vector<TableGroup> table_groups(const SpinSystem& system) {
    std::vector<TableGroup> groups;
    for (const SpinGroup& group : system.groups)
        if (group.nucleus == system.observe) groups.push_back({group.label, group.shift});
    return groups;
}

int nearest_group(const std::vector<TableGroup>& groups, double ppm) {
    int nearest = -1;
    // The strict < keeps the first of equals: shifts 1 and 3 with ppm 2 give index 0.
    for (int g = 0; g < static_cast<int>(groups.size()); ++g)
        if (nearest < 0 || std::fabs(groups[g].shift - ppm) < std::fabs(groups[nearest].shift - ppm)) nearest = g;
    return nearest;
}

std::string line_table(const std::vector<BlockLine>& lines, double frequency,
                       const std::vector<TableGroup>& groups) {
    std::vector<BlockLine> sorted = lines;
    // Stable, so lines of equal frequency keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BlockLine& a, const BlockLine& b) { return a.frequency < b.frequency; });
    char head[160];
    std::snprintf(head, sizeof head,
                  "# %d transitions above raw amplitude %g; amplitude = raw x multiplicity / number of "
                  "states (2^N for N spins 1/2)\n",
                  static_cast<int>(sorted.size()), kAmplitudeThreshold);
    std::string text = head;
    text += "#         frequency/Hz              shift/ppm              amplitude   from     to  nearest\n";
    for (const BlockLine& line : sorted) {
        text += right_justified(shortest_text(line.frequency), 22) + ' ';
        // Hz over MHz is ppm: 1200 Hz at 600 MHz gives 2.
        text += right_justified(shortest_text(line.frequency / frequency), 22) + ' ';
        text += right_justified(shortest_text(line.intensity), 22) + ' ';
        text +=
            right_justified(std::to_string(line.from), 6) + ' ' + right_justified(std::to_string(line.to), 6);
        const int nearest = nearest_group(groups, line.frequency / frequency);
        if (nearest >= 0) text += "  " + groups[static_cast<std::size_t>(nearest)].label;
        text += '\n';
    }
    return text;
}

}  // namespace tessaly
