/*
 * Turns Python arguments into a fit request, runs the fit on a worker thread and hands the outcome
 * back as a Python object. fit() converts its arguments with the GIL held, then FitThread starts
 * run() on the worker while the calling thread loops in watch(). The two threads meet through one
 * mutex and condition variable: the worker posts a report and waits, and the caller answers it or
 * cancels. Python objects are touched on the calling thread alone, and the outcome is read after
 * the worker has been joined.
 */
#include "python/fitcall.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exchange/exchangefit.h"
#include "python/arrays.h"
#include "python/loadedsystem.h"
#include "python/pathargument.h"
#include "session/fitchoices.h"
#include "session/fitsession.h"
#include "session/measuredopen.h"

namespace py = pybind11;

namespace tessaly::python {

namespace {

// How often the calling thread looks for Ctrl-C while a fit runs: well
// within the 0.2 s a cancel may take, the fit's own reading of the flag
// (within one line list) added.
constexpr std::chrono::milliseconds kSignalPoll{50};

// Gives both kinds of fit one shape: a system without exchange is wrapped as a single species, so
// the Python accessors need not tell them apart.
struct FitOutcome {
    FitRequest request;
    FitResult fit;
    ExchangeSystem fitted;  // with the standard errors and the record of the fit
    std::string note;       // the frequency taken as the measured one, else empty
};

// Accepts os.PathLike objects such as pathlib.Path through __fspath__; anything else is taken to
// be the spectrum tuple.
bool is_path(const py::handle& object) {
    return py::isinstance<py::str>(object) || py::isinstance<py::bytes>(object) ||
           py::hasattr(object, "__fspath__");
}

// A path read as tessaly-sim fit reads --measured, or the (ppm, intensity,
// info) of read_spectrum.
MeasuredSpectrum measured_argument(const py::object& spectrum, double simulationMHz) {
    if (is_path(spectrum)) {
        const std::string path = path_argument(spectrum);
        // The path is a C++ string by now, so the file can be read while other Python threads run.
        py::gil_scoped_release unlocked;
        return open_measured_spectrum(path, ReadOptions{}, simulationMHz);
    }
    // The cast converts as Python's tuple() does, so a list of three items is accepted too.
    const auto read = spectrum.cast<py::tuple>();
    if (read.size() != 3 || !py::isinstance<py::dict>(read[2]) || !read[2].cast<py::dict>().contains("hz"))
        throw py::value_error("spectrum: give a path or the (ppm, intensity, info) of read_spectrum()");
    const auto info = read[2].cast<py::dict>();
    MeasuredSpectrum measured;
    // These casts copy the arrays into vectors, so the fit never reads memory that Python code
    // could change meanwhile.
    measured.ppm = read[0].cast<std::vector<double>>();
    measured.y = read[1].cast<std::vector<double>>();
    measured.hz = info["hz"].cast<std::vector<double>>();
    measured.observeMHz = info["observe_mhz"].cast<double>();
    measured.nucleus = info["nucleus"].cast<std::string>();
    measured.title = info["title"].cast<std::string>();
    return measured;
}

// None, a comma-separated list ("A, A-B") or a sequence of such lists.
std::vector<std::string> names_argument(const py::object& names) {
    std::vector<std::string> all;
    if (names.is_none()) return all;
    // A string is tested for before the loop, because iterating over a Python string would yield
    // single characters.
    if (py::isinstance<py::str>(names)) return fit_names(names.cast<std::string>());
    // Each item may itself hold several names, and the result is flat: ["A, A-B", "X"] becomes A,
    // A-B, X.
    for (const py::handle& item : names)
        for (std::string& name : fit_names(item.cast<std::string>())) all.push_back(std::move(name));
    return all;
}

// None, one tie ("A-X,B-X"), or a sequence of ties, each a list or a
// comma-separated string.
std::vector<std::vector<std::string>> ties_argument(const py::object& ties) {
    std::vector<std::vector<std::string>> all;
    if (ties.is_none()) return all;
    // One string is one tie, not a list of ties: "A-X,B-X" gives a single group of two names,
    // while ["A-X,B-X", "A,B"] gives two groups.
    if (py::isinstance<py::str>(ties)) return {fit_names(ties.cast<std::string>())};
    for (const py::handle& tie : ties) all.push_back(names_argument(py::reinterpret_borrow<py::object>(tie)));
    return all;
}

// Runs on the worker without the GIL, so nothing here may touch a Python object. The record is
// built from both the fit and the request, which is why each is moved into the outcome only after
// its last use.
FitOutcome run(const ExchangeSystem& system, FitRequest request, const FitProgress& progress) {
    FitOutcome outcome;
    if (has_exchange(system)) {
        ExchangeFitResult fit = fit_exchange_system(system, request, &progress);
        outcome.fitted = fitted_exchange_with_record(fit, request);
        outcome.fit = std::move(fit.fit);
    } else {
        outcome.fit = run_fit(request, &progress);
        outcome.fitted = single_species(fitted_system_with_record(outcome.fit, request));
    }
    outcome.request = std::move(request);
    return outcome;
}

// The fit on a thread of its own, while the calling thread, the GIL
// released, wakes for Ctrl-C and for each iteration to report. A Python
// exception there (KeyboardInterrupt from the signal handler, or one the
// progress callable raises) cancels the fit and is raised once the fit has
// stopped, with the best point found as its `result`.
class FitThread {
  public:
    // The worker keeps a reference to system, which the caller must hold alive until result()
    // returns or the destructor has joined. The request is moved into the thread instead.
    FitThread(const ExchangeSystem& system, FitRequest request, py::object onIteration)
        : onIteration_(std::move(onIteration)) {
        FitProgress progress;
        progress.cancel = &cancel_;
        // Without a callable the hook stays unset, so the fit does not pause between iterations.
        if (!onIteration_.is_none()) progress.onIteration = [this](int stage, int iteration, double cost) {
            wait_for_report(stage, iteration, cost);
        };
        worker_ = std::thread([this, &system, request = std::move(request), progress]() mutable {
            try {
                outcome_ = run(system, std::move(request), progress);
            } catch (...) {
                // An exception leaving a thread function would end the process, so it is kept here
                // for result() to rethrow on the calling thread.
                error_ = std::current_exception();
            }
            // done_ is set last, once outcome_ or error_ is in place, and under the mutex so that
            // watch() cannot miss the change.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            changed_.notify_all();
        });
    }
    // The worker and its callbacks hold the address of this object, so it can be neither copied
    // nor moved.
    FitThread(const FitThread&) = delete;
    FitThread& operator=(const FitThread&) = delete;
    // Covers exceptions that result() does not catch, such as a failed conversion; destroying a
    // thread that is still joinable would terminate the process.
    ~FitThread() { stop(); }

