/*
 * Keeps a slider and a number field per process at the same rate. setSystem rebuilds the rows;
 * from then on a change in either control sets the other with its signals blocked and emits
 * rateChanged once, with the row's index. The slider moves in logarithmic steps, while the field
 * holds the rate itself and so can also show rates beyond the slider's ends.
 */
#include "app/exchangepanel.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

namespace {

// The nearest slider step: a rate of 1 is two decades above 0.01 and gives 200. Rates beyond the
// ends stop at 0 or 900.
int sliderPosition(double rate) {
    // Written as a negation so that NaN, like zero, ends here and never reaches the logarithm.
    if (!(rate > ExchangePanel::kSlowest)) return 0;
    const double decades = std::log10(std::min(rate, ExchangePanel::kFastest) / ExchangePanel::kSlowest);
    return int(std::lround(decades * ExchangePanel::kStepsPerDecade));
}

// The inverse of sliderPosition, exact only on whole steps: 200 gives 0.01 * 10^2 = 1.
double sliderRate(int position) {
    return ExchangePanel::kSlowest * std::pow(10.0, double(position) / ExchangePanel::kStepsPerDecade);
}

}  // namespace

ExchangePanel::ExchangePanel(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}

void ExchangePanel::setSystem(const tessaly::ExchangeSystem& system) {
    // The rows of the system before go; a system's processes never change in here.
    for (QSlider* s : sliders_) delete s;
    for (QDoubleSpinBox* f : fields_) delete f;
    // Labels are not kept in a vector, so they are found by type: this takes every QLabel inside
    // exchangeBox.
    for (QLabel* label : exchangeBox->findChildren<QLabel*>()) delete label;
    sliders_.clear();
    fields_.clear();
    const int decades = int(std::lround(std::log10(kFastest / kSlowest)));
    for (int k = 0; k < int(system.processes.size()); ++k) {
        const tessaly::ExchangeProcess& process = system.processes[size_t(k)];
        auto* label = new QLabel(QString::fromStdString(process.label), exchangeBox);
        auto* slider = new QSlider(Qt::Horizontal, exchangeBox);
        slider->setObjectName(QStringLiteral("rateSlider%1").arg(k));
        slider->setRange(0, decades * kStepsPerDecade);
        slider->setPageStep(kStepsPerDecade);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(kStepsPerDecade);
        slider->setToolTip(tr("%1 to %2 s⁻¹, a decade per tick").arg(kSlowest).arg(kFastest));
        auto* field = new QDoubleSpinBox(exchangeBox);
        field->setObjectName(QStringLiteral("rateField%1").arg(k));
        field->setRange(0.0, tessaly::limits::kMaxExchangeRate);
        field->setDecimals(3);
        field->setSuffix(tr(" s⁻¹"));
        // Typing 1500 would otherwise report 1, 15 and 150 as rates on the way.
        field->setKeyboardTracking(false);
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000000000.000 s⁻¹")) + 24);
        ratesLayout->addWidget(label, k, 0);
        ratesLayout->addWidget(slider, k, 1);
        ratesLayout->addWidget(field, k, 2);
        sliders_.push_back(slider);
        fields_.push_back(field);
        // Must follow the two push_back calls, since showRate looks the row up in both vectors.
        showRate(k, process.rate);
        connect(slider, &QSlider::valueChanged, this, [this, k](int position) {
            const double rate = sliderRate(position);
            // Without the block the field would answer with its own rounded value: step 1 is a
            // rate of 0.01023, which three decimals show as 0.010. The unrounded rate is emitted.
            const QSignalBlocker quiet(fields_[size_t(k)]);
            fields_[size_t(k)]->setValue(rate);
            emit rateChanged(k, rate);
        });
        connect(slider, &QSlider::sliderPressed, this, &ExchangePanel::dragStarted);
        connect(slider, &QSlider::sliderReleased, this, &ExchangePanel::editFinished);
        connect(field, &QAbstractSpinBox::editingFinished, this, &ExchangePanel::editFinished);
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, k](double rate) {
            // Keeps a typed rate exact: 1.234 moves the slider to step 209, which alone would send
            // back about 1.230.
            const QSignalBlocker quiet(sliders_[size_t(k)]);
            sliders_[size_t(k)]->setValue(sliderPosition(rate));
            emit rateChanged(k, rate);
        });
    }
}

void ExchangePanel::showRate(int process, double rate) {
    const QSignalBlocker quietSlider(sliders_[size_t(process)]), quietField(fields_[size_t(process)]);
    sliders_[size_t(process)]->setValue(sliderPosition(rate));
    fields_[size_t(process)]->setValue(rate);
}
