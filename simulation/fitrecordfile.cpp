/*
 * Reads, checks and writes the "fit" member of a spin system's JSON. read_fit_record tests that
 * each field is present and of the right type, then passes the record to check_fit_record, which
 * holds the rules on values and can also be called on a record that did not come from JSON.
 * fit_record_json writes the same fields back under the same names. Errors go to rules::fail with
 * the place of the field, and the code after such a call relies on it not returning.
 */
#include "simulation/fitrecordfile.h"

#include <cctype>
#include <cmath>

#include "simulation/spinsystemfile.h"
#include "simulation/spinsystemrules.h"
#include "text/json.h"

namespace tessaly {

namespace {

using json::Value;
using rules::fail;
using rules::field;

constexpr const char* kPlace = "fit";
// The accepted spellings, matched exactly. The message in check_fit_record lists them again, so a
// new loss has to be added in both places.
constexpr const char* kLosses[] = {"leastSquares", "cauchy", "huber"};

// The member `key` of the record, which every record has.
const Value& member(const Value& fit, const char* key) {
    // The dereference below depends on fail leaving the function when the key is absent.
    const Value* value = fit.find(key);
    if (!value) fail(kPlace, std::string("missing field \"") + key + '"');
    return *value;
}

// Tests the JSON type only; sign, range and finiteness are left to the check functions.
double number(const Value& value, const std::string& place) {
    if (!value.is_number()) fail(place, "must be a number");
    return value.number();
}

std::string text(const Value& value, const std::string& place) {
    if (!value.is_string()) fail(place, "must be a string");
    return value.text();
}

void check_not_negative(double v, const std::string& place) {
    // Has to be tested apart from the sign: NaN < 0 is false, so NaN would pass the next line.
    // Zero is accepted.
    if (!std::isfinite(v)) fail(place, "must be a finite number");
    if (v < 0) fail(place, "must not be negative");
}

// "2026-12-15T13:40:05Z": digits where the pattern has 9.
bool is_utc_date(const std::string& date) {
    static const std::string pattern = "9999-99-99T99:99:99Z";
    // Equal lengths are needed before the loop, which indexes both strings with one counter.
    if (date.size() != pattern.size()) return false;
    for (std::size_t k = 0; k < date.size(); ++k) {
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold for bytes outside ASCII.
        const bool digit = std::isdigit(static_cast<unsigned char>(date[k])) != 0;
        if (pattern[k] == '9' ? !digit : date[k] != pattern[k]) return false;
    }
    return true;
}

std::vector<std::pair<double, double>> read_regions(const Value& regions) {
    const std::string place = field(kPlace, "regions");
    if (!regions.is_array()) fail(place, "must be an array");
    std::vector<std::pair<double, double>> out;
    for (const Value& pair : regions.items()) {
        // Entries are appended only once they pass, so out.size() is the index of the pair being
        // read and the error names the right one.
        const std::string at = rules::item(place.c_str(), out.size());
        // The order counts: items() is asked for its size only on an array, and indexed only once
        // there are two entries.
        if (!pair.is_array() || pair.items().size() != 2 || !pair.items()[0].is_number() ||
            !pair.items()[1].is_number())
            fail(at, "must be two numbers in ppm");
        out.emplace_back(pair.items()[0].number(), pair.items()[1].number());
    }
    return out;
}

std::vector<std::string> read_reasons(const Value& reasons) {
    const std::string place = field(kPlace, "reasons");
    if (!reasons.is_array()) fail(place, "must be an array");
    std::vector<std::string> out;
    for (const Value& reason : reasons.items())
        out.push_back(text(reason, rules::item(place.c_str(), out.size())));
    return out;
}

// The value goes in as it stands, so it must already be JSON text, with strings quoted by
// string_text. The last member takes no comma, which JSON forbids before a closing brace.
void append_member(std::string& out, const char* key, const std::string& value, bool last = false) {
    out += std::string("    \"") + key + "\": " + value + (last ? "\n" : ",\n");
}

std::string number_text(double v) {
    std::string out;
    json::append_number(out, v);
    return out;
}

std::string string_text(const std::string& v) {
    std::string out;
    json::append_string(out, v);
    return out;
}

}  // namespace

// An absent key is not an error and gives nullopt; a key that is present must hold a finite number
// of zero or more.
std::optional<double> read_fit_error(const Value& object, const char* key, const std::string& place) {
    const Value* value = object.find(key);
    if (!value) return std::nullopt;
    const std::optional<double> error = number(*value, field(place, key));
    check_fit_error(error, field(place, key));
    return error;
}

void check_fit_error(const std::optional<double>& error, const std::string& place) {
    if (error) check_not_negative(*error, place);
}

void read_fit_record(const Value& top, SpinSystem& system) {
    const Value* fit = top.find("fit");
    // Without a "fit" member the system is left untouched.
    if (!fit) return;
    if (!fit->is_object()) fail(kPlace, "must be an object");
    // Comes before the fields are read, so a misspelt name such as "linewidth" is reported itself
    // rather than as a missing "lineWidth".
    refuse_unknown_fields(
        *fit,
        {"regions", "loss", "lineWidth", "gaussianShare", "residualPercent", "converged", "reasons", "date"},
        kPlace);
    // Filled apart from the system and moved in only after check_fit_record, so a refused record
    // does not replace system.fit.
    FitRecord record;
    record.regionsPpm = read_regions(member(*fit, "regions"));
    record.loss = text(member(*fit, "loss"), field(kPlace, "loss"));
    record.lineWidth = number(member(*fit, "lineWidth"), field(kPlace, "lineWidth"));
    record.gaussianShare = number(member(*fit, "gaussianShare"), field(kPlace, "gaussianShare"));
    record.residualPercent = number(member(*fit, "residualPercent"), field(kPlace, "residualPercent"));
    const Value& converged = member(*fit, "converged");
    if (!converged.is_boolean()) fail(field(kPlace, "converged"), "must be true or false");
    record.converged = converged.boolean();
    record.reasons = read_reasons(member(*fit, "reasons"));
    record.date = text(member(*fit, "date"), field(kPlace, "date"));
    check_fit_record(record);
    system.fit = std::move(record);
}

void check_fit_record(const FitRecord& record) {
    // Only finiteness is tested: the two ends of a region may come in either order, and an empty
    // list passes.
    for (std::size_t k = 0; k < record.regionsPpm.size(); ++k)
        if (!std::isfinite(record.regionsPpm[k].first) || !std::isfinite(record.regionsPpm[k].second))
            fail(rules::item("fit.regions", k), "must be two numbers in ppm");
    bool known = false;
    for (const char* loss : kLosses) known = known || record.loss == loss;
    if (!known) fail(field(kPlace, "loss"), "must be \"leastSquares\", \"cauchy\" or \"huber\"");
    check_not_negative(record.lineWidth, field(kPlace, "lineWidth"));
    rules::check_range(record.gaussianShare, 0.0, 1.0, false, field(kPlace, "gaussianShare"), "");
    check_not_negative(record.residualPercent, field(kPlace, "residualPercent"));
    if (!is_utc_date(record.date))
        fail(field(kPlace, "date"), "must be a date and time in UTC as 2026-12-15T13:40:05Z");
}

// Writes the record without checking it, so callers who changed one should run check_fit_record
// first.
std::string fit_record_json(const FitRecord& record) {
    std::string regions = "[";
    // The separator is written before each region but the first; the outer bracket is closed where
    // the member is appended, so no regions give [].
    for (std::size_t k = 0; k < record.regionsPpm.size(); ++k)
        regions += (k ? ", [" : "[") + number_text(record.regionsPpm[k].first) + ", " +
                   number_text(record.regionsPpm[k].second) + "]";
    std::string reasons = "[";
    for (std::size_t k = 0; k < record.reasons.size(); ++k)
        reasons += (k ? ", " : "") + string_text(record.reasons[k]);
    std::string out = "  \"fit\": {\n";
    append_member(out, "regions", regions + "]");
    append_member(out, "loss", string_text(record.loss));
    append_member(out, "lineWidth", number_text(record.lineWidth));
    append_member(out, "gaussianShare", number_text(record.gaussianShare));
    append_member(out, "residualPercent", number_text(record.residualPercent));
    append_member(out, "converged", record.converged ? "true" : "false");
    append_member(out, "reasons", reasons + "]");
    append_member(out, "date", string_text(record.date), true);
    // Ends without a comma or line break, leaving the caller to join it to the other members of
    // the enclosing object.
    return out + "  }";
}

}  // namespace tessaly
