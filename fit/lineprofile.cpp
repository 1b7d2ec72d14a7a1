/*
 * Evaluates one line's shape and its derivatives as a sum of area-normalised Lorentzian and
 * Gaussian components. Construction works out each component's area and width for a given line
 * width, Gaussian share and broadening, with their derivatives, and stores them prepared for the
 * inner loops. Evaluation then runs over a span of points component by component, the first one
 * starting the sums and the others adding to them. Broadening spreads a line without changing its
 * area, so its height falls.
 */
#include "fit/lineprofile.h"

#include <algorithm>

#include "quorvex/base/vector_units.h"

namespace tessaly {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kLorentzianReach = 50.0;  // widths; the tail there is 1e-4 of the peak

// Voigt width and Lorentzian share after Thompson, Cox & Hastings, with their
// derivatives with respect to the Lorentzian width w.
struct Voigt {
    double width, dWidthDw, share, dShareDw;
};

// The fifth power of the width is a polynomial in both widths, and the share a cubic in rho = w /
// f. Widths of 1 and 1 give f of about 1.635 and a share of about 0.683. At least one width must
// be positive, or f is 0 and the divisions fail; the constructor calls this only with a positive
// broadening.
Voigt voigt(double w, double gaussian) {
    static constexpr double c[6] = {1.0, 2.69269, 2.42843, 4.47163, 0.07842, 1.0};
    double f5 = 0.0, df5 = 0.0;
    for (int k = 0; k <= 5; ++k) {
        const double g = std::pow(gaussian, 5 - k);
        f5 += c[k] * g * std::pow(w, k);
        if (k > 0) df5 += c[k] * g * k * std::pow(w, k - 1);
    }
    const double f = std::pow(f5, 0.2);
    // The chain rule for a fifth root: f5 / f is f to the fourth power.
    const double df = df5 / (5.0 * f5 / f);
    const double rho = w / f, drho = (f - w * df) / (f * f);
    // The coefficients add up to 1, so a line without Gaussian broadening (rho = 1) is wholly
    // Lorentzian.
    const double share = rho * (1.36603 + rho * (-0.47719 + rho * 0.11116));
    const double dshare = (1.36603 + rho * (-2.0 * 0.47719 + rho * 3.0 * 0.11116)) * drho;
    return {f, df, share, dshare};
}

}  // namespace

LineProfile::LineProfile(double w, double eta, double broadening, bool withGaussianShare) {
    const double lorentzArea = kPi / 2.0;                  // of a Lorentzian of FWHM 1, height 1
    const double gaussArea = 0.5 * std::sqrt(kPi / kLn2);  // of a Gaussian of FWHM 1, height 1
    // Without broadening the width is w itself, with slope 1, and the Lorentzian share is a
    // constant 1.
    const Voigt v = broadening > 0.0 ? voigt(w, broadening) : Voigt{w, 1.0, 1.0, 0.0};
    // Weights are areas. Unbroadened, this part peaks at 1 − eta and the Gaussian one at eta, so
    // the line has height 1 at its centre whatever its width.
    add({true, w * (1.0 - eta) * lorentzArea * v.share,
         (1.0 - eta) * lorentzArea * (v.share + w * v.dShareDw), -w * lorentzArea * v.share, v.width,
         v.dWidthDw});
    if (broadening > 0.0)
        add({false, w * (1.0 - eta) * lorentzArea * (1.0 - v.share),
             (1.0 - eta) * lorentzArea * ((1.0 - v.share) - w * v.dShareDw),
             -w * lorentzArea * (1.0 - v.share), v.width, v.dWidthDw});
    // Gaussian widths add in quadrature: 3 and 4 Hz give 5 Hz, with slope 0.6 in w. When the share
    // is being fitted the part is kept even at eta = 0, where its weight is 0 but its derivative
    // by eta is not; without it the solver would see a wrong slope there.
    if (eta > 0.0 || withGaussianShare) {
        const double g = std::sqrt(w * w + broadening * broadening);
        add({false, w * eta * gaussArea, eta * gaussArea, w * gaussArea, g, w / g});
    }
}

