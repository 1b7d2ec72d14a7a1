// Decodes the data lines of a JCAMP-DX (X++(Y..Y)) table: each line is an
// abscissa in AFFN followed by ordinates in any mix of the ASCII forms of the
// JCAMP-DX standard (McDonald & Wilks, Appl. Spectrosc. 42 (1988) 151):
//   AFFN  free-format numbers separated by blanks or commas, signs allowed;
//   PAC   '+' and '-' both sign a number and separate it from the one before;
//   SQZ   '@', 'A'..'I', 'a'..'i' stand for the first digit 0, +1..+9, -1..-9;
//   DIF   '%', 'J'..'R', 'j'..'r' likewise begin a difference to the value before;
//   DUP   'S'..'Z', 's' begin a count 1..9: the value or difference before it
//         occurs that many times in all.
// A line that ends with a difference makes the next line open with the same
// ordinate again (the Y-check): it is compared and dropped, not counted twice.
//
// 'E'/'e' are SQZ digits as well as exponent marks. An exponent is read only
// where no compressed line can mean the same: after a number with a decimal
// point, or as "E+"/"E-" followed by a digit; an abscissa needs the sign, since
// "1234.5E12" is an abscissa followed by the SQZ ordinate 512.
//
// Ordinates are appended unscaled to a vector the caller owns. Every fault
// throws MeasuredFileError naming the line; the vector then holds a partial
// table the caller must drop.
#ifndef TESSALY_MEASURED_ASDF_DECODER_H
#define TESSALY_MEASURED_ASDF_DECODER_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class AsdfDecoder {
  public:
    // `limit` bounds the number of ordinates; going past it throws "the data go
    // on past <limit_text>".
    AsdfDecoder(std::vector<double>& ordinates, std::size_t limit, std::string limit_text)
        : y_(ordinates), limit_(limit), limit_text_(std::move(limit_text)) {}

    // The abscissa written at a line's start and the index of the ordinate it
    // belongs to (the Y-check ordinate, where the line opens with one).
    struct LineStart {
        double x;
        std::size_t index;
    };

    // Decodes one line, comments already cut. A blank line, or one holding
    // only its abscissa, adds nothing and gives no LineStart.
    std::optional<LineStart> decode_line(std::string_view line, std::size_t line_number);

  private:
    enum class Last { Nothing, Value, Difference };

    void append(double value, std::size_t line_number);
    void repeat(Last last, double difference, std::size_t count, std::size_t line_number);

    std::vector<double>& y_;
    std::size_t limit_;
    std::string limit_text_;
    bool check_pending_ = false;  // the line before ended with a difference
};

}  // namespace tessaly

#endif
