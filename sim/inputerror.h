// InputError: something the user gave tessaly-sim (an option, the spin-system
// file, an output path) cannot be used. Its message is shown as it stands.
#ifndef TESSALY_SIM_INPUTERROR_H
#define TESSALY_SIM_INPUTERROR_H

#include <QString>
#include <stdexcept>

namespace tessaly {

class InputError : public std::runtime_error {
  public:
    explicit InputError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

}  // namespace tessaly

#endif
