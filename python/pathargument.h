// A file name from Python (str, bytes or path-like) as the bytes the file
// system takes, encoded as Python encodes names for it.
#ifndef TESSALY_PYTHON_PATHARGUMENT_H
#define TESSALY_PYTHON_PATHARGUMENT_H

#include <pybind11/pybind11.h>

#include <string>

namespace tessaly::python {

inline std::string path_argument(const pybind11::handle& path) {
    return pybind11::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

}  // namespace tessaly::python

#endif
