// Naming the parameters of a fit: what varies by default, ties, fixed
// members, named absent couplings, and the bounds each gets.
#include "fit/spinparameters.h"

#include <gtest/gtest.h>

#include "fitcases.h"

using tessaly::resolve_spin_parameters;

namespace {

// The tests address this system by position: groups run A, B, C, X, F from 0, and the couplings
// given are A-B, B-C and A-F. A-C is left out on purpose, so that naming it has to create it.
const tessaly::SpinSystem& abcx() {
    static const tessaly::SpinSystem s =
        proton_system(400.0, {{"A", 2.0}, {"B", 2.1}, {"C", 2.2}, {"X", 7.0}, {"F", -120.0, 1, "19F"}},
                      {{0, 1, 7.0}, {1, 2, 6.0}, {0, 4, 45.0}});
    return s;
}
// The first range holds A, B and C, the second X; F at −120 ppm lies in neither.
const std::vector<std::pair<double, double>> kRegions = {{1.9, 2.3}, {6.9, 7.1}};

std::vector<std::string> names(const tessaly::SpinParameterSet& set) {
    std::vector<std::string> n;
    for (const tessaly::SpinParameter& p : set.varied) n.push_back(p.name);
    return n;
}

// F's shift stays out of the list although its coupling to A varies. A shift is bounded by the
// ends of its region, so X at 7.0 gets 6.9 to 7.1.
TEST(SpinParameters, DefaultVariesObservedShiftsAndPresentCouplings) {
    const auto set = resolve_spin_parameters(abcx(), {}, {}, {}, kRegions);
    EXPECT_EQ(names(set), (std::vector<std::string>{"A", "B", "C", "X", "A-B", "B-C", "A-F"}));
    EXPECT_EQ(set.varied[3].lower, 6.9);
    EXPECT_EQ(set.varied[3].upper, 7.1);
    EXPECT_EQ(set.varied[4].lower, -1000.0);
    EXPECT_EQ(set.varied[4].upper, 1000.0);
}

TEST(SpinParameters, TiesJoinQuantitiesAtTheFirstValue) {
    auto set =
        resolve_spin_parameters(abcx(), {"A-B", "A-C", "X"}, {}, {{"B-C", "A-C"}, {"A", "B"}}, kRegions);
    // The tie stands where its member A-C was asked for, but is named in the tie's own order.
    ASSERT_EQ(names(set), (std::vector<std::string>{"A-B", "B-C=A-C", "X"}));
    EXPECT_EQ(set.varied[1].members.size(), 2u);
    // B-C comes first in the tie, so its 6.0 is the start for both.
    EXPECT_EQ(set.varied[1].start, 6.0);
    EXPECT_EQ(set.system.couplings.size(), 4u);  // A-C added
    EXPECT_EQ(set.system.couplings[3].j, 6.0);
    EXPECT_EQ(set.system.groups[1].shift, 2.0);  // B takes A's shift, fixed as neither varies
    // One value per varied parameter, in their order: 5.5 reaches both B-C and A-C.
    const double values[3] = {7.5, 5.5, 7.01};
    tessaly::apply_spin_parameters(set.system, set.varied, values);
    EXPECT_EQ(set.system.couplings[1].j, 5.5);
    EXPECT_EQ(set.system.couplings[3].j, 5.5);
    EXPECT_EQ(set.system.groups[3].shift, 7.01);
}

// Only B is held, yet A drops out too.
TEST(SpinParameters, AFixedMemberFixesItsTie) {
    const auto set = resolve_spin_parameters(abcx(), {}, {"B"}, {{"A", "B"}}, kRegions);
    EXPECT_EQ(names(set), (std::vector<std::string>{"C", "X", "A-B", "B-C", "A-F"}));
}

}  // namespace
