/*
 * Turns a path on disk into the files of one processed spectrum, loads them and hands their bytes
 * to read_processed. The path is sorted into a file, a processing folder or an experiment folder;
 * whatever is not refused on the way ends in read_processing, which checks that the needed files
 * are there before it loads them. No state is kept between calls, so each question is put to the
 * file system afresh. data_set_folder makes the same choice between processing and experiment
 * folder without reading file contents, and the two must change together.
 */
#include "measured/bruker_folder.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "measured/bruker_reader.h"
#include "measured/file_bytes.h"
#include "measured/measured_file_error.h"
#include "measured/text_scan.h"

namespace tessaly::bruker {

namespace {

namespace fs = std::filesystem;

// The overload with an error code does not throw: a path that cannot be examined counts as absent.
bool is_there(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Quoted, without "." and ".." steps or a trailing separator.
std::string shown(const fs::path& path) {
    // Works on the text alone, so the path need not exist. "exp/pdata/1/../.." becomes "exp/",
    // which the next line cuts to "exp"; a bare root has no relative part and stays as it is.
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return "\"" + normal.string() + "\"";
}

bool holds_any(const fs::path& folder, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return is_there(folder / name); });
}

// The raw data file of an experiment folder: "fid" (1D) or "ser" (nD), else empty.
std::string raw_data_in(const fs::path& experiment) {
    // With both files present "fid" is the one named.
    for (const char* name : {"fid", "ser"})
        if (is_there(experiment / name)) return name;
    return {};
}

[[noreturn]] void refuse_raw(const fs::path& where, const std::string& raw, const std::string& missing) {
    throw MeasuredFileError(0, shown(where) + " holds raw time-domain data (" + raw + ") but no " + missing +
                                   ": processed data needed; process it first");
}

// The processing numbers an experiment has, as "pdata/1, pdata/2" (at most a few).
std::string processings_of(const fs::path& experiment) {
    std::vector<unsigned long> numbers;
    std::error_code error;
    // Where pdata is missing or cannot be opened the iterator starts at its end, and the result is
    // empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(experiment / "pdata", error)) {
        const std::string name = entry.path().filename().string();
        // At most nine digits pass, so std::stoul cannot overflow even where unsigned long has 32
        // bits.
        if (!name.empty() && std::all_of(name.begin(), name.end(), text::is_digit) && name.size() < 10)
            numbers.push_back(std::stoul(name));
    }
    // Directory order is unspecified; sorting as numbers puts 2 before 10.
    std::sort(numbers.begin(), numbers.end());
    constexpr std::size_t kNamed = 5;
    std::string out;
    for (std::size_t k = 0; k < numbers.size() && k < kNamed; ++k)
        out += (k == 0 ? "pdata/" : ", pdata/") + std::to_string(numbers[k]);
    if (numbers.size() > kNamed) out += ", ...";
    return out;
}

// The refusals go from most to least helpful: other processings to choose from, then raw data
// still to be processed, then nothing at all. Asking for 2 where only pdata/1 exists gives the
// first.
fs::path processing_of_experiment(const fs::path& experiment, unsigned procno) {
    const std::string chosen = "pdata/" + std::to_string(procno);
    const fs::path processing = experiment / "pdata" / std::to_string(procno);
    if (is_folder(processing)) return processing;
    const std::string others = processings_of(experiment);
    if (!others.empty())
        throw MeasuredFileError(
            0, "no " + chosen + " in " + shown(experiment) + ": it has " + others + "; choose one of them");
    if (const std::string raw = raw_data_in(experiment); !raw.empty())
        refuse_raw(experiment, raw, "processed spectrum (" + chosen + "/1r)");
    throw MeasuredFileError(0, "no " + chosen + " in " + shown(experiment) + ": no processed spectrum");
}

// The experiment folder of pdata/N, if the processing folder sits in one.
std::optional<fs::path> experiment_of(const fs::path& processing) {
    std::error_code error;
    // The real path is needed because the given one may be "." or a link, whose text does not show
    // the parent's name. It serves only for this test: the result is built on the path as given,
    // so messages keep the caller's form.
    const fs::path real = fs::weakly_canonical(processing, error);
    if (error || real.parent_path().filename() != "pdata") return std::nullopt;
    return processing / ".." / "..";
}

