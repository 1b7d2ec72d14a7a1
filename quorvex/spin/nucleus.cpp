/*
 * Holds the constant table of nuclei and the lookups into it by label and by number. A nucleus
 * number is a row index; nucleus_label and the spin constructor both pass it through
 * check_nucleus, so the inline accessors of spin index the table with no test of their own.
 * labeltonuc goes the other way, scanning the labels, and what it returns already satisfies that
 * check. degeneracy does not use the table: it turns a spin quantum number into a state count by
 * rounding and a tolerance test. Bad input to these functions ends in InvalidParameter.
 */
#include "quorvex/spin/nucleus.h"

#include <cmath>
#include <cstring>

#include "quorvex/base/exceptions.h"

namespace quorvex {

// Rows 1-5 are the nuclei used most; the rest follow by mass number, ties by
// atomic number. Magnetogyric ratios in rad s⁻¹ T⁻¹.
const nucleus_entry nucleus_table[nucleus_count + 1] = {
    {0, nullptr, 0.0},           // 0
    {2, "1H", 267515255.0},      // 1
    {2, "13C", 67263000.0},      // 2
    {3, "2H", 41064000.0},       // 3
    {3, "14N", 19324000.0},      // 4
    {2, "15N", -27107000.0},     // 5
    {3, "6Li", 39371709.0},      // 6
    {4, "7Li", 103977013.0},     // 7
    {4, "9Be", -37596660.0},     // 8
    {7, "10B", 28746786.0},      // 9
    {4, "11B", 85847044.0},      // 10
    {6, "17O", -36266000.0},     // 11
    {2, "19F", 251666000.0},     // 12
    {4, "21Ne", -21130800.0},    // 13
    {4, "23Na", 70808493.0},     // 14
    {6, "25Mg", -16388700.0},    // 15
    {6, "27Al", 69706000.0},     // 16
    {2, "29Si", -53140000.0},    // 17
    {2, "31P", 108290000.0},     // 18
    {4, "33S", 20556850.0},      // 19
    {4, "35Cl", 26241980.0},     // 20
    {4, "37Cl", 21843680.0},     // 21
    {4, "39K", 12500608.0},      // 22
    {4, "41K", 6860681.0},       // 23
    {8, "43Ca", -18030690.0},    // 24
    {8, "45Sc", 65087973.0},     // 25
    {6, "47Ti", -15105000.0},    // 26
    {8, "49Ti", -15109500.0},    // 27
    {13, "50V", 26706490.0},     // 28
    {8, "51V", 70455117.0},      // 29
    {4, "53Cr", -15152000.0},    // 30
    {6, "55Mn", 66452546.0},     // 31
    {2, "57Fe", 8680624.0},      // 32
    {8, "59Co", 63320000.0},     // 33
    {4, "61Ni", -23948000.0},    // 34
    {4, "63Cu", 71117890.0},     // 35
    {4, "65Cu", 76043500.0},     // 36
    {6, "67Zn", 16766880.0},     // 37
    {4, "69Ga", 64388550.0},     // 38
    {4, "71Ga", 81811710.0},     // 39
    {10, "73Ge", -9360303.0},    // 40
    {4, "75As", 45961630.0},     // 41
    {2, "77Se", 51253857.0},     // 42
    {4, "79Br", 67256160.0},     // 43
    {4, "81Br", 72497760.0},     // 44
    {6, "85Rb", 25927050.0},     // 45
    {4, "87Rb", 87864000.0},     // 46
    {10, "87Sr", -11639376.0},   // 47
    {2, "89Y", -13162791.0},     // 48
    {6, "91Zr", -24974300.0},    // 49
    {10, "93Nb", 65674000.0},    // 50
    {6, "95Mo", -17510000.0},    // 51
    {6, "97Mo", -17880000.0},    // 52
    {10, "99Tc", 60460000.0},    // 53
    {6, "99Ru", -12290000.0},    // 54
    {6, "101Ru", -13770000.0},   // 55
    {2, "103Rh", -8468000.0},    // 56
    {2, "107Ag", -10889181.0},   // 57
    {2, "109Ag", -12518634.0},   // 58
    {2, "111Cd", -56983131.0},   // 59
    {2, "113Cd", -59609155.0},   // 60
    {10, "113In", 58845000.0},   // 61
    {10, "115In", 58972000.0},   // 62
    {2, "117Sn", -95887900.0},   // 63
    {2, "119Sn", -100317000.0},  // 64
    {6, "121Sb", 64435000.0},    // 65
    {8, "123Sb", 34892000.0},    // 66
    {2, "123Te", -70590980.0},   // 67
    {2, "125Te", -85108404.0},   // 68
    {6, "127I", 53895730.0},     // 69
    {2, "129Xe", -74521030.0},   // 70
    {4, "131Xe", 22090760.0},    // 71
    {8, "133Cs", 35332539.0},    // 72
    {4, "135Ba", 26755000.0},    // 73
    {4, "137Ba", 29929500.0},    // 74
    {11, "138La", 35572390.0},   // 75
    {8, "139La", 38083318.0},    // 76
    {6, "141Pr", 81907000.0},    // 77
    {8, "143Nd", -14570000.0},   // 78
    {8, "145Nd", -8980000.0},    // 79
    {8, "147Sm", -11150000.0},   // 80
    {8, "149Sm", -9192000.0},    // 81
    {6, "151Eu", 66510000.0},    // 82
    {6, "153Eu", 29369000.0},    // 83
    {4, "155Gd", -8213200.0},    // 84
    {4, "157Gd", -10769000.0},   // 85
    {4, "159Tb", 64310000.0},    // 86
    {6, "161Dy", -9201000.0},    // 87
    {6, "163Dy", 12890000.0},    // 88
    {8, "165Ho", 57100000.0},    // 89
    {8, "167Er", -7715700.0},    // 90
    {2, "169Tm", -22180000.0},   // 91
    {2, "171Yb", 47288000.0},    // 92
    {6, "173Yb", -13025000.0},   // 93
    {8, "175Lu", 30552000.0},    // 94
    {8, "177Hf", 10860000.0},    // 95
    {10, "179Hf", -6821000.0},   // 96
    {8, "181Ta", 32438000.0},    // 97
    {2, "183W", 11282403.0},     // 98
    {6, "185Re", 61057000.0},    // 99
    {6, "187Re", 61682000.0},    // 100
    {2, "187Os", 6192895.0},     // 101
    {4, "189Os", 21071300.0},    // 102
    {4, "191Ir", 4812000.0},     // 103
    {4, "193Ir", 5227000.0},     // 104
    {2, "195Pt", 58385000.0},    // 105
    {4, "197Au", 4730600.0},     // 106
    {2, "199Hg", 48457916.0},    // 107
    {4, "201Hg", -17887690.0},   // 108
    {2, "203Tl", 155393338.0},   // 109
    {2, "205Tl", 156921808.0},   // 110
    {2, "207Pb", 55804600.0},    // 111
    {10, "209Bi", 43750000.0},   // 112
    {8, "235U", 4788300.0},      // 113
};

namespace {
// Row 0 is refused along with numbers past the end: 1 and 113 pass, 0 and 114 throw. A spin on row
// 0 would report zero states, and the unsigned states() - 1 in quantum_number() would wrap to a
// huge value.
void check_nucleus(unsigned number) {
    if (number == 0 || number > nucleus_count) throw InvalidParameter("Bad nucleus number");
}
}  // namespace

unsigned labeltonuc(const char* label) {
    // The scan starts at row 1 because row 0 has a null label, which strcmp must not be given.
    // "13C" is found at the second comparison, while "13c" runs through the whole table and falls
    // out of the loop.
    if (label != nullptr)
        for (unsigned n = 1; n <= nucleus_count; ++n)
            if (std::strcmp(label, nucleus_table[n].label) == 0) return n;
    // Reached by a null label as well as by a name that matches no row, so callers see one error
    // for both.
    throw InvalidParameter("labeltonuc: unknown nucleus name");
}

// The check has to come before the table read. The returned pointer refers to a string literal, so
// it stays valid for the whole run and the caller must not free it.
const char* nucleus_label(unsigned number) {
    check_nucleus(number);
    return nucleus_table[number].label;
}

// Adding 0.5 and truncating gives the integer nearest to 2I+1, which is then compared with the
// unrounded value. For 1.5, a is 4, rounded is 4.5 and the result is 4. For 0.7, a is 2.4, rounded
// is 2.9 and states is 2, which is 0.4 away, so it throws.
unsigned degeneracy(float quantum_number) {
    // Formed in single precision on purpose: the tolerance below is sized for
    // the rounding of a float spin quantum number, not of a double.
    const float a = 2.0f * quantum_number + 1.0f;
    const float rounded = a + 0.5f;
    // Below 1 the truncation leaves no state; the upper bound and the NaN
    // test keep the conversion to an integer defined.
    const bool in_range = rounded >= 1.0f && rounded < 2147483648.0f;
    const unsigned states = in_range ? static_cast<unsigned>(rounded) : 0u;
    if (states == 0 || std::fabs(static_cast<float>(states) - a) > 1e-4f)
        throw InvalidParameter("degeneracy: Spin must be integer or half integer");
    return states;
}

spin::spin(unsigned number) : nucleus_(number) {
    // A throw from the body means no object comes into being, so a spin built here holds a valid
    // row number, which the unchecked reads in states(), gamma() and label() rely on.
    check_nucleus(number);
}

}  // namespace quorvex
