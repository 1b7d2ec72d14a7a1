#include "simulation/linetable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tessaly {

namespace {

std::string right_justified(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string shortest_text(double v) {
    char buffer[64];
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

std::string line_table(const std::vector<BlockLine>& lines, double frequency) {
    std::vector<BlockLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BlockLine& a, const BlockLine& b) { return a.frequency < b.frequency; });
    char head[160];
    std::snprintf(head, sizeof head,
                  "# %d transitions above raw amplitude %g; amplitude = raw x multiplicity / number of "
                  "states (2^N for N spins 1/2)\n",
                  static_cast<int>(sorted.size()), kAmplitudeThreshold);
    std::string text = head;
    text += "#         frequency/Hz              shift/ppm              amplitude   from     to\n";
    for (const BlockLine& line : sorted) {
        text += right_justified(shortest_text(line.frequency), 22) + ' ';
        text += right_justified(shortest_text(line.frequency / frequency), 22) + ' ';
        text += right_justified(shortest_text(line.intensity), 22) + ' ';
        text += right_justified(std::to_string(line.from), 6) + ' ' +
                right_justified(std::to_string(line.to), 6) + '\n';
    }
    return text;
}

}  // namespace tessaly
