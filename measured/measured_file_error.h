// The one exception every measured-spectrum reader throws. what() is the text a
// user reads: "line 23: <what was wrong and what was expected>", or the detail
// alone where the fault belongs to the file (or the options) as a whole.
#ifndef TESSALY_MEASURED_MEASURED_FILE_ERROR_H
#define TESSALY_MEASURED_MEASURED_FILE_ERROR_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tessaly {

// What a readable file leaves to the user, so that a caller can ask for it
// without reading the message.
enum class MeasuredLack {
    Nothing,           // the file itself is at fault
    XUnits,            // a CSV whose header does not say ppm or Hz: set ReadOptions::csvUnits
    ObserveFrequency,  // x in Hz and no frequency to give ppm: set ReadOptions::observeMHz
};

class MeasuredFileError : public std::runtime_error {
  public:
    // `line` is 1-based; 0 names no line.
    MeasuredFileError(std::size_t line, const std::string& detail, MeasuredLack lack = MeasuredLack::Nothing)
        : std::runtime_error(line == 0 ? detail : "line " + std::to_string(line) + ": " + detail),
          line_(line),
          lack_(lack) {}

    std::size_t line() const noexcept { return line_; }
    MeasuredLack lack() const noexcept { return lack_; }

  private:
    std::size_t line_;
    MeasuredLack lack_;
};

}  // namespace tessaly

#endif
