/*
 * Reads the paged form in two stages: read_ntuples builds Variables from the lists before the
 * first page, then walks the pages in order. A page's data table names its variables by symbol,
 * and the place of that symbol in the SYMBOL list is the index into the other lists. With it
 * read_page gathers the first and last x, factors, units and point count for the table decoders.
 * The columns keep pointers into the block's records, so the block must outlive them.
 */
#include "measured/jcamp_ntuples.h"

#include "measured/jcamp_tables.h"
#include "measured/measured_file_error.h"
#include "measured/text_scan.h"
#include "text/quoting.h"

namespace tessaly::jcamp {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Index of the first record with `label` in [from, to), or `to`.
std::size_t index_of(const std::vector<Record>& records, std::size_t from, std::size_t to,
                     std::string_view label) {
    while (from < to && records[from].label != label) ++from;
    return from;
}

// One per-variable list, such as ##SYMBOL= X, R, I, N: an entry per variable.
class VariableColumn {
  public:
    VariableColumn(const std::vector<Record>& records, std::size_t from, std::size_t to,
                   std::string_view label) {
        const std::size_t at = index_of(records, from, to, label);
        // A missing list leaves record_ null and no entries, so entry() and number() answer as
        // they do for a blank entry.
        if (at == to) return;
        record_ = &records[at];
        const std::string value = value_of(*record_);
        for (std::size_t start = 0;;) {
            const std::size_t comma = value.find(',', start);
            // Blank entries are kept, because an entry's place ties it to its variable: "HZ,,PPM"
            // gives three. For the last entry comma is npos, and substr cuts the huge length down
            // to what is left.
            entries_.emplace_back(text::trim(std::string_view(value).substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }

    const Record* record() const { return record_; }
    std::string entry(std::size_t i) const { return i < entries_.size() ? entries_[i] : std::string(); }

    // Entry i as a number; absent when the list or the entry is missing.
    Given number(std::size_t i) const {
        const std::string written = entry(i);
        if (written.empty()) return {};
        const std::string label = "##" + std::string(record_->name) + "=";
        return {text::finite_number(written, record_->line, label + " entry " + std::to_string(i + 1)),
                record_->line, label};
    }

    // The entries are normalised here but symbol is not, so it must come in that form; of
    // duplicate entries the first wins.
    std::size_t position(const std::string& symbol) const {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (normalise_label(entries_[i]) == symbol) return i;
        return kNone;
    }

  private:
    const Record* record_ = nullptr;
    std::vector<std::string> entries_;
};

struct Variables {
    Variables(const std::vector<Record>& records, std::size_t from, std::size_t to)
        : names(records, from, to, "VARNAME"),
          symbols(records, from, to, "SYMBOL"),
          units(records, from, to, "UNITS"),
          firsts(records, from, to, "FIRST"),
          lasts(records, from, to, "LAST"),
          factors(records, from, to, "FACTOR"),
          dims(records, from, to, "VARDIM") {}

    // Needs a SYMBOL list, since the message dereferences its record; read_ntuples checks for one
    // before any lookup.
    std::size_t position(const std::string& symbol, const Record& data) const {
        const std::size_t i = symbols.position(symbol);
        if (i == kNone)
            throw MeasuredFileError(data.line, "##" + std::string(data.name) + "= names the variable " +
                                                   symbol + ", which ##" +
                                                   std::string(symbols.record()->name) + "= does not list");
        return i;
    }

    VariableColumn names, symbols, units, firsts, lasts, factors, dims;
};

// The variable's name outranks its symbol: a name with IMAG is imaginary under any symbol, one
// with REAL alone is not, even under I. The symbol decides when the name says neither.
bool is_imaginary(const Variables& variables, std::size_t y, const std::string& symbol) {
    const std::string name = normalise_label(variables.names.entry(y));
    if (name.find("IMAG") != std::string::npos) return true;
    return name.find("REAL") == std::string::npos && symbol == "I";
}

Given required(const Given& given, const VariableColumn& column, const char* what, const Record& data) {
    if (given.present()) return given;
    const std::string list = column.record() ? "##" + std::string(column.record()->name) + "=" : "a list";
    throw MeasuredFileError(data.line, "##" + std::string(data.name) + "= needs " + what + " in " + list);
}

// Here page is the index of the PAGE record and next that of the following one, or the end of the
// NTUPLES section. The caller has made sure a data table lies between them; otherwise the lookup
// would yield next, a record outside the page.
void read_page(const Variables& variables, const std::vector<Record>& records, std::size_t page,
               std::size_t next, FileSpectrum& out) {
    const Record& data = records[index_of(records, page + 1, next, "DATATABLE")];
    const VariableList list = variable_list(data);
    const std::size_t x = variables.position(list.x, data);
    const std::size_t y = variables.position(list.y, data);

    TableLayout layout;
    layout.first = required(variables.firsts.number(x), variables.firsts, "the first x", data);
    // The (X++(R..R)) form does not give an x for each point, so the last x is needed to space
    // them; a table of pairs does without it.
    if (list.ordinates)
        layout.last = required(variables.lasts.number(x), variables.lasts, "the last x", data);
    // An absent factor must not overwrite the default that TableLayout starts with.
    if (const Given factor = variables.factors.number(x); factor.present()) layout.x_factor = factor;
    if (const Given factor = variables.factors.number(y); factor.present()) layout.y_factor = factor;
    const std::size_t points = index_of(records, page + 1, next, "NPOINTS");
    layout.points = points < next ? given_number(&records[points]) : variables.dims.number(x);

    const std::string units = variables.units.entry(x);
    if (units.empty())
        throw MeasuredFileError(data.line, "no units for " + list.x + " in ##UNITS=: expected HZ or PPM");
    out.units =
        x_units(units, variables.units.record()->line,
                "##" + std::string(variables.units.record()->name) + "= entry " + std::to_string(x + 1));
    if (list.ordinates)
        read_ordinate_table(data, layout, out);
    else
        read_point_table(data, layout, out);
}

}  // namespace

// The block must hold an NTUPLES record, as records[begin] relies on it; read_jcamp calls this
// after finding one.
void read_ntuples(const Block& block, FileSpectrum& out) {
    const std::vector<Record>& records = block.records;
    const std::size_t begin = index_of(records, 0, records.size(), "NTUPLES");
    const std::size_t end = index_of(records, begin + 1, records.size(), "ENDNTUPLES");
    if (end == records.size())
        throw MeasuredFileError(records[begin].line,
                                "##" + std::string(records[begin].name) + "= has no ##END NTUPLES= after it");
    // Without a page this equals end, so the loop below does not run and the final check throws.
    const std::size_t first_page = index_of(records, begin + 1, end, "PAGE");
    const Variables variables(records, begin + 1, first_page);
    if (variables.symbols.record() == nullptr)
        throw MeasuredFileError(records[begin].line, "##" + std::string(records[begin].name) +
                                                         "= needs ##SYMBOL= to name its variables");
    bool read = false;
    // Each step jumps to the next page or to end. With pages R, I, R the first is read, the second
    // noted as imaginary and the third as not read. The symbol is looked up before the read flag
    // is tested, so a later page naming an unlisted variable still fails the whole read.
    for (std::size_t page = first_page; page < end;) {
        const std::size_t next = index_of(records, page + 1, end, "PAGE");
        const std::size_t data = index_of(records, page + 1, next, "DATATABLE");
        const std::string where =
            record_text(records[page]) + " at line " + std::to_string(records[page].line);
        if (data == next) {
            out.unused.push_back(where + ": no data table");
        } else if (const VariableList list = variable_list(records[data]);
                   is_imaginary(variables, variables.position(list.y, records[data]), list.y)) {
            out.unused.push_back(where + ": imaginary part, not read");
        } else if (read) {
            out.unused.push_back(where + " not read");
        } else {
            read_page(variables, records, page, next, out);
            read = true;
        }
        page = next;
    }
    if (!read)
        throw MeasuredFileError(records[begin].line,
                                "##" + std::string(records[begin].name) +
                                    "= holds no real spectrum page: expected a ##DATA TABLE= "
                                    "such as (X++(R..R))");
}

}  // namespace tessaly::jcamp
