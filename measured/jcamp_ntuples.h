// The ##NTUPLES= form of a JCAMP-DX NMR spectrum: per-variable lists
// (##VAR_NAME=, ##SYMBOL=, ##UNITS=, ##FIRST=, ##LAST=, ##FACTOR=, ##VAR_DIM=)
// followed by ##PAGE= pages, each with its ##DATA TABLE=. The first real page
// is read into `out` (x and y, units); imaginary and further pages are noted
// in out.unused. A page's ##NPOINTS= overrides ##VAR_DIM=.
// Throws MeasuredFileError naming the line for every fault.
#ifndef TESSALY_MEASURED_JCAMP_NTUPLES_H
#define TESSALY_MEASURED_JCAMP_NTUPLES_H

#include "measured/file_spectrum.h"
#include "measured/jcamp_records.h"

namespace tessaly::jcamp {

void read_ntuples(const Block& block, FileSpectrum& out);

}  // namespace tessaly::jcamp

#endif
