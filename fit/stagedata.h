// The measured points one stage of a fit compares: the points inside the
// regions, at the last stage as measured, at a broadened stage convolved with
// a Gaussian of FWHM W and thinned to about W/8 apart (the broadened
// spectrum has nothing finer).
#ifndef TESSALY_FIT_STAGEDATA_H
#define TESSALY_FIT_STAGEDATA_H

#include <utility>
#include <vector>

namespace tessaly {

struct StageData {
    double broadening = 0.0;  // W, Hz
    std::vector<double> hz;   // ascending
    std::vector<double> y;
    double noise = 0.0;  // standard deviation of the noise of y
};

// Standard deviation of the noise of y, from the median absolute difference of
// neighbours (robust against peaks, blind to a smooth baseline); 0 for fewer
// than 3 points.
double noise_level(const std::vector<double>& y);

// The stage of broadening W (Hz) over regionsHz (each low < high, inside the
// data). hz ascending, y of the same length; noise that of the measured y.
// The convolution is a discrete sum over the measured points, each weighted by
// its share of the abscissa and normalised by the kernel's own sum, so uneven
// spacing and the ends of the data keep the level of a flat baseline.
StageData make_stage(const std::vector<double>& hz, const std::vector<double>& y,
                     const std::vector<std::pair<double, double>>& regionsHz, double broadening,
                     double noise);

}  // namespace tessaly

#endif
