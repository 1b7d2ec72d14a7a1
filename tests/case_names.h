// Names for the cases of a parameterised test, so that a test list reads as
// what is tested rather than as an index or the bytes of a struct.
#ifndef TESSALY_TESTS_CASE_NAMES_H
#define TESSALY_TESTS_CASE_NAMES_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

namespace tessaly::test {

// `text` made into a test name: every run of characters other than letters
// and digits becomes one '_'; the case's index where nothing is left.
inline std::string test_name(const std::string& text, std::size_t index) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "case" + std::to_string(index) : name;
}

// Names a case after its value as GoogleTest prints it (PrintTo, or
// operator<< where the type has one).
struct PrintedName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& c) const {
        return test_name(::testing::PrintToString(c.param), c.index);
    }
};

// Names a case after its `name` member.
struct MemberName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& c) const {
        return test_name(std::string(c.param.name), c.index);
    }
};

}  // namespace tessaly::test

#endif
