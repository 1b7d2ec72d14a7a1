// The real spectra of ../shared/data for the fit's checks and benchmarks,
// read in place: the published spin systems (GISSMO's shifts and couplings by
// atom ID, equivalent protons merged into groups) and the single-compound
// fits over regions where one compound dominates, each started from its
// published system moved by up to 0.02 ppm and 1 Hz.
//
// What the amino-acid mixture holds, from its spectrum (600 MHz, DSS at 0):
// glucose (α H1 doublet at 5.22, β at 4.64, β H2 at 3.24), serine (its β CH2
// at 3.92-3.99), isoleucine (triplet 0.93, doublet 1.00, d 3.66), leucine
// (0.95/0.96, 1.70, 3.72) and glutamine (2.13, 2.45, 3.77), with DSS. Of the
// published systems in the folder only glucose, serine and DSS are in it:
// valine's doublets (1.03/0.98 ppm, β CH at 2.26) and alanine's (1.47) are
// absent, glutamic acid's γ CH2 would lie at 2.34, not at 2.45.
#ifndef TESSALY_TESTS_SESSION_REALDATA_H
#define TESSALY_TESTS_SESSION_REALDATA_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit.h"
#include "measured/measured_spectrum.h"
#include "session/fitsession.h"
#include "simulation/spinsystem.h"
#include "text/json.h"

#ifndef TESSALY_SHARED_DATA
#define TESSALY_SHARED_DATA ""
#endif

// The folder of real data, empty when it is absent.
inline std::string real_data_folder() {
    const std::string folder = TESSALY_SHARED_DATA;
    std::ifstream readme(folder + "/README.md");
    return readme ? folder : std::string();
}

// A GISSMO system: protons of one shift with equal couplings to every other
// proton become one group labelled by the first ID ("H9"); couplings inside a
// group (a methyl's geminal ones) leave its spectrum alone and are dropped.
inline tessaly::SpinSystem gissmo_system(const std::string& path, double mhz) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const tessaly::json::Value root = tessaly::json::parse(text.str());
    std::vector<std::pair<int, double>> shifts;
    for (const tessaly::json::Value& s : root.find("chemical shift")->items())
        shifts.emplace_back(static_cast<int>(s.find("ID")->number()), s.find("value")->number());
    std::map<std::pair<int, int>, double> j;
    for (const tessaly::json::Value& c : root.find("J-coupling")->items()) {
        const int a = static_cast<int>(c.find("ID1")->number()), b = static_cast<int>(c.find("ID2")->number());
        j[{std::min(a, b), std::max(a, b)}] = c.find("value")->number();
    }
    const auto coupling = [&](int a, int b) {
        const auto it = j.find({std::min(a, b), std::max(a, b)});
        return it == j.end() ? 0.0 : it->second;
    };
    std::sort(shifts.begin(), shifts.end());
    std::vector<int> groupOf(shifts.size(), -1);
    std::vector<int> first;  // per group, the index of its first proton
    tessaly::SpinSystem system;
    system.settings.frequency = mhz;
    system.settings.lineWidth = 1.0;
    for (std::size_t p = 0; p < shifts.size(); ++p) {
        for (std::size_t g = 0; g < first.size() && groupOf[p] < 0; ++g) {
            const std::size_t q = static_cast<std::size_t>(first[g]);
            if (shifts[q].second != shifts[p].second) continue;
            bool equal = true;
            for (std::size_t o = 0; o < shifts.size(); ++o)
                if (shifts[o].second != shifts[p].second &&
                    coupling(shifts[o].first, shifts[p].first) != coupling(shifts[o].first, shifts[q].first))
                    equal = false;
            if (!equal) continue;
            groupOf[p] = static_cast<int>(g);
            ++system.groups[g].count;
        }
        if (groupOf[p] >= 0) continue;
        groupOf[p] = static_cast<int>(first.size());
        first.push_back(static_cast<int>(p));
        system.groups.push_back({"H" + std::to_string(shifts[p].first), shifts[p].second, 1, "1H"});
    }
    for (std::size_t g = 0; g < first.size(); ++g)
        for (std::size_t h = g + 1; h < first.size(); ++h) {
            const double value = coupling(shifts[first[g]].first, shifts[first[h]].first);
            if (value != 0.0) system.couplings.push_back({static_cast<int>(g), static_cast<int>(h), value});
        }
    return system;
}

// One single-compound fit of a real spectrum.
struct RealCase {
    std::string name;
    std::string spectrum;  // folder under nrc-600/
    std::string system;    // file under gissmo/
    std::vector<std::pair<double, double>> regionsPpm;
    std::vector<std::string> vary;  // shifts and couplings by label ("H43", "H42-H43")
    double mostResidualPercent;     // the residual the fit must reach
    double couplingBoundHz;         // |fitted − published| of every varied coupling
    double shiftMovePpm = 0.02;     // how far the start's shifts are moved
};

inline void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// Regions around multiplets no other compound's lines reach.
inline std::vector<RealCase> real_cases() {
    return {
        {"glucose_alpha_H1", "glucose_2018", "bmse000015_alpha.json", {{5.19, 5.26}}, {"H43", "H42-H43"},
         12.0, 0.3},
        {"glucose_beta_H1_H2", "glucose_2018", "bmse000015_beta.json", {{4.60, 4.68}, {3.19, 3.28}},
         {"H12", "H18", "H12-H18", "H17-H18"}, 12.0, 0.3},
        {"mixture_glucose_beta_H1", "amino_acid_mixture_2022", "bmse000015_beta.json", {{4.60, 4.68}},
         {"H12", "H12-H18"}, 12.0, 0.3},
        {"mixture_serine_CH2", "amino_acid_mixture_2022", "bmse000222_simulation_1.json", {{3.905, 4.02}},
         {"H8", "H9", "H8-H9", "H8-H10", "H9-H10"}, 12.0, 0.5, 0.01},
    };
}

inline tessaly::MeasuredSpectrum real_spectrum(const std::string& folder, const std::string& name) {
    return tessaly::read_measured_spectrum(folder + "/nrc-600/" + name + "/pdata/1", tessaly::ReadOptions{});
}

// The published system moved: every shift by ±shiftMovePpm in turn (one up,
// the next down), every coupling by ±1 Hz likewise; the request's regions
// and names as the case gives them, a line width of 1 Hz.
inline tessaly::FitRequest real_request(const RealCase& c, const tessaly::SpinSystem& published,
                                        const tessaly::MeasuredSpectrum& data) {
    tessaly::SpinSystem start = published;
    for (std::size_t g = 0; g < start.groups.size(); ++g)
        start.groups[g].shift += g % 2 ? -c.shiftMovePpm : c.shiftMovePpm;
    for (std::size_t k = 0; k < start.couplings.size(); ++k) start.couplings[k].j += k % 2 ? -1.0 : 1.0;
    tessaly::FitRequest request = tessaly::fit_request(start, data);
    request.regionsPpm = c.regionsPpm;
    request.vary = c.vary;
    return request;
}

#endif
