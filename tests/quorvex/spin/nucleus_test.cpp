#include "quorvex/spin/nucleus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "spin_test_support.h"

namespace {

using quorvex::labeltonuc;
using quorvex::nucleus_count;
using quorvex::nucleus_table;

unsigned mass_number(const char* label) {
    return static_cast<unsigned>(std::strtoul(label, nullptr, 10));
}

TEST(NucleusTable, RowZeroIsThePlaceholder) {
    EXPECT_EQ(0u, nucleus_table[0].states);
    EXPECT_EQ(nullptr, nucleus_table[0].label);
    EXPECT_EQ(0.0, nucleus_table[0].gamma);
}

// Every label is found at its own row, so no label repeats and lookup can
// reach every nucleus; the state count is a real Zeeman multiplet.
TEST(NucleusTable, EveryRowIsReachableByItsLabel) {
    for (unsigned n = 1; n <= nucleus_count; ++n) {
        SCOPED_TRACE(nucleus_table[n].label);
        EXPECT_EQ(n, labeltonuc(nucleus_table[n].label));
        EXPECT_GE(nucleus_table[n].states, 2u);
        EXPECT_NE(0.0, nucleus_table[n].gamma);
    }
}

// The row number is the nucleus number, so the order is data: the five common
// nuclei first, then ascending mass number, ties by atomic number.
TEST(NucleusTable, RowsFollowTheFixedOrder) {
    const char* first[] = {"1H", "13C", "2H", "14N", "15N"};
    for (unsigned n = 1; n <= 5; ++n) EXPECT_STREQ(first[n - 1], nucleus_table[n].label);
    for (unsigned n = 7; n <= nucleus_count; ++n)
        EXPECT_LE(mass_number(nucleus_table[n - 1].label), mass_number(nucleus_table[n].label))
            << nucleus_table[n - 1].label << " before " << nucleus_table[n].label;
    const char* ties[][2] = {
        {"87Rb", "87Sr"}, {"99Tc", "99Ru"}, {"113Cd", "113In"}, {"123Sb", "123Te"}, {"187Re", "187Os"}};
    for (const auto& tie : ties) EXPECT_EQ(labeltonuc(tie[0]) + 1, labeltonuc(tie[1])) << tie[0];
    EXPECT_STREQ("6Li", nucleus_table[6].label);
    EXPECT_STREQ("235U", nucleus_table[nucleus_count].label);
}

struct TellingRow {
    unsigned number;
    const char* label;
    unsigned states;
    double gamma;
};

TEST(NucleusTable, TellingRowsHoldTheirExactValues) {
    const TellingRow rows[] = {
        {1, "1H", 2, 267515255.0},   {2, "13C", 2, 67263000.0},   {3, "2H", 3, 41064000.0},
        {4, "14N", 3, 19324000.0},   {5, "15N", 2, -27107000.0},  {11, "17O", 6, -36266000.0},
        {12, "19F", 2, 251666000.0}, {16, "27Al", 6, 69706000.0}, {17, "29Si", 2, -53140000.0},
        {18, "31P", 2, 108290000.0}, {113, "235U", 8, 4788300.0},
    };
    for (const TellingRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_STREQ(row.label, nucleus_table[row.number].label);
        EXPECT_EQ(row.states, nucleus_table[row.number].states);
        EXPECT_EQ(row.gamma, nucleus_table[row.number].gamma);
    }
}

TEST(Labeltonuc, RefusesAnythingButAnExactLabel) {
    for (const char* label : {"1h", "H1", "", " 1H", "1H ", "13c", "C13", "0H"})
        EXPECT_QUORVEX_ERROR(labeltonuc(label), InvalidParameter, "labeltonuc: unknown nucleus name");
}

TEST(Spin, AccessorsReadTheRowOfItsNucleus) {
    const quorvex::spin proton(1);
    EXPECT_EQ(1u, proton.nucleus());
    EXPECT_EQ(2u, proton.states());
    EXPECT_EQ(0.5f, proton.quantum_number());
    EXPECT_EQ(267515255.0, proton.gamma());
    EXPECT_STREQ("1H", proton.label());

    const quorvex::spin deuteron(3);
    EXPECT_EQ(3u, deuteron.states());
    EXPECT_EQ(1.0f, deuteron.quantum_number());

    const quorvex::spin uranium(113);
    EXPECT_EQ(8u, uranium.states());
    EXPECT_EQ(3.5f, uranium.quantum_number());
    EXPECT_STREQ("235U", quorvex::nucleus_label(113));
}

TEST(Spin, RefusesNumbersOutsideTheTable) {
    for (unsigned bad : {0u, nucleus_count + 1, 1000u}) {
        EXPECT_QUORVEX_ERROR(quorvex::spin{bad}, InvalidParameter, "Bad nucleus number");
        EXPECT_QUORVEX_ERROR(quorvex::nucleus_label(bad), InvalidParameter, "Bad nucleus number");
    }
}

TEST(Degeneracy, InvertsTheQuantumNumberOfEveryNucleus) {
    for (unsigned n = 1; n <= nucleus_count; ++n) {
        const quorvex::spin s(n);
        EXPECT_EQ(s.states(), quorvex::degeneracy(s.quantum_number())) << s.label();
    }
}

struct DegeneracyCase {
    float quantum_number;
    unsigned states;
};

TEST(Degeneracy, AcceptsHalfIntegersWithinTheSinglePrecisionTolerance) {
    const DegeneracyCase cases[] = {{0.0f, 1}, {0.5f, 2}, {1.0f, 3}, {2.5f, 6}, {0.50004f, 2}, {0.49996f, 2}};
    for (const DegeneracyCase& c : cases)
        EXPECT_EQ(c.states, quorvex::degeneracy(c.quantum_number)) << c.quantum_number;
}

TEST(Degeneracy, RefusesEverythingElse) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {0.5001f, 0.4999f, 0.3f, -0.5f, -1.0f, -3.0f, nan, 1e30f})
        EXPECT_QUORVEX_ERROR(quorvex::degeneracy(bad), InvalidParameter,
                             "degeneracy: Spin must be integer or half integer");
}

}  // namespace
