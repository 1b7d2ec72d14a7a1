/*
 * Turns the data record of a JCAMP-DX block into x and y values, under the limits and factors its
 * TableLayout gives. The first line of the record picks the table form through variable_list. An
 * ordinate table holds only y values, so its x values are computed from the first x, the span and
 * the final count, and the abscissae written on its lines serve as checks. A point table holds
 * both, read as alternating numbers. Both readers refuse zero factors and settle the point limit
 * before reading any data, then compare the count with the stated one.
 */
#include "measured/jcamp_tables.h"

#include <algorithm>
#include <cmath>

#include "measured/asdf_decoder.h"
#include "measured/measured_file_error.h"
#include "measured/text_scan.h"
#include "text/quoting.h"

namespace tessaly::jcamp {

namespace {

using text::finite_number;
using text::format_number;
using text::LineCursor;

// How many points the table may hold, in words for the message past it.
struct PointLimit {
    // Decoding stops with an error once a table would hold more points than this.
    std::size_t count;
    // Completes a message such as "the data go on past the 1024 points ##NPOINTS= gives".
    std::string words;
};

// A stated count replaces the general limit but may not exceed it, so a table can never ask for
// more than kMaxMeasuredPoints.
PointLimit point_limit(const TableLayout& layout) {
    if (!layout.points.present())
        return {kMaxMeasuredPoints,
                "the " + std::to_string(kMaxMeasuredPoints) + " points a measured spectrum may have"};
    const double n = layout.points.value;
    // These tests come before the cast below because converting a negative or oversized double to
    // an unsigned integer is undefined. A count of 1024.5 is refused here rather than cut to 1024.
    if (n < 0 || n > static_cast<double>(kMaxMeasuredPoints) || n != std::floor(n))
        throw MeasuredFileError(layout.points.line, layout.points.label + " " + format_number(n) +
                                                        ": expected a whole number of points up to " +
                                                        std::to_string(kMaxMeasuredPoints));
    const auto count = static_cast<std::size_t>(n);
    return {count, "the " + std::to_string(count) + (count == 1 ? " point " : " points ") +
                       layout.points.label + " gives"};
}

// Must follow point_limit, which has shown the stated count to be whole and in range, so the cast
// here is exact. With no stated count, only the need for two points is checked.
void check_point_count(const TableLayout& layout, std::size_t count, const Record& data) {
    if (layout.points.present() && count != static_cast<std::size_t>(layout.points.value))
        throw MeasuredFileError(layout.points.line,
                                layout.points.label + " " + format_number(layout.points.value) +
                                    " but the data from line " + std::to_string(data.line) + " hold " +
                                    std::to_string(count) + " points");
    require_two_points(count, data.line);
}

// Negative factors pass. An absent factor keeps the layout's default of 1 and passes too.
void check_factor(const Given& factor) {
    if (factor.value == 0)
        throw MeasuredFileError(factor.line,
                                factor.label + " 0 would erase the data: expected a factor other than 0");
}

// Even spacing from the first to the last x; the last point lands on it exactly.
class Abscissae {
  public:
    // Needs a count of at least two, since at() and step() divide by count - 1; check_point_count
    // therefore runs first. The first x is required, while the other end may come from either of
    // two records.
    Abscissae(const TableLayout& layout, std::size_t count, const Record& data) : count_(count) {
        if (!layout.first.present())
            throw MeasuredFileError(data.line,
                                    "##" + std::string(data.name) + "= needs the first x (##FIRSTX=)");
        first_ = layout.first.value;
        // The last x takes precedence over the step. With first 10, last 0 and 5 points the span
        // is -10 and the x values are 10, 7.5, 5, 2.5 and 0.
        if (layout.last.present()) {
            span_ = layout.last.value - first_;
        } else if (layout.delta.present()) {
            // Five points have four gaps, so a step of -2.5 gives a span of -10.
            span_ = layout.delta.value * static_cast<double>(count - 1);
        } else {
            throw MeasuredFileError(data.line, "##" + std::string(data.name) +
                                                   "= needs the last x (##LASTX=) or the step (##DELTAX=)");
        }
        // A zero span would put every point at one x. The sum is tested because two finite ends
        // can still give an infinite result.
        if (span_ == 0 || !std::isfinite(first_ + span_))
            throw MeasuredFileError(data.line, "the first and last x (" + format_number(first_) + ", " +
                                                   format_number(first_ + span_) + ") span no usable range");
    }

    // The fraction first, so a span near the largest double cannot overflow.
    double at(std::size_t i) const {
        return first_ + span_ * (static_cast<double>(i) / static_cast<double>(count_ - 1));
    }
    // Signed: negative when x descends through the table.
    double step() const { return span_ / static_cast<double>(count_ - 1); }

