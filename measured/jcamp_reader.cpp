/*
 * Finds the one spectrum to read among the blocks of a file and hands its table to the decoders.
 * read_jcamp splits the text, lets choose_block pick a block and note the others, refuses 2D data,
 * takes the metadata, then goes to read_ntuples or read_plain. Blocks and records travel as
 * references and pointers into the vector made there, so it must stay unchanged until the read
 * ends. Faults throw, while content that is merely skipped is noted in out.unused.
 */
#include "measured/jcamp_reader.h"

#include <cmath>

#include "measured/jcamp_ntuples.h"
#include "measured/jcamp_records.h"
#include "measured/jcamp_tables.h"
#include "measured/measured_file_error.h"
#include "measured/text_scan.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

using jcamp::Block;
using jcamp::find;
using jcamp::Given;
using jcamp::normalise_label;
using jcamp::Record;
using jcamp::record_text;
using jcamp::TableLayout;
using jcamp::value_of;

enum class Kind { NmrSpectrum, Untyped, Fid, Other };

// FID is tested first, so a type naming both NMR and FID is time-domain data. A spectrum needs
// both of its words: "INFRARED SPECTRUM" is Other. A block without the record is Untyped and may
// still be read.
Kind kind_of(const Block& block) {
    const Record* type = find(block, "DATATYPE");
    if (type == nullptr) return Kind::Untyped;
    const std::string written = normalise_label(value_of(*type));
    if (written.find("FID") != std::string::npos) return Kind::Fid;
    if (written.find("NMR") != std::string::npos && written.find("SPECTRUM") != std::string::npos)
        return Kind::NmrSpectrum;
    return Kind::Other;
}

bool has_data(const Block& block) {
    return find(block, "XYDATA") || find(block, "XYPOINTS") || find(block, "NTUPLES");
}

const Record* peaks_of(const Block& block) {
    const Record* peaks = find(block, "PEAKTABLE");
    return peaks != nullptr ? peaks : find(block, "PEAKASSIGNMENTS");
}

std::string block_name(const Block& block) {
    return "block " + quoted_text(value_of(block.records.front())) + " at line " +
           std::to_string(block.records.front().line);
}

// Meant for a block of Kind::Fid: that kind comes from a DATATYPE record, so type is not null.
[[noreturn]] void refuse_fid(const Block& block) {
    const Record* type = find(block, "DATATYPE");
    throw MeasuredFileError(
        type->line, "processed spectra only: " + record_text(*type) + " is time-domain data, not a spectrum");
}

const Block* first_with_data(const std::vector<Block>& blocks, Kind kind) {
    for (const Block& block : blocks)
        if (has_data(block) && kind_of(block) == kind) return &block;
    return nullptr;
}

// Counting, numbering and the reported position all rest on this one test, so they agree on what a
// spectrum is.
bool is_spectrum(const Block& block) {
    return has_data(block) && (kind_of(block) == Kind::NmrSpectrum || kind_of(block) == Kind::Untyped);
}

// The spectrum asked for, counted from 1 among the spectra in file order.
const Block* numbered(const std::vector<Block>& blocks, std::size_t block, std::size_t spectra) {
    if (block > spectra)
        throw MeasuredFileError(0, "spectrum " + std::to_string(block) +
                                       " was asked for, but the file holds " + std::to_string(spectra) +
                                       (spectra == 1 ? " spectrum" : " spectra"));
    // The count rises for spectra alone, as && skips it for other blocks: with an FID, an NMR
    // spectrum and an untyped one, all with data, number 2 gives the untyped one. The check above
    // ensures that a number from 1 up is found.
    std::size_t seen = 0;
    for (const Block& at : blocks)
        if (is_spectrum(at) && ++seen == block) return &at;
    return nullptr;
}

// The spectrum numbered `block`, or by default the first NMR spectrum block
// with data, else the first untyped one; the others with data or peaks are
// noted as not read.
const Block& choose_block(const std::vector<Block>& blocks, std::size_t block, FileSpectrum& out) {
    out.spectra = 0;
    for (const Block& at : blocks) out.spectra += is_spectrum(at) ? 1 : 0;
    const Block* chosen = block > 0 ? numbered(blocks, block, out.spectra) : nullptr;
    // Untyped blocks wait for the second search, so by default an NMR spectrum wins even when it
    // comes later in the file.
    if (chosen == nullptr) chosen = first_with_data(blocks, Kind::NmrSpectrum);
    if (chosen == nullptr) chosen = first_with_data(blocks, Kind::Untyped);
    // Nothing can be read, so the most specific reason is reported: an FID, then data of another
    // type, then peaks. A request by number does not get here, since numbered() has already
    // thrown.
    if (chosen == nullptr) {
        for (const Block& at : blocks)
            if (kind_of(at) == Kind::Fid) refuse_fid(at);
        if (const Block* other = first_with_data(blocks, Kind::Other)) {
            const Record* type = find(*other, "DATATYPE");
            throw MeasuredFileError(type->line, record_text(*type) + ": not an NMR spectrum");
        }
        for (const Block& at : blocks)
            if (const Record* peaks = peaks_of(at))
                throw MeasuredFileError(peaks->line, "the file holds a peak table (##" +
                                                         std::string(peaks->name) + "=), not a spectrum");
        throw MeasuredFileError(0, "no spectrum in the file: expected ##XYDATA=, ##XYPOINTS= or ##NTUPLES=");
    }
    // Gives the chosen block's place among the spectra: for an untyped block followed by an NMR
    // one, the default takes the second and this ends at 2. Addresses are compared, so chosen must
    // point into blocks.
    out.spectrum = 0;
    for (const Block& at : blocks) {
        if (is_spectrum(at)) ++out.spectrum;
        if (&at == chosen) break;
    }
    for (const Block& at : blocks)
        if (&at != chosen && (has_data(at) || peaks_of(at)))
            out.unused.push_back(block_name(at) + " not read");
    return *chosen;
}

