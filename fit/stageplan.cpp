#include "fit/stageplan.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr double kCauchyTuning = 2.385;  // noise widths: 95 % efficiency for Gaussian noise
constexpr double kHuberTuning = 1.345;
constexpr double kBroadestPpm = 0.04;
constexpr double kBroadestHz = 4.0;
constexpr double kNarrowing = 3.0;

}  // namespace

double median_spacing(const std::vector<double>& hz) {
    std::vector<double> d(hz.size() - 1);
    for (std::size_t i = 0; i + 1 < hz.size(); ++i) d[i] = hz[i + 1] - hz[i];
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    return d[d.size() / 2];
}

std::vector<double> stage_widths(const FitRequest& request, double observeMHz, double spacing) {
    std::vector<double> widths;
    if (!request.broadeningHz.empty()) {
        for (double w : request.broadeningHz)
            if (!(w >= 0.0)) throw FitError("a stage's broadening must be 0 Hz or more");
        widths = request.broadeningHz;
        if (widths.back() != 0.0) widths.push_back(0.0);
    } else {
        for (double w = std::max(kBroadestPpm * observeMHz, kBroadestHz);
             w >= 0.5 * request.start.settings.lineWidth; w /= kNarrowing)
            widths.push_back(w);
        widths.push_back(0.0);
    }
    // A kernel of a point or two changes nothing the next stage would not.
    widths.erase(
        std::remove_if(widths.begin(), widths.end(), [&](double w) { return w > 0.0 && w < 2.0 * spacing; }),
        widths.end());
    return widths;
}

// At a minimum the cost is about m·σ²/2; a parameter d standard errors off
// raises it by about d²·σ²/2. Stopping when the cost changes by less than
// 2.5e-3/m of itself leaves the parameters within about 0.05 standard errors.
double final_function_tolerance(std::size_t points) {
    return std::min(1e-6, 2.5e-3 / static_cast<double>(points));
}

// The scale of a stage's robust loss: its tuning constant times the noise, but never
// below the stage's starting misfit (root mean square). Far from the minimum
// every residual is large, and a loss scaled to the noise alone would treat
// them all as outliers and let the fit settle on whichever peaks it happens
// to match; the scale comes down to the noise as the stages narrow
// (graduated non-convexity, Black & Rangarajan, IJCV 19 (1996) 57).
// A last stage that began at more than twice the noise's scale is followed
// by one at the noise's own scale, so that an unmodelled peak (which keeps
// the misfit up) is finally bounded as the noise says.
double loss_scale(Loss loss, double noise, double misfit) {
    return std::max((loss == Loss::Huber ? kHuberTuning : kCauchyTuning) * noise, misfit);
}

std::unique_ptr<ceres::LossFunction> make_loss(Loss loss, double scale) {
    if (!(scale > 0.0)) return nullptr;  // a noiseless spectrum has no outliers to bound
    switch (loss) {
        case Loss::Cauchy:
            return std::make_unique<ceres::CauchyLoss>(scale);
        case Loss::Huber:
            return std::make_unique<ceres::HuberLoss>(scale);
        case Loss::None:
            break;
    }
    return nullptr;
}

}  // namespace tessaly