    // Can be called once, since it moves the outcome out.
    FitOutcome result() {
        try {
            watch();
        } catch (py::error_already_set& e) {
            // The join has to come first: until then the worker may still be writing outcome_.
            stop();
            // When the fit itself threw there is no outcome, and the Python exception goes on
            // without a result attribute.
            if (outcome_) e.value().attr("result") = py::cast(std::move(*outcome_));
            throw;
        }
        stop();
        if (error_) std::rethrow_exception(error_);
        return std::move(*outcome_);
    }

  private:
    struct Report {
        int stage = 0, iteration = 0;
        double cost = 0.0;
    };

    // On the fitting thread: the iteration is reported before the fit goes on.
    void wait_for_report(int stage, int iteration, double cost) {
        std::unique_lock<std::mutex> lock(mutex_);
        report_ = Report{stage, iteration, cost};
        changed_.notify_all();
        // Waiting for cancel_ as well as for the answer lets stop() free the worker when the
        // callable raised and the report was never cleared.
        changed_.wait(lock, [this] { return !report_ || cancel_.load(); });
    }

    void watch() {
        for (;;) {
            std::optional<Report> report;
            {
                // The GIL is released before the mutex is taken, and the reverse happens at the
                // end of the block. The worker is therefore not held up on the mutex while this
                // thread waits to get the GIL back.
                py::gil_scoped_release unlocked;
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait_for(lock, kSignalPoll, [this] { return done_ || report_; });
                if (done_) return;
                // This is a copy; report_ stays set, which keeps the worker waiting until the
                // callable has returned.
                report = report_;
            }
            // Python runs signal handlers on its main thread only, so a fit called from another
            // Python thread does not see Ctrl-C here. A nonzero return means that an exception is
            // already set, and error_already_set picks it up.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (!report) continue;
            // Called with the GIL held and the mutex free, so a slow callable blocks no lock,
            // though the fit does wait for it.
            onIteration_(report->stage, report->iteration, report->cost);
            std::lock_guard<std::mutex> lock(mutex_);
            report_.reset();
            changed_.notify_all();
        }
    }