  private:
    std::size_t count_;
    // The span is last minus first, so a descending table has a negative one.
    double first_ = 0, span_ = 0;
};

// The abscissa a data line opens with, to be checked once the count is known.
struct LineX {
    // Already multiplied by the x factor, so it compares directly with Abscissae::at.
    double x;
    // Zero-based position in the table of the line's first ordinate; messages add 1.
    std::size_t index;
    std::size_t line;
};

// With a step of 0.5 and an x factor of 0.01, a line may be off by about 0.5 + 0.005 = 0.505. The
// limit does not grow along the table, so lost or extra ordinates show up as soon as they shift a
// line by more than that.
void check_line_abscissae(const std::vector<LineX>& starts, const Abscissae& xs, const Given& x_factor) {
    // One point spacing, the rounding of the written x to its factor, and a
    // little for the arithmetic of either side.
    const double tolerance = std::abs(xs.step()) * (1 + 1e-9) + 0.5 * std::abs(x_factor.value) +
                             1e-12 * std::max(std::abs(xs.at(0)), std::abs(xs.at(1)));
    for (const LineX& start : starts) {
        const double expected = xs.at(start.index);
        // Written as a negated <= so that a NaN difference fails as well. An abscissa that its
        // factor scaled to infinity is also caught here.
        if (!(std::abs(start.x - expected) <= tolerance))
            throw MeasuredFileError(
                start.line, "X check failed: the line's abscissa gives x = " + format_number(start.x) +
                                " but its first ordinate, point " + std::to_string(start.index + 1) +
                                ", lies at x = " + format_number(expected));
    }
}

// The spacing follows from ##FIRSTX= and ##LASTX=; a ##DELTAX= that says
// otherwise (beyond the rounding of its digits) is wrong, and said to be.
void note_disagreeing_step(const TableLayout& layout, const Abscissae& xs, FileSpectrum& out) {
    // Without a last x the span was itself computed from the step, so there is nothing to compare.
    if (!layout.delta.present() || !layout.last.present()) return;
    const double step = xs.step();
    // The allowance is relative: for a step of 0.5 it is 0.00005 either way. Signs count, so a
    // step given as 0.5 for a descending table is noted.
    if (std::abs(layout.delta.value - step) <= 1e-4 * std::abs(step)) return;
    out.unused.push_back(layout.delta.label + " " + format_number(layout.delta.value) + " at line " +
                         std::to_string(layout.delta.line) +
                         " disagrees with ##FIRSTX= and ##LASTX=, whose step " + format_number(step) +
                         " is used");
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// "(X++(Y..Y))" split into its two symbols, or false.
bool split_ordinate_list(std::string_view s, std::string& x, std::string& y) {
    // In "(X++(Y..Y))" this finds position 2, leaving "X" before it and "Y..Y" as the inner part.
    // The "++(" and the closing "))" cannot overlap, so the length computed for the inner part
    // never goes below zero.
    const std::size_t plus = s.find("++(");
    if (s.size() < 2 || s.front() != '(' || plus == std::string_view::npos || s.substr(s.size() - 2) != "))")
        return false;
    const std::string_view inner = s.substr(plus + 3, s.size() - plus - 5);
    const std::size_t dots = inner.find("..");
    // Both sides of the dots must name the same symbol: "Y..Y" passes, "Y..Z" does not.
    if (dots == std::string_view::npos || inner.substr(0, dots) != inner.substr(dots + 2)) return false;
    x = s.substr(1, plus - 1);
    y = inner.substr(0, dots);
    return !x.empty() && !y.empty();
}

// "(XY..XY)" with one-letter symbols, or false.
bool split_point_list(std::string_view s, std::string& x, std::string& y) {
    // The fixed length of 8 is tested first, so the positions used after it exist: the pairs start
    // at 1 and 5, with the dots at 3.
    if (s.size() != 8 || s.front() != '(' || s.back() != ')' || s.substr(3, 2) != ".." ||
        s.substr(1, 2) != s.substr(5, 2))
        return false;
    x = s.substr(1, 1);
    y = s.substr(2, 1);
    return true;
}

}  // namespace

std::string record_text(const Record& record) {
    return "##" + std::string(record.name) + "= " + quoted_text(value_of(record));
}

XUnits x_units(const std::string& written, std::size_t line, const std::string& what) {
    // Normalising makes the comparison ignore case and blanks, so "Hz" and " hz " both match.
    const std::string units = normalise_label(written);
    if (units == "HZ" || units == "HERTZ") return XUnits::Hz;
    if (units == "PPM") return XUnits::Ppm;
    if (units == "S" || units == "SEC" || units == "SECOND" || units == "SECONDS")
        throw MeasuredFileError(
            line, "processed spectra only: x in " + quoted_text(written) + " is time-domain data (an FID)");
    throw MeasuredFileError(line, what + " " + quoted_text(written) + ": expected HZ or PPM");
}

// A null record gives the value 0, not 1, so its result must not overwrite a default factor in
// TableLayout: check_factor would refuse it.
Given given_number(const Record* record) {
    if (record == nullptr) return {};
    const std::string label = "##" + std::string(record->name) + "=";
    return {finite_number(value_of(*record), record->line, label), record->line, label};
}

// Looks only at the first line of the record, where the table form stands; the table readers skip
// that line.
VariableList variable_list(const Record& data) {
    std::string_view first_line = data.text.substr(0, data.text.find_first_of("\r\n"));
    first_line = cut_comment(first_line);
    const std::string compact = normalise_label(first_line);  // upper case, no blanks
    // Text after the last ")" is dropped, so "(XY..XY) PEAKS" is read as "(XY..XY)".
    const std::size_t close = compact.rfind(')');
    VariableList list;
    if (close != std::string::npos) {
        const std::string_view form = std::string_view(compact).substr(0, close + 1);
        if (split_ordinate_list(form, list.x, list.y)) return list;
        // The list starts out as an ordinate list, so the flag is cleared before the other form is
        // tried.
        list.ordinates = false;
        if (split_point_list(form, list.x, list.y)) return list;
    }
    throw MeasuredFileError(data.line, "##" + std::string(data.name) + "= " +
                                           quoted_text(text::trim(first_line)) +
                                           ": expected a table form such as (X++(Y..Y)) or (XY..XY)");
}

// The number of points is known only once every line is decoded, so x values, step and line checks
// all wait until then. The y values are scaled last.
void read_ordinate_table(const Record& data, const TableLayout& layout, FileSpectrum& out) {
    check_factor(layout.x_factor);
    check_factor(layout.y_factor);
    const PointLimit limit = point_limit(layout);
    // Every ordinate takes a character at least, unless repeated by a DUP.
    out.y.reserve(std::min(limit.count, data.text.size()));
    AsdfDecoder decoder(out.y, limit.count, limit.words);
    std::vector<LineX> starts;
    // Counting starts from the record's own line, so errors name lines of the file and not of the
    // record.
    LineCursor lines(data.text, data.line);
    std::string_view line;
    lines.next(line);  // the variable list
    // Comments are cut before decoding. Only lines for which the decoder returns a start are kept
    // for the later x check.
    while (lines.next(line))
        if (const auto start = decoder.decode_line(cut_comment(line), lines.number()))
            starts.push_back({start->x * layout.x_factor.value, start->index, lines.number()});

    const std::size_t count = out.y.size();
    // Comes before Abscissae, which would divide by zero for a single point.
    check_point_count(layout, count, data);
    const Abscissae xs(layout, count, data);
    note_disagreeing_step(layout, xs, out);
    check_line_abscissae(starts, xs, layout.x_factor);
    out.x.resize(count);
    for (std::size_t i = 0; i < count; ++i) out.x[i] = xs.at(i);
    for (double& y : out.y) {
        y *= layout.y_factor.value;
        // A finite ordinate can overflow when scaled, so the fault is reported at the factor's
        // line.
        if (!std::isfinite(y))
            throw MeasuredFileError(layout.y_factor.line,
                                    layout.y_factor.label + " " + format_number(layout.y_factor.value) +
                                        " scales the ordinates beyond the range of numbers");
    }
}

// Numbers are taken as x, y, x, y with no regard to line ends or to which separator stands between
// them. "1, 2; 3" followed by a line "4" gives the points (1, 2) and (3, 4).
void read_point_table(const Record& data, const TableLayout& layout, FileSpectrum& out) {
    check_factor(layout.x_factor);
    check_factor(layout.y_factor);
    const PointLimit limit = point_limit(layout);
    // True while an x waits for its y. It lives outside the line loop so that a pair may be split
    // over two lines.
    bool have_x = false;
    LineCursor lines(data.text, data.line);
    std::string_view line;
    lines.next(line);  // the variable list
    while (lines.next(line)) {
        line = cut_comment(line);
        for (std::size_t at = 0; at < line.size();) {
            // Runs of separators are skipped as one, so an empty field between two commas is not
            // seen as a missing value.
            if (is_separator(line[at])) {
                ++at;
                continue;
            }
            std::size_t stop = at;
            while (stop < line.size() && !is_separator(line[stop])) ++stop;
            const double raw = finite_number(line.substr(at, stop - at), lines.number(), "");
            const double value = raw * (have_x ? layout.y_factor.value : layout.x_factor.value);
            if (!std::isfinite(value))
                throw MeasuredFileError(lines.number(), "the factor scales " +
                                                            quoted_text(line.substr(at, stop - at)) +
                                                            " beyond the range of numbers");
            // Tested only for an x, before it is stored: with a limit of 2 the third x is refused,
            // while the y of the second point still gets in.
            if (!have_x && out.x.size() >= limit.count)
                throw MeasuredFileError(lines.number(), "the data go on past " + limit.words);
            (have_x ? out.y : out.x).push_back(value);
            have_x = !have_x;
            at = stop;
        }
    }
    // Past this check x and y have equal lengths, so counting x is enough.
    if (have_x) throw MeasuredFileError(lines.number(), "the last x has no y after it");
    check_point_count(layout, out.x.size(), data);
}

}  // namespace tessaly::jcamp
