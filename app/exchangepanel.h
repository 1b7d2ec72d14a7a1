// ExchangePanel: the rate of each exchange process of a system, set by a
// slider over the decades chemists watch a spectrum change in (10⁻² to 10⁷
// s⁻¹, logarithmic: slow exchange, coalescence and fast exchange each take
// their share of it) or typed exactly (0 to the file's limit of 10⁹ s⁻¹).
#ifndef TESSALY_APP_EXCHANGEPANEL_H
#define TESSALY_APP_EXCHANGEPANEL_H

#include <QWidget>
#include <vector>

#include "exchange/exchangesystem.h"
#include "ui_exchangepanel.h"

class QDoubleSpinBox;
class QSlider;

class ExchangePanel : public QWidget, public Ui::ExchangePanel {
    Q_OBJECT

  public:
    // The slider's ends in s⁻¹ and its steps per decade.
    static constexpr double kSlowest = 1e-2;
    static constexpr double kFastest = 1e7;
    static constexpr int kStepsPerDecade = 100;

    explicit ExchangePanel(QWidget* parent = nullptr);

    // One row per process of `system`, showing its rate.
    void setSystem(const tessaly::ExchangeSystem& system);
    QDoubleSpinBox* rateField(int process) const { return fields_.at(size_t(process)); }
    QSlider* rateSlider(int process) const { return sliders_.at(size_t(process)); }

  signals:
    void rateChanged(int process, double rate);
    // A slider is pressed: the rates it sets until let go are one edit.
    void dragStarted();
    // An edit of a rate is complete: its slider let go, its field left.
    void editFinished();

  private:
    void showRate(int process, double rate);

    std::vector<QSlider*> sliders_;
    std::vector<QDoubleSpinBox*> fields_;
};

#endif
