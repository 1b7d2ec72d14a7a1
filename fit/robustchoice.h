// Whether a least-squares fit left signal the model cannot explain, so that
// the fit should be repeated with a robust loss. Internal to the fitting
// library.
//
// The rule. σ is the residual's own robust spread, 1.4826 × its median
// absolute deviation (the noise, whatever its correlation, as long as most
// points are noise). A point is unexplained when its residual exceeds 6σ and
// the model's lines there (baseline excluded) are below half that residual:
// the data hold at least twice, or at most none, of what the model puts
// there. The regions hold unexplained signal when such points carry at least
// half of the residual's sum of squares and are at most 5 % of the points:
// an impurity, a spike or a truncated neighbour, few points far beyond the
// noise. A wrong parameter spreads its misfit over the lines it moves, where
// the model has lines, and a robust loss would not help it.
#ifndef TESSALY_FIT_ROBUSTCHOICE_H
#define TESSALY_FIT_ROBUSTCHOICE_H

#include <string>
#include <vector>

namespace tessaly {

// The residual's robust standard deviation, 1.4826 · median |r − median r|.
double robust_spread(const std::vector<double>& residual);

// Empty when the residual y − model is explained noise, else a sentence
// saying where the unexplained signal lies ("12 points near 2.0584 ppm, up
// to 48 times the noise, where the system has no line"). y, model and lines
// (the model without its baseline) per point at hz; observeMHz for ppm.
std::string unexplained_signal(const std::vector<double>& hz, const std::vector<double>& y,
                               const std::vector<double>& model, const std::vector<double>& lines,
                               double observeMHz);

}  // namespace tessaly

#endif
