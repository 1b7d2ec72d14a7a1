// What a user says about a fit in words, read into a FitRequest the one way
// tessaly-sim's options and the Python module's arguments both take.
#ifndef TESSALY_SESSION_FITCHOICES_H
#define TESSALY_SESSION_FITCHOICES_H

#include <stdexcept>
#include <string>
#include <vector>

#include "fit/fit.h"

namespace tessaly {

// The words, each list as fit_names reads it:
//  * vary: labels (shifts), LABEL-LABEL (couplings), rate:PROCESS and
//    population:SPECIES (exchange), and width:LABEL, gauss:LABEL (a group's
//    own line width and Gaussian share, beside what varies anyway);
//  * fix: names as in vary, "width" for the line width and "gauss" for the
//    Gaussian share (apply_fit_names: the one grammar of both programs);
//  * ties: each a list of names that stay equal;
//  * widths: "one" (one width and share for every line) or "each" (every
//    observed group its own);
//  * loss: "auto" (least squares, Cauchy where the spectrum holds signal the
//    system cannot explain), "cauchy", "huber" or "none" (least squares always).
struct FitChoices {
    std::vector<std::string> vary;
    std::vector<std::string> fix;
    std::vector<std::vector<std::string>> ties;
    std::string widths = "one";
    std::string loss = "auto";
};

// A word that names no choice. what() is the reason, e.g. "\"fast\" is not
// auto, cauchy, huber or none"; option() names the choice ("widths", "loss").
class FitChoiceError : public std::runtime_error {
  public:
    FitChoiceError(const std::string& option, const std::string& message)
        : std::runtime_error(message), option_(option) {}
    const std::string& option() const noexcept { return option_; }

  private:
    std::string option_;
};

// `request` with `choices` applied (widths and loss without regard to case
// or surrounding blanks). Throws FitChoiceError; names that name nothing in
// the system are left to the fit, which refuses them.
void apply_fit_choices(FitRequest& request, const FitChoices& choices);

}  // namespace tessaly

#endif
