// Test support: the text a user reads when a reader refuses its input.
#ifndef TESSALY_TESTS_MEASURED_MEASURED_ERROR_TEXT_H
#define TESSALY_TESTS_MEASURED_MEASURED_ERROR_TEXT_H

#include <functional>
#include <string>

#include "measured/measured_file_error.h"

namespace tessaly::test {

// what() of the MeasuredFileError `op` throws, or "nothing thrown". Any other
// exception escapes and fails the test.
inline std::string error_text(const std::function<void()>& op) {
    try {
        op();
    } catch (const MeasuredFileError& e) {
        return e.what();
    }
    return "nothing thrown";
}

}  // namespace tessaly::test

#endif
