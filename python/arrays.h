// NumPy arrays over memory the C++ side computed, without copying it: the
// array keeps its owner alive through a capsule, and the owner frees it when
// the last array over it goes.
#ifndef TESSALY_PYTHON_ARRAYS_H
#define TESSALY_PYTHON_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "quorvex/base/list.h"

namespace tessaly::python {

// A one-dimensional float64 array of the `size` doubles at `data`, which
// `owner` holds.
template <typename Owner>
pybind11::array_t<double> array_over(const std::shared_ptr<Owner>& owner, const double* data,
                                     std::size_t size) {
    auto* kept = new std::shared_ptr<Owner>(owner);
    pybind11::capsule base(kept, [](void* p) { delete static_cast<std::shared_ptr<Owner>*>(p); });
    return pybind11::array_t<double>({size}, {sizeof(double)}, data, base);
}

// A one-dimensional float64 array that takes `values` over.
inline pybind11::array_t<double> array_taking(std::vector<double>&& values) {
    auto owner = std::make_shared<std::vector<double>>(std::move(values));
    return array_over(owner, owner->data(), owner->size());
}
inline pybind11::array_t<double> array_taking(quorvex::List<double>&& values) {
    auto owner = std::make_shared<quorvex::List<double>>(std::move(values));
    return array_over(owner, owner->vector(), owner->size());
}

}  // namespace tessaly::python

#endif
