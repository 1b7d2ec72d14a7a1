// `tessaly-sim import FILE... [--label NAME]... [--out FILE]`: spin systems
// in the GISSMO format (gissmofile.h), or our own files, gathered into one
// file of molecules (mixture.h). Each GISSMO file becomes one molecule,
// labelled by the --label given in its place or else by its file's base
// name, its equivalent protons merged into groups (--shift-tolerance PPM,
// --coupling-tolerance HZ; 0.001 ppm and 0.1 Hz by default); each of our
// files adds its molecules (a plain file as one, labelled the same way).
// The file goes to --out, or to standard output; a note for every coupling
// dropped inside a group goes to standard error.
#ifndef TESSALY_SIM_IMPORTCOMMAND_H
#define TESSALY_SIM_IMPORTCOMMAND_H

#include <QStringList>
#include <QTextStream>

namespace tessaly {

bool is_import_command(const QStringList& arguments);

// Exit 0 when written, 1 when a write failed, 2 for bad input (nothing written).
int run_import_command(const QStringList& arguments, QTextStream& err);

}  // namespace tessaly

#endif