    // Safe to repeat: after the first join the thread is no longer joinable. After a normal end
    // done_ is set, so nothing is cancelled and only the join remains.
    void stop() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Changed under the mutex because the worker may be between testing its condition and
            // going to sleep; a change in that gap would lose the wakeup and leave the join
            // waiting forever.
            if (!done_) cancel_ = true;
            changed_.notify_all();
        }
        // The mutex is already released here, since the worker needs it to set done_. The GIL goes
        // too, because the fit may run on for a while before it reads the flag.
        py::gil_scoped_release unlocked;
        worker_.join();
    }

    py::object onIteration_;
    // Atomic because the fit reads it through a pointer without taking the mutex.
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    // Set while an iteration awaits its answer; guarded by mutex_, as is done_.
    std::optional<Report> report_;
    bool done_ = false;
    std::optional<FitOutcome> outcome_;
    std::exception_ptr error_;
    std::thread worker_;
};

FitOutcome fit(const LoadedSystem& given, const py::object& spectrum, const py::object& regions,
               const py::object& vary, const py::object& fix, const py::object& tie, const std::string& loss,
               const std::string& widths, const py::object& progress) {
    // Checked first, because for a mixture given.system holds just the first molecule and would be
    // fitted as if it were the whole.
    if (given.mixture)
        throw py::value_error("a mixture of molecules is fitted with tessaly-sim fit for now, not from Python");
    const ExchangeSystem& system = given.system;
    // The first species supplies the starting system and the frequency that a spectrum file is
    // opened with.
    const SpinSystem& start = system.species.front().system;
    std::string note;
    FitRequest request = fit_request(start, measured_argument(spectrum, start.settings.frequency), &note);
    if (!regions.is_none()) request.regionsPpm = regions.cast<std::vector<std::pair<double, double>>>();
    FitChoices choices;
    choices.vary = names_argument(vary);
    choices.fix = names_argument(fix);
    choices.ties = ties_argument(tie);
    choices.loss = loss;
    choices.widths = widths;
    apply_fit_choices(request, choices);
    // The temporary lives to the end of this statement, so the outcome is moved out before the
    // destructor runs.
    FitOutcome outcome = FitThread(system, std::move(request), progress).result();
    outcome.note = std::move(note);
    return outcome;
}

// The member pointer picks which number to collect, so values, errors and starts share this loop.
// The dict keeps the order of the parameters, and a repeated name would keep its last value.
py::dict by_name(const FitResult& result, double FittedParameter::*field) {
    py::dict values;
    for (const FittedParameter& p : result.parameters) values[py::str(p.name)] = p.*field;
    return values;
}

}  // namespace

