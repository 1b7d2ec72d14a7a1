// Where tessaly-sim's outputs go, settled before anything is computed. An
// output is standard output ("-") or a regular file: one that exists, the one
// a symbolic link leads to (that file is written, the link stays a link), or
// a new one in an existing folder. Devices, FIFOs, sockets, folders and links
// to missing files are refused, and so are two outputs on one file and an
// output on the spin-system file, however the paths reach it: files that
// exist are compared by device and inode (symbolic links, "..", hard links),
// new ones by canonical path. Nothing is written inside a folder that is
// read: an input folder, and a spectrometer's data set as a whole (its
// experiment folder), whether named by its folder, pdata/N or its 1r.
#ifndef TESSALY_SIM_OUTPUTPATHS_H
#define TESSALY_SIM_OUTPUTPATHS_H

#include <QString>
#include <vector>

namespace tessaly {

struct OutputRequest {
    QString option;  // without dashes: "csv"
    QString path;    // as given; "-" for standard output
};

struct OutputTarget {
    QString shown;  // how messages name it: --csv "out.csv", or standard output
    bool toStdout = false;
    QString file;  // the canonical path of the file to write; empty for standard output
};

// One target per request, in order; "-" is standard output however often it
// is asked for (the caller decides what may share it). Throws InputError for the first request
// that is refused, naming its option and path and, where the system gave one,
// its reason ("Permission denied").
// A file the run reads, and what it is ("spin-system file").
struct InputFile {
    QString path;
    QString what;
};
std::vector<OutputTarget> resolve_outputs(const std::vector<OutputRequest>& requests,
                                          const std::vector<InputFile>& inputs);

// Throws InputError when standard output (`stdoutFd`), redirected by the
// shell, is the file of one of `outputs` (the two would write one file and
// one would be lost) or, when it is a regular file, one of `inputs`. Files are
// compared by device and inode; called before anything is read.
void refuse_standard_output_on(const std::vector<OutputRequest>& outputs,
                               const std::vector<InputFile>& inputs, int stdoutFd = 1);

}  // namespace tessaly

#endif
