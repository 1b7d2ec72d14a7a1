// What File › Export… and tessaly-sim write: the spectrum as CSV (ppm or Hz)
// or JCAMP-DX, or the plot as a PNG, SVG or PDF picture. The formats, their
// names and suffixes are listed once here; the text formats are made here
// too, the pictures by the plot library (plot/exportbytes.h).
#ifndef TESSALY_SESSION_EXPORTFORMAT_H
#define TESSALY_SESSION_EXPORTFORMAT_H

#include <string>
#include <string_view>

#include "quorvex/base/list.h"
#include "simulation/acquisition.h"

namespace tessaly {

// In the order File › Export… lists them.
enum class ExportFormat { CsvPpm, CsvHz, Jcamp, Png, Svg, Pdf };
inline constexpr int kExportFormats = 6;

struct ExportFormatInfo {
    const char* description;  // as the export dialog lists it, e.g. "Spectrum as JCAMP-DX"
    const char* suffix;       // of the file, without the dot
    bool sized;               // at a chosen size (a PDF is a paper page)
};

const ExportFormatInfo& export_format_info(ExportFormat format);

// The file text of a text format for the spectrum y on acq's abscissa, with
// `title` in a JCAMP-DX header. Throws std::invalid_argument for a picture.
std::string spectrum_export_text(ExportFormat format, const Acquisition& acq, const quorvex::List<double>& y,
                                 const std::string& title);

}  // namespace tessaly

#endif