// The accessors build their answer anew at each read. The model arrays are copied before
// array_taking() takes them over, so writing to one from Python leaves the stored fit as it was.
void define_fit(py::module_& m) {
    py::class_<FitOutcome>(m, "FitResult", "What tessaly.fit() found, as tessaly-sim fit reports and writes it.")
        .def_property_readonly("system", [](const FitOutcome& o) { return loaded(o.fitted); },
                               "The fitted tessaly.System, with the standard errors and the record of the fit "
                               "(as tessaly-sim fit writes to --out).")
        .def_property_readonly("values", [](const FitOutcome& o) { return by_name(o.fit, &FittedParameter::value); },
                               "Each fitted quantity by name (\"A\": shift, ppm; \"A-B\": coupling, Hz; "
                               "\"line width\", \"width:LABEL\": Hz; \"gaussian share\"; \"rate:LABEL\": s^-1; "
                               "\"scale\", \"baseline offset\", \"baseline slope\" per Hz).")
        .def_property_readonly("errors",
                               [](const FitOutcome& o) { return by_name(o.fit, &FittedParameter::stdError); },
                               "The standard error of each, in its units: inf where the spectrum does not "
                               "determine it, NaN after a cancel.")
        .def_property_readonly("starts", [](const FitOutcome& o) { return by_name(o.fit, &FittedParameter::start); },
                               "The start of each.")
        .def_property_readonly("residual", [](const FitOutcome& o) { return o.fit.residualPercent; },
                               "100·‖measured − model‖ / ‖measured‖ over the regions, %.")
        .def_property_readonly("converged", [](const FitOutcome& o) { return o.fit.converged; },
                               "Whether the solver converged and the result means something.")
        .def_property_readonly("verdict", [](const FitOutcome& o) { return fit_verdict(o.fit); },
                               "One sentence: converged or why not, and the residual.")
        .def_property_readonly("message", [](const FitOutcome& o) { return o.fit.message; },
                               "\"cancelled\", the reasons joined, or the solver's last report.")
        .def_property_readonly("reasons", [](const FitOutcome& o) { return o.fit.reasons; },
                               "Why the result is not to be trusted, one sentence each.")
        .def_property_readonly("report", [](const FitOutcome& o) { return fit_report_table(o.fit); },
                               "The table tessaly-sim fit prints: start, fitted value and standard error.")
        .def_property_readonly("iterations", [](const FitOutcome& o) { return o.fit.iterations; },
                               "Iterations over all stages.")
        .def_property_readonly("seconds", [](const FitOutcome& o) { return o.fit.seconds; }, "Wall time, s.")
        .def_property_readonly("note", [](const FitOutcome& o) { return o.note; },
                               "Said when the system's frequency was taken as the measured one, else empty.")
        .def_property_readonly("model_hz", [](const FitOutcome& o) { return array_taking(std::vector<double>(o.fit.modelHz)); },
                               "The points compared (inside the regions, ascending), Hz.")
        .def_property_readonly("model", [](const FitOutcome& o) { return array_taking(std::vector<double>(o.fit.model)); },
                               "The fitted model at model_hz, in the measured spectrum's intensity units.")
        .def("__repr__", [](const FitOutcome& o) { return "<tessaly.FitResult: " + fit_verdict(o.fit) + ">"; });

    // Everything after spectrum must be passed by keyword, so new options can be added without
    // disturbing the order in existing calls.
    m.def("fit", &fit, py::arg("system"), py::arg("spectrum"), py::kw_only(), py::arg("regions") = py::none(),
          py::arg("vary") = py::none(), py::arg("fix") = py::none(), py::arg("tie") = py::none(),
          py::arg("loss") = "auto", py::arg("widths") = "one", py::arg("progress") = py::none(),
          R"(Fits `system` to a measured spectrum as tessaly-sim fit does; a FitResult.

spectrum  a path (read as tessaly-sim fit reads --measured) or the
          (ppm, intensity, info) tuple of read_spectrum()
regions   [(from, to), ...] in ppm, either order; None: the whole spectrum
vary      what varies: labels (shifts), "A-B" (couplings), "width:LABEL",
          "gauss:LABEL" (a group's own line width and Gaussian share),
          "rate:PROCESS", "population:SPECIES"; a comma-separated string or
          a list. None: every shift and every coupling the file gives.
fix       what stays, as vary; "width" is the line width
tie       names that stay equal: "A-X,B-X", or a list of such ties
loss      "auto" (least squares, Cauchy where the spectrum holds signal the
          system cannot explain), "cauchy", "huber" or "none"
widths    "one" (one width and share for all lines) or "each" (every group)
progress  progress(stage, iteration, cost), called on this thread after each
          iteration while the fit waits; an exception it raises stops the fit
          as Ctrl-C does

The fit runs with the GIL released. Ctrl-C stops it (within 0.2 s on the
exact path; in weakly coupled clusters once the line list under way is done,
as tessaly-sim fit) and raises KeyboardInterrupt, the best point found as its `result`
(a FitResult, message "cancelled"). Raises ValueError with tessaly-sim's
message for input that cannot be used, and for a mixture of molecules,
which is fitted with tessaly-sim fit for now.)");
}

}  // namespace tessaly::python
