#include "fit/lineprofile.h"

#include <algorithm>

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

Voigt voigt(double w, double gaussian) {
    static constexpr double c[6] = {1.0, 2.69269, 2.42843, 4.47163, 0.07842, 1.0};
    double f5 = 0.0, df5 = 0.0;
    for (int k = 0; k <= 5; ++k) {
        const double g = std::pow(gaussian, 5 - k);
        f5 += c[k] * g * std::pow(w, k);
        if (k > 0) df5 += c[k] * g * k * std::pow(w, k - 1);
    }
    const double f = std::pow(f5, 0.2);
    const double df = df5 / (5.0 * f5 / f);
    const double rho = w / f, drho = (f - w * df) / (f * f);
    const double share = rho * (1.36603 + rho * (-0.47719 + rho * 0.11116));
    const double dshare = (1.36603 + rho * (-2.0 * 0.47719 + rho * 3.0 * 0.11116)) * drho;
    return {f, df, share, dshare};
}

}  // namespace

LineProfile::LineProfile(double w, double eta, double broadening, bool withGaussianShare) {
    const double lorentzArea = kPi / 2.0;                  // of a Lorentzian of FWHM 1, height 1
    const double gaussArea = 0.5 * std::sqrt(kPi / kLn2);  // of a Gaussian of FWHM 1, height 1
    const Voigt v = broadening > 0.0 ? voigt(w, broadening) : Voigt{w, 1.0, 1.0, 0.0};
    add({true, w * (1.0 - eta) * lorentzArea * v.share,
         (1.0 - eta) * lorentzArea * (v.share + w * v.dShareDw), -w * lorentzArea * v.share, v.width,
         v.dWidthDw});
    if (broadening > 0.0)
        add({false, w * (1.0 - eta) * lorentzArea * (1.0 - v.share),
             (1.0 - eta) * lorentzArea * ((1.0 - v.share) - w * v.dShareDw),
             -w * lorentzArea * (1.0 - v.share), v.width, v.dWidthDw});
    if (eta > 0.0 || withGaussianShare) {
        const double g = std::sqrt(w * w + broadening * broadening);
        add({false, w * eta * gaussArea, eta * gaussArea, w * gaussArea, g, w / g});
    }
}

void LineProfile::add(const ProfileComponent& c) {
    components_[count_] = c;
    const double norm = c.lorentzian ? 2.0 / kPi : 2.0 * std::sqrt(kLn2 / kPi);
    prepared_[count_] = {c.lorentzian, c.weight,      c.dWeightDw,   c.dWeightDeta,
                         c.dWidthDw,   1.0 / c.width, norm / c.width};
    reach_ = std::max(reach_, (c.lorentzian ? kLorentzianReach : LineProfile::kGaussianReach) * c.width);
    ++count_;
}

}  // namespace tessaly
