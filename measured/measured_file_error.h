// The one exception every measured-spectrum reader throws. what() is the text a
// user reads: "line 23: <what was wrong and what was expected>", for a data set
// of several files "<file>, line 23: <...>", or the detail alone where the
// fault belongs to the file (or the options) as a whole.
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
        : MeasuredFileError({}, line, detail, lack) {}

    // `file` as the message shows it; empty names no file.
    MeasuredFileError(const std::string& file, std::size_t line, const std::string& detail,
                      MeasuredLack lack = MeasuredLack::Nothing)
        : std::runtime_error(where(file, line) + detail), file_(file), line_(line), detail_(detail), lack_(lack) {}

    const std::string& file() const noexcept { return file_; }
    std::size_t line() const noexcept { return line_; }
    // The message without the file and line.
    const std::string& detail() const noexcept { return detail_; }
    MeasuredLack lack() const noexcept { return lack_; }

  private:
    static std::string where(const std::string& file, std::size_t line) {
        std::string out = file;
        if (line != 0) out += (out.empty() ? "line " : ", line ") + std::to_string(line);
        return out.empty() ? out : out + ": ";
    }

    std::string file_;
    std::size_t line_;
    std::string detail_;
    MeasuredLack lack_;
};

}  // namespace tessaly

#endif
