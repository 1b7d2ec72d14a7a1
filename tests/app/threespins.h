// An ABX system of three protons with settings of its own, as a file the
// window's tests open: one the coupling table holds exactly.
#ifndef TESSALY_TESTS_APP_THREESPINS_H
#define TESSALY_TESTS_APP_THREESPINS_H

#include <QByteArray>

inline const QByteArray kThreeSpins = R"({"frequency": 400, "lineWidth": 0.8, "pointsK": 32, "widthPpm": 10,
    "spins": [{"label": "Ha", "shift": 2.5}, {"label": "Hb", "shift": 2.61}, {"label": "Hx", "shift": 4.2}],
    "couplings": [{"between": ["Ha", "Hb"], "J": 14.5}, {"between": ["Hx", "Ha"], "J": 6.25}]})";

#endif
