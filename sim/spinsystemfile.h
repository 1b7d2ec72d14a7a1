// The spin-system file of tessaly-sim: a JSON object such as
//
//   {"frequency": 500, "lineWidth": 1.0, "pointsK": 64, "widthPpm": 12,
//    "spins": [{"label": "A", "shift": 1.00}, {"label": "B", "shift": 1.10}],
//    "couplings": [{"between": ["A", "B"], "J": 10.0}]}
//
// Only "spins" is required; the other settings default to the window's. A
// spin's label defaults to its letter (A, B, ...). Couplings name spins by
// label; pairs not named are uncoupled.
#ifndef TESSALY_SIM_SPINSYSTEMFILE_H
#define TESSALY_SIM_SPINSYSTEMFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "simulation/acquisition.h"
#include "quorvex/base/matrix.h"

namespace tessaly {

struct SpinSystem : SpectrumSettings {
    QStringList labels;
    std::vector<double> shifts;  // ppm, one per label
    struct Coupling {
        int first;
        int second;
        double j;  // Hz
    };
    std::vector<Coupling> couplings;

    int spins() const { return static_cast<int>(shifts.size()); }
    // The window's parameter matrix: row i holds the shift of spin i, then J(i, k) for k < i.
    quorvex::Matrix<double> parameters() const;
    // The acquisition the window sets for the same settings.
    Acquisition acquisition() const;
};

// Reads a spin system from JSON text. Throws InputError naming the place
// (line and column for malformed JSON, else the field, e.g. "spins[2].shift").
SpinSystem parse_spin_system(const QByteArray& json);

// Reads the file at path; the error message starts with the path.
SpinSystem load_spin_system(const QString& path);

}  // namespace tessaly

#endif
