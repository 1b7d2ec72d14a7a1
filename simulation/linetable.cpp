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

std::string line_table(const std::vector<Transition>& transitions, int spins, double frequency) {
    std::vector<Transition> sorted = transitions;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Transition& a, const Transition& b) { return a.frequency < b.frequency; });
    char head[128];
    std::snprintf(head, sizeof head, "# %d transitions above raw amplitude %g; amplitude = raw / 2^%d\n",
                  static_cast<int>(sorted.size()), kAmplitudeThreshold, spins);
    std::string text = head;
    text += "#         frequency/Hz              shift/ppm              amplitude   from     to\n";
    for (const Transition& t : sorted) {
        text += right_justified(shortest_text(t.frequency), 22) + ' ';
        text += right_justified(shortest_text(t.frequency / frequency), 22) + ' ';
        text += right_justified(shortest_text(stamped_amplitude(t, spins)), 22) + ' ';
        text += right_justified(std::to_string(t.from), 6) + ' ' + right_justified(std::to_string(t.to), 6) +
                '\n';
    }
    return text;
}

}  // namespace tessaly
