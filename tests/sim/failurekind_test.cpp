// Every command reports a failure by its kind, read from the exception's
// type: bad input exits 2, a computation or write that fails exits 1.
#include "sim/failurekind.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "exchange/eyring.h"
#include "fit/fiterror.h"
#include "quorvex/base/exceptions.h"
#include "sim/inputerror.h"
#include "sim/optionreader.h"
#include "sim/outputfiles.h"
#include "simulation/spinmodel.h"

namespace {

// Throws one exception per table row and checks what a command would report for it. Each row's
// raise runs inside the test's try block, and tessaly::current_failure(), called in the catch-all
// handler with no argument, turns the exception then being handled into an exit code and a text.
// The code must match exactly, while the text only has to contain the row's phrase, so the words
// around it can change without failing a row.
struct KindCase {
    const char* name;
    std::function<void()> raise;
    int exitCode;
    const char* text;  // a part of what the user reads
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in KindCase's
// namespace; without it a row would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class FailureKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FailureKind, FollowsTheExceptionsType) {
    try {
        GetParam().raise();
        // By default FAIL() records the failure and returns from the test instead of throwing, so
        // the handler below does not swallow it.
        FAIL() << "nothing thrown";
    } catch (...) {
        const tessaly::Failure failure = tessaly::current_failure();
        EXPECT_EQ(failure.exitCode, GetParam().exitCode);
        EXPECT_NE(failure.text.toStdString().find(GetParam().text), std::string::npos) << failure.text.toStdString();
    }
}

// LibraryFailed and Unforeseen expect a phrase that the thrown text lacks: "tqli: too many
// iterations" has to reach the user with "could not be computed".
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailureKind,
    ::testing::Values(
        KindCase{"OutOfMemory", [] { throw std::bad_alloc(); }, tessaly::kExitFailed, "not enough memory"},
        KindCase{"FitInput", [] { throw tessaly::FitError("no line falls within the regions"); },
                 tessaly::kExitBadInput, "no line falls within the regions"},
        KindCase{"OptionOrPath", [] { throw tessaly::InputError(QStringLiteral("--csv: bad")); },
                 tessaly::kExitBadInput, "--csv: bad"},
        KindCase{"SpinSystemRule", [] { throw tessaly::SpinSystemError("count must be at least 1"); },
                 tessaly::kExitBadInput, "count must be at least 1"},
        KindCase{"RateTable", [] { throw tessaly::EyringError("line 2: the rate must be a positive number"); },
                 tessaly::kExitBadInput, "line 2"},
        KindCase{"EigensolverBreakdown",
                 [] { throw tessaly::SimulationLimitError("the exchange eigensolver did not converge"); },
                 tessaly::kExitFailed, "did not converge"},
        KindCase{"LibraryFailed", [] { throw quorvex::Failed("tqli: too many iterations"); }, tessaly::kExitFailed,
                 "could not be computed"},
        KindCase{"WriteFailed", [] { throw tessaly::WriteError(QStringLiteral("--csv \"a\": disk full")); },
                 tessaly::kExitFailed, "disk full"},
        KindCase{"Unforeseen", [] { throw std::logic_error("vector::_M_range_check"); }, tessaly::kExitFailed,
                 "internal error"}),
    [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

}  // namespace
