/*
 * Turns integer ordinates into the text of a JCAMP-DX table and wraps that table in the header
 * records of a whole NMR spectrum. The ordinates are first cut into pieces, which are then packed
 * into lines without splitting a piece. Each piece keeps the index of its first point, from which
 * a new line works out its abscissa and, in the DIF forms, its check value.
 */
#include "jcamp_test_writer.h"

#include <cstdio>
#include <cstdlib>

namespace tessaly::test {

namespace {

// The decimal digits of |value| with the first replaced by the form's letter.
std::string lettered(long value, const char* positive, const char* negative) {
    // Only the first digit is replaced, and its letter carries the sign too: -300 becomes c00 in
    // SQZ. A value of 0 takes the entry at index 0.
    std::string digits = std::to_string(std::labs(value));
    digits[0] = (value < 0 ? negative : positive)[digits[0] - '0'];
    return digits;
}

std::string sqz(long value) {
    return lettered(value, "@ABCDEFGHI", "@abcdefghi");
}
std::string dif(long value) {
    return lettered(value, "%JKLMNOPQR", "%jklmnopqr");
}
std::string dup(std::size_t count) {
    // A count of 1 writes nothing. From 2 up the leading digit is 1 to 9, so the ? entry is not
    // reached; 12 becomes S2.
    return count < 2 ? "" : lettered(static_cast<long>(count), "?STUVWXYZs", "");
}

std::string number(double value, const char* format) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// What one stretch of points becomes on a line: a value, or a value or a
// difference with the DUP of its run.
struct Piece {
    std::string text;
    std::size_t first;  // index of its first point
};

bool is_dif(YForm form) {
    return form == YForm::Dif || form == YForm::DifDup;
}

// In the DIF forms index 0 yields no piece, since the line opening writes that point. For 0, 0, 0,
// 0, 5, 10, 15, 20, 25 DifDup gives %U and NW: three differences of 0, then five of 5.
std::vector<Piece> pieces(const std::vector<long>& y, YForm form) {
    std::vector<Piece> out;
    const bool runs = form == YForm::SqzDup || form == YForm::DifDup;
    for (std::size_t i = is_dif(form) ? 1 : 0; i < y.size();) {
        const long step = is_dif(form) ? y[i] - y[i - 1] : y[i];
        std::size_t run = 1;
        while (runs && i + run < y.size() &&
               (is_dif(form) ? y[i + run] - y[i + run - 1] : y[i + run]) == step)
            ++run;
        std::string text;
        switch (form) {
            case YForm::Affn:
                text = " " + std::to_string(step);
                break;
            case YForm::Pac:
                text = (step < 0 ? "" : "+") + std::to_string(step);
                break;
            case YForm::Sqz:
            case YForm::SqzDup:
                text = sqz(step) + dup(run);
                break;
            case YForm::Dif:
            case YForm::DifDup:
                text = dif(step) + dup(run);
                break;
        }
        out.push_back({text, i});
        i += run;
    }
    return out;
}

}  // namespace

std::string xydata_lines(const std::vector<long>& y, const XyDataLayout& layout) {
    const auto abscissa = [&](std::size_t i) {
        return number((layout.firstX + static_cast<double>(i) * layout.deltaX) / layout.xFactor, "%.12g");
    };
    const bool dif_form = is_dif(layout.form);
    std::string out;
    // A DIF line opens with the value of the point before its first piece: the
    // very first point, or the Y-check of the line before.
    std::string line;
    const auto open_line = [&](std::size_t first) {
        // No space parts the abscissa from the SQZ value; the value's letter marks where it
        // begins.
        line = dif_form ? abscissa(first - 1) + sqz(y[first - 1]) : abscissa(first);
    };
    const std::vector<Piece> all = pieces(y, layout.form);
    bool empty = true;
    for (const Piece& piece : all) {
        // A line without a piece takes one of any length, so a piece too long for the limit goes
        // out on a line to itself.
        if (!empty && line.size() + piece.text.size() > layout.lineLength) {
            out += line + "\n";
            empty = true;
        }
        if (empty) open_line(piece.first);
        line += piece.text;
        empty = false;
    }
    out += line + "\n";
    if (dif_form && y.size() > 1) out += abscissa(y.size() - 1) + sqz(y.back()) + "\n";
    return out;
}

std::string jcamp_spectrum(const std::vector<long>& y, const XyDataLayout& layout, double yFactor) {
    std::string out =
        "##TITLE= writer test spectrum\n"
        "##JCAMP-DX= 5.01\n"
        "##DATA TYPE= NMR SPECTRUM\n"
        "##DATA CLASS= XYDATA\n"
        "##ORIGIN= Tessaly tests\n"
        "##OWNER= public domain\n"
        "##.OBSERVE FREQUENCY= 400\n"
        "##.OBSERVE NUCLEUS= ^1H\n"
        "##XUNITS= HZ\n"
        "##YUNITS= ARBITRARY UNITS\n";
    // 17 significant digits bring a double back exactly when read.
    const auto record = [&out](const char* label, double value) {
        out += std::string("##") + label + "= " + number(value, "%.17g") + "\n";
    };
    record("XFACTOR", layout.xFactor);
    record("YFACTOR", yFactor);
    record("FIRSTX", layout.firstX);
    // FIRSTX and LASTX are plain x values; only the abscissas of the table are divided by xFactor.
    record("LASTX", layout.firstX + static_cast<double>(y.size() - 1) * layout.deltaX);
    record("DELTAX", layout.deltaX);
    record("NPOINTS", static_cast<double>(y.size()));
    return out + "##XYDATA=(X++(Y..Y))\n" + xydata_lines(y, layout) + "##END=\n";
}

std::vector<long> known_ordinates() {
    std::vector<long> y = {0, 0, 0, 0, 5, 10, 15, 20, 25, -3, -300, 12345678, -12345678, 51, -52, 5, -5};
    y.insert(y.end(), 12, 7);
    for (long v = 1; v <= 11; ++v) y.push_back(v);
    // The jump between the two nine-digit values is -1999999998, which still fits a 32-bit long.
    y.insert(y.end(), {-9, 9, 999999999, -999999999, 0, 0});
    // The remainders give 150 scattered values from -1000 to 1000, enough to spread over several
    // lines of 80 characters.
    for (long i = 0; i < 150; ++i) y.push_back((i * i * 37) % 2001 - 1000);
    return y;
}

}  // namespace tessaly::test
