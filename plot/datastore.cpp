#include "plot/datastore.h"

#include <algorithm>

DataStore::DataStore()
    : parameters(3, 7, 0.0), labels{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")} {}

DataLimits dataLimits(const DataStore& store) {
    DataLimits limits;
    // The list sizes rather than np: the two agree after a simulation, and
    // only the sizes are safe to read up to while the driver is rebuilding.
    const quorvex::List<double>& x = store.xvector;
    if (!x.empty()) {
        const double a = x[0];
        const double b = x[x.size() - 1];
        limits.xMin = std::min({limits.xMin, a, b});
        limits.xMax = std::max({limits.xMax, a, b});
    }
    const quorvex::List<double>& y = store.yvector;
    for (unsigned k = y.size(); k-- > 0;) {
        if (y[k] < limits.yMin) limits.yMin = y[k];
        if (y[k] > limits.yMax) limits.yMax = y[k];
    }
    return limits;
}
