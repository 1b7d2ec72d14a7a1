// FitError: the input of a fit cannot be used (inconsistent data, a region
// outside the spectrum, a name that names nothing, a parameter the spectrum
// does not determine). Its message is written to be shown as it stands.
#ifndef TESSALY_FIT_FITERROR_H
#define TESSALY_FIT_FITERROR_H

#include <stdexcept>

namespace tessaly {

class FitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tessaly

#endif
