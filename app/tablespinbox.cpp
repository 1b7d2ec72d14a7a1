#include "app/tablespinbox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QWheelEvent>

tableSpinBox::tableSpinBox(QWidget* parent, int kind, double step, double value)
    : QDoubleSpinBox(parent), kind_(kind) {
    setRange(0.0, 100.0);
    // Decimals before the value, so that a shift keeps its third decimal.
    setDecimals(kind == 0 ? 3 : 2);
    setSuffix(kind == 0 ? QStringLiteral(" ppm") : QStringLiteral(" Hz"));

    menu_ = new QMenu(this);
    changeIncrementAction_ = new QAction(tr("Change Increment (%1)").arg(quantityName()), this);
    stepUpAction_ = new QAction(tr("Step Up"), this);
    stepDownAction_ = new QAction(tr("Step Down"), this);
    menu_->addAction(stepUpAction_);
    menu_->addAction(stepDownAction_);
    menu_->addSeparator();
    menu_->addAction(changeIncrementAction_);

    // A wheel turned over the editor must not give it the focus it needs to step.
    setFocusPolicy(Qt::StrongFocus);
    setSingleStep(step);
    setValue(value);
    setToolTip(tr("Enter the value of %1.\nUse right button to change the increment").arg(quantityName()));
}

QString tableSpinBox::quantityName() const {
    return kind_ == 0 ? tr("chemical shift") : tr("J-coupling");
}

void tableSpinBox::contextMenuEvent(QContextMenuEvent* e) {
    const QAction* chosen = menu_->exec(e->globalPos());
    if (chosen == stepUpAction_)
        stepUp();
    else if (chosen == stepDownAction_)
        stepDown();
    else if (chosen == changeIncrementAction_)
        askForIncrement();
}

void tableSpinBox::wheelEvent(QWheelEvent* e) {
    if (hasFocus())
        QDoubleSpinBox::wheelEvent(e);
    else
        e->ignore();
}

void tableSpinBox::askForIncrement() {
    bool ok = false;
    const double step = QInputDialog::getDouble(this, tr("Set increment"), tr("New increment:"), singleStep(),
                                                minimum(), maximum(), decimals(), &ok);
    // Emitting is the last thing done here: the receiver rebuilds the table,
    // which schedules this editor for deletion.
    if (ok) emit stepChanged(step, kind_);
}