namespace {

// One Lorentzian component over a span, as LineProfile::evaluate has it;
// `first`: the span's sums start with it.
QUORVEX_CLONES_AVX2 void add_lorentzian(const double* hz, std::size_t count, double centre,
                                        double inverseWidth, double norm, double weight, double dWeightDw,
                                        double dWeightDeta, double dWidthDw, bool first, double* s,
                                        double* dsDu, double* dsDw, double* dsDeta) {
    // A factor of 0 or 1 on the earlier sums keeps the loop free of branches.
    const double keep = first ? 0.0 : 1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = (hz[i] - centre) * inverseWidth;
        const double d = 1.0 / (1.0 + 4.0 * t * t);
        const double value = norm * d;
        // By the distance hz − centre; the derivative by the centre is its negative.
        const double dDu = -8.0 * value * t * d * inverseWidth;
        // At fixed area a wider line is lower at the centre and higher in the tails; the change is
        // 0 at half height, where t = 0.5 and d = 0.5.
        const double dDwidth = value * inverseWidth * (-1.0 + 8.0 * t * t * d);
        s[i] = keep * s[i] + weight * value;
        dsDu[i] = keep * dsDu[i] + weight * dDu;
        // w acts twice, through the component's area and through its width.
        dsDw[i] = keep * dsDw[i] + (dWeightDw * value + weight * dDwidth * dWidthDw);
        dsDeta[i] = keep * dsDeta[i] + dWeightDeta * value;
    }
}

// The same for the value alone.
QUORVEX_CLONES_AVX2 void add_lorentzian_value(const double* hz, std::size_t count, double centre,
                                              double inverseWidth, double norm, double weight, bool first,
                                              double* s) {
    const double keep = first ? 0.0 : 1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = (hz[i] - centre) * inverseWidth;
        // Must stay the same curve as in add_lorentzian, or values and derivatives would describe
        // different lines.
        s[i] = keep * s[i] + weight * (norm / (1.0 + 4.0 * t * t));
    }
}

}  // namespace

void LineProfile::evaluate_span(const double* hz, std::size_t count, double centre, double* s, double* dsDu,
                                double* dsDw, double* dsDeta) const {
    // dsDu stands for all three derivative arrays: they are given together or not at all.
    const bool derivatives = dsDu != nullptr;
    for (int c = 0; c < count_; ++c) {
        const Prepared& p = prepared_[c];
        const bool first = c == 0;
        if (p.lorentzian) {
            if (derivatives)
                add_lorentzian(hz, count, centre, p.inverseWidth, p.norm, p.weight, p.dWeightDw, p.dWeightDeta,
                               p.dWidthDw, first, s, dsDu, dsDw, dsDeta);
            else
                add_lorentzian_value(hz, count, centre, p.inverseWidth, p.norm, p.weight, first, s);
            continue;
        }
        // A share of 0 kept for dS/dη adds nothing to the value alone.
        if (!derivatives && p.weight == 0.0 && !first) continue;
        // The Gaussian loop touches only the points within reach, so a span that starts with it
        // has to be zeroed in full.
        if (first) {
            std::fill_n(s, count, 0.0);
            if (derivatives) {
                std::fill_n(dsDu, count, 0.0);
                std::fill_n(dsDw, count, 0.0);
                std::fill_n(dsDeta, count, 0.0);
            }
        }
        // Past its reach a Gaussian part is 0: only the points within it.
        const double width = 1.0 / p.inverseWidth;
        // Binary search, so hz must ascend. A span wholly out of reach gives from == to and adds
        // nothing.
        const std::size_t from = static_cast<std::size_t>(
            std::lower_bound(hz, hz + count, centre - kGaussianReach * width) - hz);
        const std::size_t to = static_cast<std::size_t>(
            std::upper_bound(hz + from, hz + count, centre + kGaussianReach * width) - hz);
        for (std::size_t i = from; i < to; ++i) {
            const double t = (hz[i] - centre) * p.inverseWidth;
            const double e = kFourLn2 * t * t;
            const double value = p.norm * std::exp(-e);
            s[i] += p.weight * value;
            if (!derivatives) continue;
            const double dDu = -2.0 * kFourLn2 * value * t * p.inverseWidth;
            // The same balance as for the Lorentzian, with its zero at e = 0.5.
            const double dDwidth = value * p.inverseWidth * (-1.0 + 2.0 * e);
            dsDu[i] += p.weight * dDu;
            dsDw[i] += p.dWeightDw * value + p.weight * dDwidth * p.dWidthDw;
            dsDeta[i] += p.dWeightDeta * value;
        }
    }
}

void LineProfile::add(const ProfileComponent& c) {
    components_[count_] = c;
    // Divided by the width, this gives the component unit area, so that its weight is the area it
    // contributes.
    const double norm = c.lorentzian ? 2.0 / kPi : 2.0 * std::sqrt(kLn2 / kPi);
    prepared_[count_] = {c.lorentzian, c.weight,      c.dWeightDw,   c.dWeightDeta,
                         c.dWidthDw,   1.0 / c.width, norm / c.width};
    // The widest reach of the components counts, even of one with weight 0. A Lorentzian 2 Hz wide
    // reaches 100 Hz.
    reach_ = std::max(reach_, (c.lorentzian ? kLorentzianReach : LineProfile::kGaussianReach) * c.width);
    ++count_;
}

}  // namespace tessaly
