/*
 * Turns a spin system into a checklist of fit parameters, and the user's choices into a FitRequest
 * through applyTo. Each list item carries its parameter name under Qt::UserRole, apart from the
 * translated text, so that fixed can read the names back in any language. Regions passed to the
 * constructor take the place of the two typed bounds, both on screen and in the request.
 */
#include "app/fitdialog.h"

#include <QListWidgetItem>
#include <algorithm>

#include "session/fitsession.h"

FitDialog::FitDialog(QWidget* parent, const tessaly::SpinSystem& system, double fromPpm, double toPpm,
                     const std::vector<std::pair<double, double>>& picked)
    : QDialog(parent), picked_(picked) {
    setupUi(this);
    const auto offer = [this](const std::string& name, const QString& text) {
        auto* item = new QListWidgetItem(text, varyList);
        item->setData(Qt::UserRole, QString::fromStdString(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    };
    for (const tessaly::SpinGroup& group : system.groups)
        offer(group.label, tr("shift of %1").arg(QString::fromStdString(group.label)));
    for (const tessaly::GroupCoupling& c : system.couplings) {
        // The group at c.second is named first: with groups A and B, second = 0 and first = 1 give
        // A-B.
        const std::string& a = system.groups[size_t(c.second)].label;
        const std::string& b = system.groups[size_t(c.first)].label;
        offer(a + "-" + b, tr("J(%1, %2)").arg(QString::fromStdString(a), QString::fromStdString(b)));
    }
    // The two ends may come in either order: 7.2 and 1.5 are shown as 1.5 to 7.2.
    fromBox->setValue(std::min(fromPpm, toPpm));
    toBox->setValue(std::max(fromPpm, toPpm));
    if (!picked_.empty()) {
        QStringList ranges;
        for (const auto& [low, high] : picked_)
            ranges << QStringLiteral("%1–%2").arg(low, 0, 'f', 4).arg(high, 0, 'f', 4);
        regionLabel->setText(tr("Regions picked on the plot: %1 ppm").arg(ranges.join(QStringLiteral(", "))));
        // Hidden because applyTo does not read the typed bounds once regions were picked.
        for (QWidget* typed : {static_cast<QWidget*>(fromBox), static_cast<QWidget*>(toBox),
                               static_cast<QWidget*>(toLabel)})
            typed->hide();
    }
}

std::vector<std::string> FitDialog::fixed() const {
    std::vector<std::string> names;
    for (int i = 0; i < varyList->count(); ++i)
        if (varyList->item(i)->checkState() != Qt::Checked)
            names.push_back(varyList->item(i)->data(Qt::UserRole).toString().toStdString());
    return names;
}

std::vector<std::vector<std::string>> FitDialog::ties() const {
    std::vector<std::vector<std::string>> ties;
    for (const QString& tie : tiesEdit->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        std::vector<std::string> names = tessaly::fit_names(tie.toStdString());
        // A piece without names, such as a blank between two semicolons, must not become an empty
        // tie.
        if (!names.empty()) ties.push_back(std::move(names));
    }
    return ties;
}

void FitDialog::applyTo(tessaly::FitRequest& request) const {
    if (picked_.empty())
        request.regionsPpm = {{fromBox->value(), toBox->value()}};
    else
        request.regionsPpm = picked_;
    // The line width and Gaussian share have checkboxes of their own, outside varyList, so their
    // names join the unticked ones here: A unticked and the width off give A, width.
    std::vector<std::string> fix = fixed();
    if (!widthBox->isChecked()) fix.push_back("width");
    if (!shareBox->isChecked()) fix.push_back("gauss");
    tessaly::apply_fit_names(request, {}, fix);
    request.ties = ties();
    request.shapePerGroup = eachBox->isChecked();
}
