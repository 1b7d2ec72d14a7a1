// Test support: writes small Bruker processed 1D data sets (acqus, fid,
// pdata/N/procs, 1r, title) into a temporary experiment folder, from values
// the tests choose, so the reader can be checked against what it must give.
#ifndef TESSALY_TESTS_MEASURED_BRUKER_TEST_WRITER_H
#define TESSALY_TESTS_MEASURED_BRUKER_TEST_WRITER_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::test {

// Parameters in file order, values as written after "##$NAME=".
using Parameters = std::vector<std::pair<std::string, std::string>>;

// Sets `name` (without '$') to `value`, in place if present, else at the end.
void set_parameter(Parameters& parameters, const std::string& name, const std::string& value);
void remove_parameter(Parameters& parameters, const std::string& name);

// The line of "##$name=" in parameter_file(parameters).
std::size_t parameter_line(const Parameters& parameters, const std::string& name);

// A parameter file as the spectrometer writes one: title, standard records,
// a "$$" comment line, the parameters, ##END=.
std::string parameter_file(const Parameters& parameters);

struct BrukerSet {
    std::vector<double> stored;  // the values of 1r (whole numbers for 32-bit integers)
    bool bigEndian = false;
    bool floats = false;  // DTYPP 2, else 0
    int ncProc = 0;
    // 10 ppm over 16 points at 400 MHz: the axis falls on exact binary fractions.
    double sf = 400, swp = 4000, offset = 12.5;
    std::string nucleus = "1H";
    double bf1 = 400;
    // SI, SF, SW_p, OFFSET, BYTORDP, DTYPP, NC_proc and some unused records
    // (an array among them); tests edit them after make_set.
    Parameters procs, acqus;
};

// A set of `stored` with the other fields as given, procs and acqus filled.
BrukerSet make_set(std::vector<double> stored, bool big_endian, bool floats, int nc_proc);

// The bytes of 1r for the set.
std::string data_bytes(const BrukerSet& set);

// An experiment folder of its own, removed with the object.
class TempExperiment {
  public:
    explicit TempExperiment(const std::string& name);
    ~TempExperiment();
    TempExperiment(const TempExperiment&) = delete;
    TempExperiment& operator=(const TempExperiment&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path processing(unsigned procno = 1) const;

    // acqus and fid in the folder; procs, 1r and `title` in pdata/procno.
    void write(const BrukerSet& set, unsigned procno = 1, const std::string& title = "writer test set") const;
    // `bytes` as the file at `relative` (folders made as needed).
    void write_file(const std::string& relative, const std::string& bytes) const;
    void remove(const std::string& relative) const;

  private:
    std::filesystem::path path_;
};

}  // namespace tessaly::test

#endif
