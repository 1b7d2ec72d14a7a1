// FitDialog: what a fit to the measured spectrum varies (each shift and each
// coupling, the line width and Gaussian share, one for all lines or one per
// group), which names are tied, and the region it compares.
#ifndef TESSALY_APP_FITDIALOG_H
#define TESSALY_APP_FITDIALOG_H

#include <QDialog>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "simulation/spinsystem.h"
#include "ui_fitdialog.h"

class FitDialog : public QDialog, public Ui::FitDialog {
    Q_OBJECT

  public:
    // Offers every shift of `system` and every coupling it holds, all ticked,
    // and the region [fromPpm, toPpm]; regions picked on the plot (ppm, low
    // first), when given, are the ones compared instead.
    FitDialog(QWidget* parent, const tessaly::SpinSystem& system, double fromPpm, double toPpm,
              const std::vector<std::pair<double, double>>& picked = {});

    // The names left unticked, as the fit takes them ("A", "A-B").
    std::vector<std::string> fixed() const;
    // The ties typed, each "A,B" group of the list "A,B; C-D,E-F".
    std::vector<std::vector<std::string>> ties() const;
    // Puts every choice of the dialog into `request`.
    void applyTo(tessaly::FitRequest& request) const;

  private:
    std::vector<std::pair<double, double>> picked_;
};

#endif
