// The catalogue of magnetically active nuclei and the `spin` value that names
// one of its rows. A row's state count 2I+1 fixes the size of that spin's part
// of the Hilbert space, so every dimension of a spin system comes from here.
#ifndef QUORVEX_SPIN_NUCLEUS_H
#define QUORVEX_SPIN_NUCLEUS_H

#include <cstdint>

namespace quorvex {

// One catalogue row: 2I+1 Zeeman states, "mass number + element symbol"
// label ("1H", "13C", "235U") and the signed magnetogyric ratio in rad s⁻¹ T⁻¹.
struct nucleus_entry {
    std::uint32_t states;
    const char* label;
    double gamma;
};

// Valid nucleus numbers are 1 to nucleus_count; the row number is the nucleus
// number. Row 0 is the placeholder {0, nullptr, 0.0}, never a nucleus.
constexpr unsigned nucleus_count = 113;
extern const nucleus_entry nucleus_table[nucleus_count + 1];

// The nucleus number whose label equals `label` byte for byte (case-sensitive,
// no trimming). Throws InvalidParameter "labeltonuc: unknown nucleus name".
unsigned labeltonuc(const char* label);

// The label of nucleus `number`. Throws InvalidParameter "Bad nucleus number"
// unless 1 <= number <= nucleus_count.
const char* nucleus_label(unsigned number);

// State count 2I+1 of spin quantum number I, formed in single precision and
// accepted when within 1e-4 of a positive integer. Throws InvalidParameter
// "degeneracy: Spin must be integer or half integer" otherwise.
unsigned degeneracy(float quantum_number);

// One nucleus of the catalogue; every accessor is a single table read.
class spin {
  public:
    // Throws InvalidParameter "Bad nucleus number" unless 1 <= number <= nucleus_count.
    explicit spin(unsigned number);

    unsigned nucleus() const { return nucleus_; }
    unsigned states() const { return nucleus_table[nucleus_].states; }
    // I = (states - 1)/2.
    float quantum_number() const { return static_cast<float>(states() - 1) * 0.5f; }
    double gamma() const { return nucleus_table[nucleus_].gamma; }
    const char* label() const { return nucleus_table[nucleus_].label; }

  private:
    std::uint32_t nucleus_;
};

}  // namespace quorvex

#endif
