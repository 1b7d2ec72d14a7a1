// The Python module `tessaly`: spin systems, their spectra and line lists,
// measured spectra and fits, through the session layer both programs use,
// so that a script gets tessaly-sim's numbers and messages.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/exchangefile.h"
#include "fit/fiterror.h"
#include "python/arrays.h"
#include "python/fitcall.h"
#include "python/loadedsystem.h"
#include "python/pathargument.h"
#include "quorvex/base/exceptions.h"
#include "session/fitchoices.h"
#include "session/measuredopen.h"
#include "session/simulationfailure.h"
#include "session/simulationrun.h"
#include "session/systemopen.h"
#include "simulation/linelist.h"
#include "simulation/mixture.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystemfile.h"
#include "text/quoting.h"

namespace py = pybind11;

namespace tessaly::python {

namespace {

// What the user gave that cannot be used is a ValueError, with the text
// tessaly-sim shows after its name; the numerical library giving up is a
// RuntimeError in tessaly-sim's words; anything else keeps pybind11's mapping.
void translate_errors(std::exception_ptr error) {
    // Rethrowing inside the try lets the handlers pick by type; they are tried from the top, so a
    // type derived from another one here must stand above it. An exception that no handler names
    // leaves this function again, and pybind11 hands it to the next translator.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const quorvex::MatrixException& e) {
        PyErr_SetString(PyExc_RuntimeError, simulation_failure_text(e).c_str());
    } catch (const FitChoiceError& e) {
        PyErr_SetString(PyExc_ValueError, (e.option() + ": " + e.what()).c_str());
    } catch (const SystemOpenError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const MeasuredOpenError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const FrequencyMismatchError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const FitError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const SimulationLimitError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const SpinSystemFileError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
}

// A file of molecules reads as a mixture, any other as a system, as tessaly-sim reads them.
LoadedSystem load(const py::object& path) {
    // path_argument() calls Python's os.fsencode, so it must run while the GIL is held; after it,
    // only the plain bytes are used.
    const std::string bytes = path_argument(path);
    // Released until the function returns or throws. The destructor takes the GIL back in both
    // cases, so the conversion of the result and translate_errors() run with it held.
    py::gil_scoped_release unlocked;
    if (holds_molecules(spin_system_file_text(bytes))) return loaded(open_mixture(bytes));
    return loaded(open_spin_system(bytes));
}

LoadedSystem system_of(const py::object& description) {
    std::string text;
    // A str is taken as JSON text as it stands; anything else goes through json.dumps, where
    // allow_nan=False makes a NaN or an infinity raise ValueError instead of being written as a
    // token that JSON does not have.
    if (py::isinstance<py::str>(description))
        text = description.cast<std::string>();
    else
        text = py::module_::import("json").attr("dumps")(description, py::arg("allow_nan") = false).cast<std::string>();
    if (holds_molecules(text)) return loaded(mixture_of_text(text));
    return loaded(spin_system_of_text(text));
}

// Every species, and every molecule, at `points` points.
LoadedSystem with_points(LoadedSystem read, int points) {
    // `read` is a copy, so the caller's system keeps its own number of points. 4096 passes and
    // becomes pointsK 4; 5000 leaves a remainder of 904 and is refused. Zero and negative
    // multiples of 1024 pass the remainder test and are stopped by the lower bound.
    if (points % 1024 != 0 || points < limits::kMinPointsK * 1024 || points > limits::kMaxPointsK * 1024)
        throw py::value_error("points: " + std::to_string(points) + " is not a multiple of 1024 from " +
                              std::to_string(limits::kMinPointsK * 1024) + " to " +
                              std::to_string(limits::kMaxPointsK * 1024));
    // The division is exact after the test above. A mixture has settings in two places and both
    // are set: the simulation runs from read.mixture, while other code here reads
    // read.system.settings().
    for (ExchangeSpecies& species : read.system.species) species.system.settings.pointsK = points / 1024;
    if (read.mixture) read.mixture->settings.pointsK = points / 1024;
    return read;
}

SimulationRun simulation_of(const LoadedSystem& read) {
    py::gil_scoped_release unlocked;
    // The mixture decides first, and read.system is simulated only when there is none. Without
    // exchange just the first species is run, so the list of species must not be empty.
    if (read.mixture) return run_simulation(*read.mixture);
    const ExchangeSystem& system = read.system;
    return has_exchange(system) ? run_exchange_simulation(system) : run_simulation(system.species.front().system);
}

py::tuple simulate(const LoadedSystem& given, const std::optional<int>& points,
                   const std::optional<std::pair<double, double>>& ppmRange) {
    const LoadedSystem read = points ? with_points(given, *points) : given;
    const ExchangeSystem& system = read.system;
    SimulationRun run = simulation_of(read);
    py::array_t<double> ppm = array_taking(abscissa(run.acquisition, AxisUnits::Ppm));
    py::array_t<double> intensity = array_taking(std::move(run.yvector));
    if (!ppmRange) return py::make_tuple(ppm, intensity);
    // The points within the range, as views of the whole spectrum.
    const double low = std::min(ppmRange->first, ppmRange->second);
    const double high = std::max(ppmRange->first, ppmRange->second);
    const double* x = ppm.data();
    const py::ssize_t n = ppm.size();
    // Both searches need ppm to ascend. lower_bound finds the first point not below `low`,
    // upper_bound the one after the last not above `high`, so both ends are included: with points
    // at 0, 1, 2 and 3 ppm, a range of 1 to 2 gives first = 1 and last = 3, two points.
    const py::ssize_t first = std::lower_bound(x, x + n, low) - x;
    const py::ssize_t last = std::upper_bound(x, x + n, high) - x;
    // A range that falls between two neighbouring points, such as 1.2 to 1.8 with points at 1 and
    // 2, gives first == last and is refused rather than returned as empty arrays.
    if (!(low == low && high == high) || first >= last)
        throw py::value_error("ppm_range: " + message_number(ppmRange->first) + " to " +
                              message_number(ppmRange->second) + " ppm holds no point of the spectrum, which " +
                              "runs from 0 to " + message_number(system.settings().widthPpm) + " ppm");
    // One slice cuts both arrays, which keeps ppm and intensity paired. Each view holds a
    // reference to its whole array, so a narrow range keeps the full spectrum in memory.
    const py::slice within(first, last, 1);
    return py::make_tuple(ppm[within], intensity[within]);
}

// The lines of a mixture carry no spin flips: their states are numbered per molecule.
py::array lines(const LoadedSystem& read) {
    const ExchangeSystem& system = read.system;
    if (has_exchange(system))
        throw py::value_error(
            "a system under exchange has no lines of its own; simulate() gives its spectrum");
    // Taken for a mixture too, though not used then, so a mixture's system must also hold at least
    // one species.
    const SpinSystem& spins = system.species.front().system;
    // Declared outside the block below so that they outlive it: the rows are Python objects and
    // can be built only once the GIL is back.
    LineList list;
    SimulationRun run;
    {
        py::gil_scoped_release unlocked;
        run = read.mixture ? run_simulation(*read.mixture) : run_simulation(spins);
        LineListOptions options;
        options.mergeWithin = merge_distance(run.acquisition);
        list = line_list(run.lines, run.acquisition.frequency, run.groups, options,
                         read.mixture ? std::vector<FlippedLine>() : line_flips(spins));
    }
    py::list rows;
    // NumPy's U fields have a fixed width in characters, so the longest text is found first.
    // Starting at 1 leaves a usable field when the texts are all empty or there are no lines.
    std::size_t labelWidth = 1, flipWidth = 1;
    for (const ListedLine& line : list.lines) {
        // A negative index stands for no group and must not reach the vector; the field is then
        // empty.
        py::str group(line.group < 0 ? std::string() : run.groups[std::size_t(line.group)].label);
        py::str flip(line.flip);
        // py::len counts the characters of the Python string, the unit of a U field, where the
        // size of a std::string counts bytes: "αβ→ββ" is 5 characters in 11 bytes of UTF-8 and
        // needs U5.
        labelWidth = std::max(labelWidth, py::len(group));
        flipWidth = std::max(flipWidth, py::len(flip));
        // Hz divided by MHz gives ppm: 600 Hz at 500 MHz is 1.2 ppm. NumPy takes a structured row
        // from a tuple and fills it by position, so this order must match that of `fields`.
        rows.append(py::make_tuple(line.frequency, line.frequency / run.acquisition.frequency, line.intensity,
                                   100.0 * line.relative, line.merged, group, flip));
    }
    py::list fields;
    fields.append(py::make_tuple("hz", "f8"));
    fields.append(py::make_tuple("ppm", "f8"));
    fields.append(py::make_tuple("intensity", "f8"));
    fields.append(py::make_tuple("percent", "f8"));
    fields.append(py::make_tuple("merged", "i4"));
    fields.append(py::make_tuple("group", "U" + std::to_string(labelWidth)));
    fields.append(py::make_tuple("flip", "U" + std::to_string(flipWidth)));
    py::module_ numpy = py::module_::import("numpy");
    // The explicit dtype gives an empty list the same named fields, so a script can read the "hz"
    // column without first testing for lines.
    return numpy.attr("array")(rows, py::arg("dtype") = numpy.attr("dtype")(fields));
}

ReadOptions read_options(const std::optional<std::string>& units, const std::optional<double>& observe,
                         const std::optional<int>& block) {
    ReadOptions options;
    if (units) {
        // Lower-cased in a copy, so that "PPM" is accepted and the message still quotes the word
        // as typed. The lambda takes unsigned char because std::tolower is undefined for negative
        // values other than EOF, which a plain char can hold.
        std::string word = *units;
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (word == "ppm")
            options.csvUnits = XUnits::Ppm;
        else if (word == "hz")
            options.csvUnits = XUnits::Hz;
        else
            throw py::value_error("units: " + quoted_text(*units) + " is not ppm or hz");
    }
    if (observe) {
        // Written as a negation so that NaN, for which the comparison is false, is refused along
        // with zero and negative values; infinity passes that test and needs its own.
        if (!(*observe > 0) || *observe == HUGE_VAL)
            throw py::value_error("observe: " + message_number(*observe) + " MHz is not a positive frequency");
        options.observeMHz = *observe;
    }
    if (block) {
        // Tested before the cast, since -1 would become a huge std::size_t.
        if (*block < 1) throw py::value_error("block: " + std::to_string(*block) + " is not a block number from 1");
        options.block = std::size_t(*block);
    }
    return options;
}

py::tuple read_spectrum(const py::object& path, const std::optional<std::string>& units,
                        const std::optional<double>& observe, const std::optional<int>& block) {
    const std::string bytes = path_argument(path);
    const ReadOptions options = read_options(units, observe, block);
    // The hz, ppm and intensity arrays point into this one object and are each given the shared
    // pointer, so they can outlast this function and one another. Its vectors must not be resized
    // once the arrays exist.
    std::shared_ptr<MeasuredSpectrum> read;
    {
        py::gil_scoped_release unlocked;
        read = std::make_shared<MeasuredSpectrum>(open_measured_spectrum(bytes, options, 0.0));
    }
    py::dict info;
    info["hz"] = array_over(read, read->hz.data(), read->hz.size());
    info["observe_mhz"] = read->observeMHz;
    info["nucleus"] = read->nucleus;
    info["title"] = read->title;
    info["notes"] = read->unused;
    info["spectra"] = read->spectra;
    info["spectrum"] = read->spectrum;
    return py::make_tuple(array_over(read, read->ppm.data(), read->ppm.size()),
                          array_over(read, read->y.data(), read->y.size()), info);
}

// A mixture's as its spectrum labels them: "LABEL:A".
py::list group_labels(const LoadedSystem& read) {
    py::list labels;
    if (read.mixture) {
        for (const Molecule& molecule : read.mixture->molecules)
            for (const SpinGroup& group : molecule.groups) labels.append(molecule.label + ":" + group.label);
        return labels;
    }
    // Under exchange too, the labels are those of the first species alone.
    for (const SpinGroup& group : read.system.species.front().system.groups) labels.append(group.label);
    return labels;
}

std::string json_of(const LoadedSystem& read) {
    return read.mixture ? mixture_json(*read.mixture) : exchange_system_json(read.system);
}

std::string represented(const LoadedSystem& read) {
    const std::string mhz = message_number(read.system.settings().frequency) + " MHz";
    if (read.mixture)
        return "<tessaly.System of " + std::to_string(read.mixture->molecules.size()) + " molecules at " +
               mhz + ">";
    const ExchangeSystem& s = read.system;
    return "<tessaly.System of " + std::to_string(s.species.front().system.groups.size()) +
           " spins or groups at " + mhz + (has_exchange(s) ? ", under exchange>" : ">");
}

void define_system(py::module_& m) {
    // No constructor is bound, so a script gets a System only from functions of the module. The
    // properties are read-only, and to_dict() parses the JSON text afresh at each call, so editing
    // the returned dict changes no System.
    py::class_<LoadedSystem>(m, "System",
                             R"(A spin system: spins or groups with shifts (ppm) and couplings (Hz),
the spectrum's settings, and exchange or species where the file has them;
or a mixture of such molecules, each with a label and an amount.
Made by tessaly.load() or tessaly.system(); a fit's result holds the fitted one.)")
        .def_property_readonly("json", &json_of, "The system as the text of a spin-system file (JSON).")
        .def(
            "to_dict",
            [](const LoadedSystem& s) { return py::module_::import("json").attr("loads")(json_of(s)); },
            "The system as a dict of the file's form, for tessaly.system() to read back.")
        .def_property_readonly(
            "frequency", [](const LoadedSystem& s) { return s.system.settings().frequency; },
            "The spectrometer's 1H frequency, MHz.")
        .def_property_readonly(
            "labels", &group_labels,
            "The labels of the spins and groups, in file order; a mixture's as \"LABEL:A\".")
        .def_property_readonly(
            "exchange", [](const LoadedSystem& s) { return has_exchange(s.system); },
            "Whether the system has exchange or species.")
        .def_property_readonly(
            "molecules",
            [](const LoadedSystem& s) {
                std::vector<std::string> labels;
                if (s.mixture)
                    for (const Molecule& molecule : s.mixture->molecules) labels.push_back(molecule.label);
                return labels;
            },
            "The labels of a mixture's molecules, in file order; empty for one system.")
        .def("__repr__", &represented);
}

}  // namespace

}  // namespace tessaly::python

// The macro defines PyInit_tessaly, the function Python looks up when it imports the module, so
// this name must equal that of the built extension file.
PYBIND11_MODULE(tessaly, m) {
    using namespace tessaly::python;
    m.doc() = R"(Tessaly: exact high-resolution NMR spectra of coupled spins, their
line lists, measured spectra and fits, with the numbers of tessaly-sim.

Units throughout: shifts in ppm, couplings, line widths and frequencies of
lines in Hz, the spectrometer's frequency in MHz, exchange rates in s^-1.
A spin system is the JSON of the spin-system files (see the README), with
groups, other nuclei, exchange and species, or a mixture of molecules (a
top-level "molecules" list), simulated as tessaly-sim simulates it.

  system = tessaly.load("examples/ab-quartet.json")
  ppm, intensity = tessaly.simulate(system)
  table = tessaly.lines(system)             # structured array, as --line-list
  x, y, info = tessaly.read_spectrum("examples/ab-measured.jdx")
  result = tessaly.fit(system, (x, y, info), regions=[(0.9, 1.2)])
  print(result.report); result.system.json

Input that cannot be used raises ValueError with tessaly-sim's message.
The work runs with the GIL released; Ctrl-C stops a fit, keeping its best
point on the KeyboardInterrupt as .result.)";
    // pybind11 asks the translator registered last first, so this one sees an exception before the
    // built-in mapping does.
    py::register_exception_translator(&translate_errors);
    // System is registered before the functions that take or return it; otherwise pybind11 would
    // write the raw C++ type name into their signatures in the help text.
    define_system(m);
    m.def("load", &load, py::arg("path"),
          R"(The spin system of the file at `path` (str or path-like); a file with a
"molecules" list is read as a mixture, as tessaly-sim reads it.

Raises ValueError with tessaly-sim's message, which names the file, for a
file that cannot be read, breaks a rule of the format or is beyond what can
be simulated.)");
    m.def("system", &system_of, py::arg("description"),
          R"(The spin system described by `description`: a dict of the file's form,
e.g. {"frequency": 500, "spins": [{"label": "A", "shift": 1.0},
{"label": "B", "shift": 1.1}], "couplings": [{"between": ["A", "B"], "J": 10}]}
(shifts in ppm, J in Hz, frequency in MHz), or the JSON text itself.
A description with "molecules" is a mixture. Raises ValueError as load()
does, without a file name.)");
    // The None defaults arrive as empty std::optional values, through pybind11/stl.h, which is how
    // simulate() tells an argument left out from one given.
    m.def("simulate", &simulate, py::arg("system"), py::arg("points") = py::none(), py::arg("ppm_range") = py::none(),
          R"(The spectrum of `system`: (ppm, intensity), two float64 arrays.

The spectrum has the system's settings: points spread over widthPpm from
0 ppm up, point k at k * widthPpm / points ppm. `points` (a multiple of
1024, from 1024 to 524288) replaces the file's number of points.
`ppm_range` (from, to), in ppm and either order, returns only the points
within it, as views of the whole spectrum. The intensity is that of
tessaly-sim --csv, bit for bit. Raises ValueError for points or a range that
cannot be used.)");
    m.def("lines", &lines, py::arg("system"),
          R"(The line list of `system` as tessaly-sim --line-list prints it: a NumPy
structured array, one row per line by decreasing frequency, with fields
  hz         the line's frequency, Hz (from 0 ppm)
  ppm        the same in ppm
  intensity  its stamped height (merged lines summed)
  percent    its intensity in % of the strongest line listed
  merged     the transitions merged into it (closer than a tenth of a point)
  group      the label of the observed group nearest to it
  flip       for single spins 1/2, the spin flip of its largest weights, e.g. "αβ→ββ"
Lines below 0.1 % of the strongest are left out. A mixture's lines are
those of all its molecules, groups labelled "LABEL:A", without spin flips.
Raises ValueError for a system under exchange, which has no lines of its own.)");
    m.def("read_spectrum", &read_spectrum, py::arg("path"), py::arg("units") = py::none(),
          py::arg("observe") = py::none(), py::arg("block") = py::none(),
          R"(A measured spectrum: (ppm, intensity, info), read from JCAMP-DX, CSV/TSV or a
Bruker folder (its pdata/1, a pdata/N folder or the 1r file).

`units` ("ppm" or "hz") names the x column of a CSV whose header does not;
`observe` (MHz) replaces the file's observe frequency; `block` picks the
spectrum of a JCAMP-DX file of several, from 1. The points ascend in ppm.
`info` holds "hz" (the abscissa in Hz), "observe_mhz", "nucleus" (e.g. "1H",
empty when the file does not say), "title", "notes" (what the reader read
leniently or left unused), "spectra" and "spectrum" (how many the file holds
and which was read). The arrays share the memory read; nothing is copied.
Raises ValueError with the reader's message, which names the file.)");
    define_fit(m);
}
