// Finds the files of a Bruker processed 1D data set on disk and reads them
// with bruker_reader.h. A data set is given as
//   - the experiment folder (holding acqus, fid and pdata/), whose pdata/N is
//     read, N being `procno`;
//   - a processing folder pdata/N (holding 1r and procs);
//   - the 1r file itself.
// acqus is taken from the experiment folder two levels above pdata/N, and only
// when that folder is named pdata: a 1r and procs copied elsewhere have none.
//
// Refused with MeasuredFileError: raw data alone (fid or ser, no 1r: "processed
// data needed; process it first"), 2D data (2rr or proc2s beside the data),
// a missing procs, a missing pdata/N (naming those there are), and a folder
// that is no data set. Files are named in messages by the path given joined
// with their place in the set.
#ifndef TESSALY_MEASURED_BRUKER_FOLDER_H
#define TESSALY_MEASURED_BRUKER_FOLDER_H

#include <string>

#include "measured/file_spectrum.h"

namespace tessaly::bruker {

// Whether `path` is read as a Bruker data set rather than a text file: any
// folder, a file named 1r, and a file named fid or ser (to be refused).
bool is_data_set(const std::string& path);

FileSpectrum read_data_set(const std::string& path, unsigned procno);

// The folder holding every file that reading `path` as a data set may read
// (acqus, procs, title, 1r, 1i): the experiment folder where the data sit in
// pdata/N of one, else the processing folder. Writing anything inside it
// could change what the set reads as. Empty for a path that is no data set.
std::string data_set_folder(const std::string& path);

}  // namespace tessaly::bruker

#endif
