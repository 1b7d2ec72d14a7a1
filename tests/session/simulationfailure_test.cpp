// What a user reads when the library gives up: the eigensolver's failure,
// reached through the simulation itself, in a chemist's words; never the
// name of a routine inside the library.
#include "session/simulationfailure.h"

#include <gtest/gtest.h>

#include <string>

#include "quorvex/base/exceptions.h"
#include "simulation/simulation.h"

namespace {

// Two spins whose shifts in Hz are no longer finite numbers of the same scale.
quorvex::Matrix<double> overflowing_shifts() {
    quorvex::Matrix<double> parameters;
    parameters.create(3, 7, 0.0);
    parameters(0, 0) = 1e306;
    parameters(1, 0) = 1.0;
    parameters(2, 0) = -1e306;
    parameters(1, 1) = 5.0;
    return parameters;
}

TEST(SimulationFailureText, EigenvaluesThatCannotBeComputedAreExplained) {
    try {
        tessaly::simulate(overflowing_shifts(), tessaly::Acquisition());
        FAIL() << "the simulation was expected to fail";
    } catch (const quorvex::MatrixException& e) {
        const std::string text = tessaly::simulation_failure_text(e);
        EXPECT_EQ(text,
                  "the eigenvalues of this spin system could not be computed (shifts or couplings too "
                  "extreme for double precision?); check the values");
        EXPECT_EQ(text.find(e.message), std::string::npos) << e.message;
    }
}

TEST(SimulationFailureText, OtherLibraryErrorsAreInternal) {
    const quorvex::InvalidParameter e("Matrix<T>::create: rows/cols cannot be <=0");
    const std::string text = tessaly::simulation_failure_text(e);
    EXPECT_NE(text.find("internal error"), std::string::npos) << text;
    EXPECT_EQ(text.find("Matrix"), std::string::npos) << text;
}

}  // namespace
