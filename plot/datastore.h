// DataStore: the application's state shared by the window, the coupling
// table, the simulation and the plot. The window holds it by value; the plot
// only keeps a pointer to it.
#ifndef TESSALY_PLOT_DATASTORE_H
#define TESSALY_PLOT_DATASTORE_H

#include <QObject>
#include <QStringList>

#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"

class DataStore : public QObject {
    Q_OBJECT

  public:
    DataStore();

    quorvex::List<double> yvector;  // intensity of each point
    quorvex::List<double> xvector;  // abscissa in the present units, increasing with the index
    int np = 0;                     // number of points
    double swHz = 0.0;              // spectral width in Hz
    double frequency = 0.0;         // spectrometer frequency in MHz
    // One row per spin: column 0 the shift in ppm, column j + 1 of row i the
    // coupling J(i, j) in Hz for j < i.
    quorvex::Matrix<double> parameters;
    QStringList labels;
    double shiftIncrement = 0.1;
    double couplingIncrement = 1.0;
    int units = 0;  // 0 ppm, 1 Hz
    // Raised by whoever rewrites yvector in place; the plot keeps a summary
    // of the curve for each revision (setData always starts afresh).
    unsigned revision = 0;
};

// The extent of the store's data: x from the ends of xvector, y over yvector.
// Without points the limits stay at ±9e36, an empty, inverted range.
struct DataLimits {
    double xMin = 9e36;
    double xMax = -9e36;
    double yMin = 9e36;
    double yMax = -9e36;
};
DataLimits dataLimits(const DataStore& store);

#endif
