/*
 * Turns the exception being handled into an exit status and a message by rethrowing it and letting
 * the catch clauses sort it by type. Errors about what the user supplied give kExitBadInput and
 * the rest give kExitFailed, so callers can use one catch (...) and still report the right kind.
 */
#include "sim/failurekind.h"

#include <exception>
#include <new>

#include "exchange/eyring.h"
#include "fit/fiterror.h"
#include "session/measuredopen.h"
#include "session/simulationfailure.h"
#include "sim/inputerror.h"
#include "sim/optionreader.h"
#include "sim/outputfiles.h"
#include "simulation/moleculelines.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

Failure input(const std::exception& e) {
    return {kExitBadInput, QString::fromStdString(e.what())};
}

Failure computation(const QString& text) {
    return {kExitFailed, text};
}

}  // namespace

Failure current_failure() {
    try {
        // With no exception being handled, a bare throw calls std::terminate, which is why this
        // works only from inside a catch block.
        throw;
    } catch (const InputError& e) {
        return {kExitBadInput, e.text()};
    } catch (const SpinSystemFileError& e) {
        return input(e);
    } catch (const SpinSystemError& e) {
        return input(e);
    } catch (const MoleculeOptionsError& e) {
        return input(e);
    } catch (const MeasuredOpenError& e) {
        return input(e);
    } catch (const FrequencyMismatchError& e) {
        return input(e);
    } catch (const FitError& e) {
        return input(e);
    } catch (const EyringError& e) {
        return input(e);
    } catch (const std::bad_alloc&) {
        return computation(QStringLiteral("not enough memory for this computation"));
    } catch (const quorvex::MatrixException& e) {
        return computation(QString::fromStdString(simulation_failure_text(e)));
    } catch (const SimulationLimitError& e) {
        return computation(QString::fromStdString(e.what()));
    } catch (const WriteError& e) {
        return computation(e.text());
    } catch (const std::exception& e) {
        // The first matching clause wins, so this one has to stay below the specific ones:
        // std::bad_alloc derives from std::exception and would otherwise be reported as an
        // internal error.
        return computation(QStringLiteral("the computation stopped on an internal error (%1); please report "
                                          "it together with the input files")
                               .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return computation(QStringLiteral("the computation stopped on an internal error; please report it "
                                          "together with the input files"));
    }
}

}  // namespace tessaly