// A record of the block, else of the blocks around it (a LINK may state the
// observe frequency once for all).
const Record* find_around(const std::vector<Block>& blocks, const Block& block, std::string_view label) {
    // Climbs outwards by parent index, so the nearest block with the record wins.
    for (const Block* at = &block;; at = &blocks[at->parent]) {
        if (const Record* record = find(*at, label)) return record;
        if (at->parent == Block::kTopLevel) return nullptr;
    }
}

void read_metadata(const std::vector<Block>& blocks, const Block& block, FileSpectrum& out) {
    out.title = value_of(block.records.front());
    // Carets and blanks are dropped, so "^1H" becomes "1H".
    if (const Record* nucleus = find_around(blocks, block, ".OBSERVENUCLEUS"))
        for (char c : value_of(*nucleus))
            if (c != '^' && c != ' ') out.nucleus += c;
    const Record* observe = find_around(blocks, block, ".OBSERVEFREQUENCY");
    // This fallback starts after the whole climb: a standard record in an outer block wins over a
    // $SF in the block itself.
    if (observe == nullptr) observe = find_around(blocks, block, "$SF");
    const Given frequency = jcamp::given_number(observe);
    // Written as a negation so that a NaN would be refused along with zero and negative values.
    if (frequency.present() && !(frequency.value > 0))
        throw MeasuredFileError(frequency.line, frequency.label + " " + text::format_number(frequency.value) +
                                                    ": expected a positive frequency in MHz");
    out.observeMHz = frequency.value;
    out.observeLine = frequency.line;
}

void refuse_2d(const Record* record) {
    if (record == nullptr) return;
    const std::string written = normalise_label(value_of(*record));
    // ND counts at the start alone, as those letters also occur inside words such as STANDARD; 2D
    // counts anywhere.
    if (written.compare(0, 2, "ND") == 0 || written.find("2D") != std::string::npos)
        throw MeasuredFileError(record->line, record_text(*record) + ": only 1D spectra are read");
}

void read_plain(const Block& block, FileSpectrum& out) {
    TableLayout layout;
    layout.first = jcamp::given_number(find(block, "FIRSTX"));
    layout.last = jcamp::given_number(find(block, "LASTX"));
    layout.delta = jcamp::given_number(find(block, "DELTAX"));
    layout.points = jcamp::given_number(find(block, "NPOINTS"));
    if (const Record* factor = find(block, "XFACTOR")) layout.x_factor = jcamp::given_number(factor);
    if (const Record* factor = find(block, "YFACTOR")) layout.y_factor = jcamp::given_number(factor);

    const Record* data = find(block, "XYDATA");
    const bool ordinates = data != nullptr;
    // One of the two must exist, or the next line dereferences null: choose_block picks a block
    // with data, and read_jcamp sends those with NTUPLES elsewhere.
    if (!ordinates) data = find(block, "XYPOINTS");
    const jcamp::VariableList variables = jcamp::variable_list(*data);
    // The label picks the decoder below, so a table of pairs under ##XYDATA=, or the reverse, must
    // stop here.
    if (variables.ordinates != ordinates)
        throw MeasuredFileError(data->line, "##" + std::string(data->name) + "= needs the form " +
                                                (ordinates ? "(X++(Y..Y))" : "(XY..XY)"));
    const Record* units = find(block, "XUNITS");
    if (units == nullptr)
        throw MeasuredFileError(data->line, "no ##XUNITS= before the data: expected HZ or PPM");
    out.units = jcamp::x_units(value_of(*units), units->line, "##" + std::string(units->name) + "=");
    const char* const standard = ordinates ? "(X++(Y..Y))" : "(XY..XY)";
    if (variables.x != "X" || variables.y != "Y")
        out.unused.push_back("##" + std::string(data->name) + "= at line " + std::to_string(data->line) +
                             " names its variables " + quoted_text(variables.x) + " and " +
                             quoted_text(variables.y) + ": read as x and y, as " + standard);
    if (ordinates)
        jcamp::read_ordinate_table(*data, layout, out);
    else
        jcamp::read_point_table(*data, layout, out);
    if (ordinates && find(block, "XYPOINTS")) out.unused.push_back("##XYPOINTS= beside ##XYDATA= not read");
}

}  // namespace

FileSpectrum read_jcamp(std::string_view text, std::size_t number) {
    FileSpectrum out;
    const std::vector<Block> blocks = jcamp::split_blocks(text, out.unused);
    const Block& block = choose_block(blocks, number, out);
    refuse_2d(find(block, "DATATYPE"));
    refuse_2d(find(block, "NTUPLES"));
    read_metadata(blocks, block, out);
    if (find(block, "NTUPLES"))
        jcamp::read_ntuples(block, out);
    else
        read_plain(block, out);
    // choose_block notes the peaks of the other blocks; those beside the data just read are noted
    // here.
    if (const Record* peaks = peaks_of(block))
        out.unused.push_back("##" + std::string(peaks->name) + "= at line " + std::to_string(peaks->line) +
                             " not read");
    return out;
}

}  // namespace tessaly
