// Drawing a measured spectrum under the simulation: a 1 M-point trace over
// the window's 64 K-point strong7, repainted as a drag repaints it (the view
// moves a pixel each frame, so nothing per view is reused), with and without
// its residual; the refits of the intensities; an edit (the curve changes, so
// the curve at the trace's points and the residual's hulls are rebuilt); and
// a 16 M-point Bruker data set opened, laid under the curve and drawn.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

#include "bench/bench_systems.h"
#include "bruker_test_writer.h"
#include "plot/datastore.h"
#include "plot/plot2dwidget.h"
#include "plot/plotcurve.h"
#include "session/measuredopen.h"

namespace {

constexpr int kWidth = 661, kHeight = 500;

// The store's curve at `points` abscissae over its range, 0.8 times, with
// noise and an impurity the simulation lacks: a measurement of it.
void measure(const DataStore& store, std::size_t points, std::vector<double>& ppm, std::vector<double>& y) {
    const double from = store.xvector[0], to = store.xvector[store.xvector.size() - 1];
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1e-3);
    ppm.resize(points);
    y.resize(points);
    for (std::size_t k = 0; k < points; ++k) {
        ppm[k] = from + (to - from) * double(k) / double(points - 1);
        const double c = *interpolateAt(store.xvector.vector(), store.yvector.vector(), store.xvector.size(), ppm[k]);
        const double d = (ppm[k] - 6.0) / 0.002;
        y[k] = 0.8 * c + 0.3 / (1.0 + d * d) + noise(random);
    }
}

struct TraceScene {
    DataStore store;
    Plot2DWidget plot;
    tessaly::Acquisition acq = bench::acquisition(500.0, 12.0, 64);
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    TraceScene() {
        plot.resize(kWidth, kHeight);
        store.np = acq.np;
        store.frequency = acq.frequency;
        store.swHz = acq.swHz;
        store.parameters = bench::strong_system(7);
        tessaly::fill_abscissa(store.xvector, acq.np, acq.swHz / acq.frequency / acq.np);
        tessaly::simulate_spectrum(store.yvector, store.parameters, acq);
        plot.setData(&store);
    }
    void show(std::vector<double> ppm, std::vector<double> y, bool residual) {
        PlotTrace trace;
        trace.ppm = std::move(ppm);
        trace.y = std::move(y);
        trace.matchCurveInView = true;
        trace.withResidual = residual;
        plot.setTraces({std::move(trace)});
        plot.resetView();
    }
    void paint() {
        image.fill(Qt::white);
        QPainter p(&image);
        plot.draw(&p);
    }
    // One frame of a drag: the view a pixel to one side, then back.
    void dragFrame(int frame) {
        const double step = (frame % 2 ? 1 : -1) * plot.xPerPixel();
        plot.setRange(plot.viewXMin() + step, plot.viewXMax() + step, plot.viewYMin(), plot.viewYMax());
        paint();
    }
};

TraceScene& sceneWithTrace(bool residual) {
    static TraceScene scene;
    std::vector<double> ppm, y;
    measure(scene.store, 1u << 20, ppm, y);
    scene.show(std::move(ppm), std::move(y), residual);
    scene.paint();  // summaries built once
    return scene;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_PaintTrace(benchmark::State& state) {
    TraceScene& scene = sceneWithTrace(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state) {
        scene.dragFrame(frame++);
        benchmark::DoNotOptimize(scene.image.bits());
    }
}
BENCHMARK(BM_PaintTrace)->ArgName("residual")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FitIntensitiesWithTrace(benchmark::State& state) {
    TraceScene& scene = sceneWithTrace(true);
    scene.plot.setRange(1.5, 0.5, scene.plot.viewYMin(), scene.plot.viewYMax());
    for (auto _ : state) scene.plot.fitIntensities();
    benchmark::DoNotOptimize(scene.plot.viewYMax());
}
BENCHMARK(BM_FitIntensitiesWithTrace)->Unit(benchmark::kMillisecond);

void BM_ResetViewWithTrace(benchmark::State& state) {
    TraceScene& scene = sceneWithTrace(true);
    for (auto _ : state) scene.plot.resetView();
    benchmark::DoNotOptimize(scene.plot.viewYMax());
}
BENCHMARK(BM_ResetViewWithTrace)->Unit(benchmark::kMillisecond);

// An edit with the residual shown: re-simulation, then the first paint of
// the new curve (the curve at 1 M trace points and the hulls rebuilt).
void BM_EditWithTraceAndResidual(benchmark::State& state) {
    TraceScene& scene = sceneWithTrace(true);
    for (auto _ : state) {
        tessaly::simulate_spectrum(scene.store.yvector, scene.store.parameters, scene.acq);
        ++scene.store.revision;
        scene.paint();
        benchmark::DoNotOptimize(scene.image.bits());
    }
}
BENCHMARK(BM_EditWithTraceAndResidual)->Unit(benchmark::kMillisecond);

// 16 M points (the readers' limit) as a Bruker set of 32-bit integers:
// opened, laid under the curve with its residual and drawn, once; then
// repainted. Peak resident memory of the whole process is reported.
void BM_Trace16M(benchmark::State& state) {
    constexpr std::size_t kPoints = std::size_t{1} << 24;
    static TraceScene scene;
    std::vector<double> ppm, y;
    measure(scene.store, kPoints, ppm, y);
    double largest = 0.0;
    for (double v : y) largest = std::max(largest, std::fabs(v));
    std::vector<double> stored(kPoints);  // 1r runs from the highest shift down
    for (std::size_t k = 0; k < kPoints; ++k) stored[kPoints - 1 - k] = std::round(y[k] / largest * 1e8);
    const double highest = ppm.back(), widthHz = (ppm.back() - ppm.front()) * 500.0 * kPoints / (kPoints - 1);
    ppm = {};
    y = {};
    tessaly::test::BrukerSet set = tessaly::test::make_set(std::move(stored), false, false, 0);
    tessaly::test::set_parameter(set.procs, "SF", "500");
    tessaly::test::set_parameter(set.procs, "SW_p", std::to_string(widthHz));
    tessaly::test::set_parameter(set.procs, "OFFSET", std::to_string(highest));
    tessaly::test::set_parameter(set.acqus, "BF1", "500");
    tessaly::test::set_parameter(set.acqus, "SFO1", "500.0012");
    const tessaly::test::TempExperiment folder("bench16m");
    folder.write(set);
    set = {};
    const bool opening = state.range(0) != 0;
    if (!opening) {
        const tessaly::MeasuredSpectrum measured =
            tessaly::open_measured_spectrum(folder.processing().string(), {}, 500.0);
        scene.show(measured.ppm, measured.y, true);
        scene.paint();
    }
    int frame = 0;
    for (auto _ : state) {
        if (opening) {
            tessaly::MeasuredSpectrum measured =
                tessaly::open_measured_spectrum(folder.processing().string(), {}, 500.0);
            scene.show(std::move(measured.ppm), std::move(measured.y), true);
            scene.paint();
        } else {
            scene.dragFrame(frame++);
        }
        benchmark::DoNotOptimize(scene.image.bits());
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Trace16M)->ArgName("open")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
