// Turns fuzzer bytes into the arguments of library calls: small and
// out-of-range sizes, indices, operator characters and awkward numbers.
#ifndef TESSALY_TESTS_FUZZ_FUZZ_INPUT_H
#define TESSALY_TESTS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// Deals out the fuzzer's bytes front to back as integers, doubles and operator characters. One
// cursor serves all the draws, so the order of calls decides which byte feeds which argument. The
// buffer is borrowed and must outlive the object. Running out is no error: byte() then gives 0, so
// in_range() gives lo, number() gives 0.0 and op() gives 'i'; a caller that loops has to ask
// empty().
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    // An integer in [lo, hi].
    int in_range(int lo, int hi) {
        // lo must not exceed hi. Two bytes reach 65535, so a span of up to 65536 values is covered
        // whole: for -1 to 24 the span is 26, and a raw 27 gives -1 + 1 = 0.
        const unsigned span = static_cast<unsigned>(hi - lo) + 1u;
        const unsigned raw = (static_cast<unsigned>(byte()) << 8) | byte();
        return lo + static_cast<int>(raw % span);
    }

    // Mostly plain values, sometimes the ones that break careless code.
    double number() {
        static const double special[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         1e-300,
                                         1e300,
                                         -1e300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::denorm_min(),
                                         4.5e9,
                                         -2.2e9};
        const std::uint8_t pick = byte();
        if (pick < 32) return special[pick % (sizeof special / sizeof special[0])];
        if (pick < 64) {
            double raw = 0.0;
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits = (bits << 8) | byte();
            std::memcpy(&raw, &bits, sizeof raw);
            return raw;
        }
        // Multiples of 1/16 from -8 to 7.9375, which a double holds exactly.
        return (static_cast<int>(byte()) - 128) / 16.0;
    }

    char op() {
        static const char ops[] = "ixyz+-abcIXYZABCq?\0";
        // sizeof also counts the NUL that ends the literal; taking 1 off drops that one but keeps
        // the written \0, so a NUL operator is drawn too.
        return ops[byte() % (sizeof ops - 1)];
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

#endif
