// Reads Bruker processed 1D data — the real part `1r` with its processing
// parameters `procs` and, where present, the acquisition parameters `acqus`
// and the `title` — from the files' contents. bruker_folder.h finds the files.
//
// procs gives the layout of 1r: SI points, of 32-bit integers (DTYPP 0; taken
// when DTYPP is missing, as in older sets, and noted) or 64-bit IEEE floats
// (DTYPP 2), little endian (BYTORDP 0) or big endian (BYTORDP 1); each
// intensity is scaled by 2^NC_proc. The axis is in ppm: stored point i
// (0-based) lies at OFFSET − i·(SW_p/SF)/SI, so the first point is the
// left-most, highest shift; the observe frequency is SF (MHz). acqus gives
// the nucleus (NUC1) and BF1, the base frequency, which SF must lie within
// 0.1 % of: a procs and acqus of different experiments would otherwise pass.
//
// Refused, with the file and line: a 2D set (PPARMOD not 0), a 1r whose size
// is not SI points of its type, a non-finite intensity, and every parameter
// fault of bruker_parameters.h.
#ifndef TESSALY_MEASURED_BRUKER_READER_H
#define TESSALY_MEASURED_BRUKER_READER_H

#include <optional>
#include <string>

#include "measured/file_spectrum.h"

namespace tessaly::bruker {

struct DataSetFiles {
    // Each name is how messages show the file.
    std::string procsName, procs;
    std::string dataName, data;  // the bytes of 1r
    std::string acqusName;
    std::optional<std::string> acqus;  // none: the nucleus stays unknown, and a note says so
    std::optional<std::string> title;
};

// The points in stored order (descending ppm), units ppm.
FileSpectrum read_processed(const DataSetFiles& files);

}  // namespace tessaly::bruker

#endif
