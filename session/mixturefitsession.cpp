/*
 * Reads a mixture fit's reference from text, builds the request and words the report. The
 * reference is optional, and the report says by it how the amounts are scaled. The measured
 * frequency is matched through at_measured_frequency, so its exceptions pass through
 * mixture_fit_request.
 */
#include "session/mixturefitsession.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "session/measuredopen.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

std::string row(const FittedParameter& p) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, " %-31s %16.10g %16.10g %12.3g\n", p.name.c_str(), p.start,
                                p.value, p.stdError);
    // A long name can push the row past the buffer; snprintf then returns the full length needed,
    // which the cap brings back to 255.
    return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), sizeof buffer - 1));
}

}  // namespace

MixtureReference parse_mixture_reference(const std::string& text) {
    // Split at the last '=', so a label may hold one itself: "A=B=2" is the label "A=B" with the
    // amount 2.
    const std::size_t equals = text.rfind('=');
    // Only throws, but is declared to return a MixtureReference so that each check can end in
    // return refuse().
    const auto refuse = [&text]() -> MixtureReference {
        throw MixtureReferenceError(quoted_text(text) + " is not LABEL=AMOUNT with an amount above 0");
    };
    if (equals == std::string::npos || equals == 0) return refuse();
    const std::string value = text.substr(equals + 1);
    char* end = nullptr;
    const double amount = std::strtod(value.c_str(), &end);
    // strtod stops at the first character it cannot use, so "2x" leaves end before the closing
    // zero and is refused. An empty value would leave end on that zero, hence its own test, and
    // isfinite stops the "inf" and "nan" strtod accepts.
    if (value.empty() || *end != '\0' || !std::isfinite(amount) || !(amount > 0.0)) return refuse();
    return {text.substr(0, equals), amount};
}

MixtureFitRequest mixture_fit_request(const Mixture& start, const MeasuredSpectrum& measured, std::string* note) {
    MixtureFitRequest request;
    request.start = start;
    // Only the frequency is taken from molecule 0's moved system; the rest of request.start stays
    // as the mixture gave it.
    request.start.settings.frequency =
        at_measured_frequency(molecule_system(start, 0), measured, note).settings.frequency;
    request.data = measured;
    return request;
}

std::string mixture_fit_report(const MixtureFitRequest& request, const MixtureFitResult& result) {
    char head[128];
    std::snprintf(head, sizeof head, "#%-31s %16s %16s %12s\n", "parameter", "start", "fitted", "std error");
    std::string text = head;
    for (const FittedParameter& p : result.parameters) text += row(p);
    if (request.reference)
        text += "# amounts relative to " + quoted_text(request.reference->label) + " = " +
                message_number(request.reference->amount) + "\n";
    else
        text += "# amounts scaled to add up to the start's\n";
    char tail[160];
    std::snprintf(tail, sizeof tail, "# residual %.4g %% of the measured spectrum's norm over the regions; %d iterations; ",
                  result.residualPercent, result.iterations);
    // The message is joined on here, outside the fixed buffer, so its length does not matter.
    return text + tail + (result.converged ? std::string("converged") : "NOT converged: " + result.message) + "\n";
}

}  // namespace tessaly
