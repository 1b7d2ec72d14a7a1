// Painting the plot into an image of the window's size, and a parameter
// change as the user sees it: re-simulation plus repaint.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/bench_systems.h"
#include "plot/datastore.h"
#include "plot/plot2dwidget.h"

namespace {

// The window's default size.
constexpr int kWidth = 661, kHeight = 500;

// A store filled as the window fills it, shown by a plot of the window's size.
struct Scene {
    DataStore store;
    Plot2DWidget plot;
    tessaly::Acquisition acq;

    Scene(int spins, int pointsK) : acq(bench::acquisition(500.0, 12.0, pointsK)) {
        plot.resize(kWidth, kHeight);
        store.np = acq.np;
        store.frequency = acq.frequency;
        store.swHz = acq.swHz;
        store.parameters = bench::strong_system(spins);
        store.labels.clear();
        for (int i = 0; i < spins; ++i) store.labels << QString(QChar('A' + i));
        tessaly::fill_abscissa(store.xvector, acq.np, acq.swHz / acq.frequency / acq.np);
        tessaly::simulate_spectrum(store.yvector, store.parameters, acq);
        plot.setData(&store);
    }

    void paint(QImage& image) {
        image.fill(Qt::white);
        QPainter p(&image);
        plot.draw(&p);
    }
};

void BM_Paint(benchmark::State& state) {
    Scene scene(7, static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scene.paint(image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_Paint)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

// One frame's worth of work after a change: simulate again, then repaint.
void BM_ResimulateAndPaint(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        tessaly::simulate_spectrum(scene.store.yvector, scene.store.parameters, scene.acq);
        ++scene.store.revision;
        scene.paint(image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ResimulateAndPaint)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 7, 1), {64, 512}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
