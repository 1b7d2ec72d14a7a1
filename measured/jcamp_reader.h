// Reads a JCAMP-DX NMR spectrum (4.24, 5.01, 6.0) in its own units and order;
// the NMR records and NTUPLES follow Davies & Lampen, Appl. Spectrosc. 47 (1993) 1093.
//
// Data: ##XYDATA=(X++(Y..Y)) in any ASCII form (see asdf_decoder.h),
// ##XYPOINTS=(XY..XY), or ##NTUPLES= with ##PAGE= pages whose
// ##DATA TABLE= is (X++(R..R)) or (X++(I..I)): the real page is read, others
// are noted in `unused`. In a LINK file, or any file of several blocks, the
// first block of type NMR SPECTRUM with data is read (an untyped one if none),
// or the block-th spectrum (NMR or untyped, with data, from 1 in file order);
// `spectra` and `spectrum` say how many there are and which was read.
// Variables named other than X and Y, as in (X++(Z..Z)), are read as x and y
// and noted; so is a ##DELTAX= that disagrees with ##FIRSTX= and ##LASTX=,
// which then give the spacing.
// The x of every point follows from the first and last x and the point count;
// the x written at each data line is only checked against it, to within one
// point and the rounding of its factor. ##NPOINTS= must match the data.
// An FID or other time-domain data is refused ("processed spectra only"), as
// are 2D spectra, peak tables alone, and x units other than HZ and PPM.
// A LINK file that ends with its last inner block's ##END= but not its own,
// and text after the last ##END=, are read with a note in `unused`.
// Observe frequency: ##.OBSERVE FREQUENCY=, else the vendor record ##$SF=,
// looked up in the block and the blocks around it.
//
// Throws MeasuredFileError naming the line for every fault.
#ifndef TESSALY_MEASURED_JCAMP_READER_H
#define TESSALY_MEASURED_JCAMP_READER_H

#include <cstddef>
#include <string_view>

#include "measured/file_spectrum.h"

namespace tessaly {

FileSpectrum read_jcamp(std::string_view text, std::size_t block = 0);

}  // namespace tessaly

#endif
