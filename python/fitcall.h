// tessaly.fit and its result: the one place where Python's arguments become
// a FitRequest (through the session layer's fit_request and FitChoices).
#ifndef TESSALY_PYTHON_FITCALL_H
#define TESSALY_PYTHON_FITCALL_H

#include <pybind11/pybind11.h>

namespace tessaly::python {

// Defines tessaly.fit and tessaly.FitResult in `m`, after tessaly.System.
void define_fit(pybind11::module_& m);

}  // namespace tessaly::python

#endif
