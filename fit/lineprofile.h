// The shape of every line at one stage of a fit: a pseudo-Voigt of full
// width w at half height and Gaussian share η, (1 − η)·L + η·G with both of
// peak height 1, convolved with a Gaussian of FWHM W (W = 0 at the last stage).
//
// The Lorentzian part convolved with the Gaussian is a Voigt profile, taken as
// the pseudo-Voigt of Thompson, Cox & Hastings (J. Appl. Cryst. 20 (1987) 79):
// width f⁵ = Σ c_k W^(5−k) w^k and Lorentzian share ηv(w / f); the Gaussian
// part stays Gaussian, of width √(w² + W²). Convolution keeps the area, so the
// shape is a sum of area-normalised profiles with weights proportional to w.
// Each weight and width carries its derivative with respect to w and η, so
// the value and the derivatives come from one pass (evaluate).
#ifndef TESSALY_FIT_LINEPROFILE_H
#define TESSALY_FIT_LINEPROFILE_H

#include <cmath>
#include <cstddef>

namespace tessaly {

struct ProfileComponent {
    bool lorentzian = true;
    double weight = 0.0;  // area of this component for a line of peak height 1 at W = 0
    double dWeightDw = 0.0;
    double dWeightDeta = 0.0;
    double width = 1.0;  // FWHM
    double dWidthDw = 0.0;
};

// S(u) and its derivatives at offset u (Hz) from the line's centre.
struct ProfileValue {
    double s = 0.0;
    double dsDu = 0.0;
    double dsDw = 0.0;
    double dsDeta = 0.0;
};

class LineProfile {
  public:
    // w > 0, 0 <= η <= 1, W >= 0. The Gaussian-share component is kept when
    // η > 0 or `withGaussianShare`, so that dS/dη exists at η = 0.
    LineProfile(double w, double eta, double broadening, bool withGaussianShare);

    // Beyond this distance from its centre a line is not evaluated: 50 widths
    // for a Lorentzian part (its tail there is 1e-4 of its peak), 4 for a
    // Gaussian one.
    double reach() const { return reach_; }

    ProfileValue evaluate(double u) const {
        ProfileValue v;
        for (int c = 0; c < count_; ++c) {
            const Prepared& p = prepared_[c];
            const double t = u * p.inverseWidth;
            double value, dDu, dDwidth;
            if (p.lorentzian) {
                const double d = 1.0 / (1.0 + 4.0 * t * t);
                value = p.norm * d;
                dDu = -8.0 * value * t * d * p.inverseWidth;
                dDwidth = value * p.inverseWidth * (-1.0 + 8.0 * t * t * d);
            } else {
                // Past its own reach a Gaussian part is 0; exp would only
                // underflow, which is slow.
                if (std::abs(t) > kGaussianReach) continue;
                const double e = kFourLn2 * t * t;
                value = p.norm * std::exp(-e);
                dDu = -2.0 * kFourLn2 * value * t * p.inverseWidth;
                dDwidth = value * p.inverseWidth * (-1.0 + 2.0 * e);
            }
            v.s += p.weight * value;
            v.dsDu += p.weight * dDu;
            v.dsDw += p.dWeightDw * value + p.weight * dDwidth * p.dWidthDw;
            v.dsDeta += p.dWeightDeta * value;
        }
        return v;
    }

    // evaluate at hz[i] − centre for every i < count (hz ascending), into
    // the arrays at i: the same numbers to rounding, a component at a time
    // over the points, so that the loops run on vectors (the fit's hot path:
    // every line at every point). With dsDu null only s is computed.
    void evaluate_span(const double* hz, std::size_t count, double centre, double* s, double* dsDu,
                       double* dsDw, double* dsDeta) const;

    int components() const { return count_; }
    const ProfileComponent& component(int c) const { return components_[c]; }

  private:
    static constexpr double kFourLn2 = 2.772588722239781;
    static constexpr double kGaussianReach = 4.0;  // widths; the tail there is e^-44
    struct Prepared {
        bool lorentzian;
        double weight, dWeightDw, dWeightDeta, dWidthDw, inverseWidth, norm;
    };
    void add(const ProfileComponent& c);

    int count_ = 0;
    ProfileComponent components_[3];
    Prepared prepared_[3];
    double reach_ = 0.0;
};

}  // namespace tessaly

#endif