void refuse_2d(const fs::path& processing) {
    for (const char* name : {"2rr", "proc2s"})
        if (is_there(processing / name))
            throw MeasuredFileError(
                0, shown(processing) + " holds 2D data (" + name + "): only 1D spectra are read");
}

// An absent file gives nullopt, but a file that is there and fails to read is not excused: errors
// of read_file_bytes pass through.
std::optional<std::string> read_if_there(const fs::path& path) {
    if (!is_there(path)) return std::nullopt;
    return read_file_bytes(path.string());
}

// `experiment` is empty where the data do not sit in pdata/N; acqus and raw data are then not
// looked for.
FileSpectrum read_processing(const fs::path& processing, const std::optional<fs::path>& experiment) {
    // Must come first: a 2D folder without 1r would otherwise be reported as lacking its spectrum.
    refuse_2d(processing);
    const fs::path data = processing / "1r";
    if (!is_there(data)) {
        const std::string raw = experiment ? raw_data_in(*experiment) : std::string();
        if (!raw.empty()) refuse_raw(*experiment, raw, "processed spectrum (" + shown(data) + ")");
        throw MeasuredFileError(0, "no 1r in " + shown(processing) + ": expected the processed spectrum");
    }
    if (!is_there(processing / "procs"))
        throw MeasuredFileError(
            0, "no procs beside " + shown(data) + ": its processing parameters are needed to read it");
    DataSetFiles files;
    files.procsName = shown(processing / "procs");
    files.procs = read_file_bytes((processing / "procs").string());
    files.dataName = shown(data);
    files.data = read_file_bytes(data.string());
    if (experiment) {
        files.acqusName = shown(*experiment / "acqus");
        files.acqus = read_if_there(*experiment / "acqus");
    } else {
        // This text completes the note "no ...: the nucleus is unknown" that read_processed writes
        // when acqus is unset.
        files.acqusName = "acqus (the data are not in pdata/N of an experiment)";
    }
    files.title = read_if_there(processing / "title");
    FileSpectrum out = read_processed(files);
    if (is_there(processing / "1i"))
        out.unused.push_back(shown(processing / "1i") + " (the imaginary part) not read");
    return out;
}

}  // namespace

// Only the folder test touches the disk; a file is judged by its name, whether or not it exists.
bool is_data_set(const std::string& path) {
    if (is_folder(path)) return true;
    const std::string name = fs::path(path).filename().string();
    return name == "1r" || name == "fid" || name == "ser";
}

FileSpectrum read_data_set(const std::string& path, unsigned procno) {
    const fs::path given(path);
    if (!is_folder(given)) {
        const std::string name = given.filename().string();
        if (name == "fid" || name == "ser")
            throw MeasuredFileError(
                0, shown(given) + " is raw time-domain data: processed data needed; process it first");
        // A bare "1r" has no parent path and means the current folder. The file name is not looked
        // at further: a path that does not exist also comes here and fails in read_processing.
        const fs::path processing = given.has_parent_path() ? given.parent_path() : fs::path(".");
        return read_processing(processing, experiment_of(processing));
    }
    // Tested before the experiment's own files, so a folder with 1r and acqus side by side is read
    // as a processing folder and `procno` is ignored. The 2D names are listed so that such a
    // folder gets the 2D refusal.
    if (holds_any(given, {"1r", "procs", "2rr", "proc2s"}))
        return read_processing(given, experiment_of(given));
    if (holds_any(given, {"pdata", "acqus", "fid", "ser"}))
        return read_processing(processing_of_experiment(given, procno), given);
    throw MeasuredFileError(0, shown(given) +
                                   " is a folder but no Bruker data set: expected an experiment folder "
                                   "(acqus, pdata/1) or a processing folder (1r, procs)");
}

std::string data_set_folder(const std::string& path) {
    if (!is_data_set(path)) return {};
    const fs::path given(path);
    const fs::path processing = is_folder(given) ? given : given.has_parent_path() ? given.parent_path() : ".";
    // A folder holding pdata, acqus or raw data is the experiment itself.
    if (is_folder(given) && !holds_any(given, {"1r", "procs", "2rr", "proc2s"})) return given.string();
    // For "exp/pdata/1/1r" this is "exp/pdata/1/../..", not "exp": resolve it before comparing it
    // with other paths.
    return experiment_of(processing).value_or(processing).string();
}

}  // namespace tessaly::bruker
