/*
 * Turns worded choices into settings of a FitRequest: the names first, through apply_fit_names,
 * then widths, ties and loss. An unknown word throws FitChoiceError, and the request then keeps
 * what was applied before it.
 */
#include "session/fitchoices.h"

#include <algorithm>
#include <cctype>

#include "session/fitsession.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

// Cuts blanks at both ends after lower-casing, so " Huber " gives "huber". Text of blanks alone is
// emptied by the first erase and leaves the second nothing to do.
std::string trimmed_lower(const std::string& text) {
    std::string word;
    for (char c : text) word += char(std::tolower(static_cast<unsigned char>(c)));
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    word.erase(word.begin(), std::find_if_not(word.begin(), word.end(), blank));
    word.erase(std::find_if_not(word.rbegin(), word.rend(), blank).base(), word.end());
    return word;
}

}  // namespace

void apply_fit_choices(FitRequest& request, const FitChoices& choices) {
    apply_fit_names(request, choices.vary, choices.fix);
    const std::string widths = trimmed_lower(choices.widths);
    if (widths == "each")
        request.shapePerGroup = true;
    else if (widths != "one")
        throw FitChoiceError("widths", quoted_text(choices.widths) + " is not one or each");
    // Appended, so ties the request already has stay in force.
    request.ties.insert(request.ties.end(), choices.ties.begin(), choices.ties.end());
    const std::string loss = trimmed_lower(choices.loss);
    // "auto" leaves robustWhenNeeded as the request has it; "none" clears that flag and does not
    // touch request.loss.
    if (loss == "auto")
        request.loss = Loss::None;
    else if (loss == "cauchy")
        request.loss = Loss::Cauchy;
    else if (loss == "huber")
        request.loss = Loss::Huber;
    else if (loss == "none")
        request.robustWhenNeeded = false;
    else
        throw FitChoiceError("loss", quoted_text(choices.loss) + " is not auto, cauchy, huber or none");
}

}  // namespace tessaly
