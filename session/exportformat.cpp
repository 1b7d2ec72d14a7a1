/*
 * Keeps one table of export formats and makes the file text for those that are text. CSV and
 * JCAMP-DX go to the writers of spectrumtext; any other format ends in an exception whose wording
 * comes from the same table.
 */
#include "session/exportformat.h"

#include <stdexcept>

#include "simulation/spectrumtext.h"

namespace tessaly {

namespace {

// Indexed by the enum's value, so the rows must stand in ExportFormat's order: a format added in
// the middle of the enum needs its row at the same place here.
const ExportFormatInfo kFormats[kExportFormats] = {
    {"Spectrum as CSV, x in ppm", "csv", false},
    {"Spectrum as CSV, x in Hz", "csv", false},
    {"Spectrum as JCAMP-DX", "jdx", false},
    {"Plot as PNG image", "png", true},
    {"Plot as SVG drawing", "svg", true},
    {"Plot as PDF page", "pdf", false},
};

}  // namespace

const ExportFormatInfo& export_format_info(ExportFormat format) {
    return kFormats[static_cast<int>(format)];
}

std::string spectrum_export_text(ExportFormat format, const Acquisition& acq, const quorvex::List<double>& y,
                                 const std::string& title) {
    switch (format) {
        case ExportFormat::CsvPpm:
            return csv_text(abscissa(acq, AxisUnits::Ppm), y, AxisUnits::Ppm);
        case ExportFormat::CsvHz:
            return csv_text(abscissa(acq, AxisUnits::Hz), y, AxisUnits::Hz);
        case ExportFormat::Jcamp:
            return jcamp_text(title, acq, y);
        default:
            throw std::invalid_argument(std::string(export_format_info(format).description) +
                                        " is a picture, not text");
    }
}

}  // namespace tessaly
