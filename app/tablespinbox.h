// tableSpinBox: the editor of one number in the coupling table. A double spin
// box of range 0 to 100 whose context menu steps it and asks for a new step;
// the new step is not applied here but announced with stepChanged, because it
// belongs to every editor of the same kind and the table is rebuilt with it.
#ifndef TESSALY_APP_TABLESPINBOX_H
#define TESSALY_APP_TABLESPINBOX_H

#include <QDoubleSpinBox>

class QAction;
class QContextMenuEvent;
class QMenu;
class QWheelEvent;

class tableSpinBox : public QDoubleSpinBox {
    Q_OBJECT

  public:
    // kind 0 edits a chemical shift (ppm, 3 decimals); any other kind a
    // J coupling (Hz, 2 decimals).
    tableSpinBox(QWidget* parent, int kind, double step, double value);

    int kind() const { return kind_; }

  signals:
    // The user asked for `step` as the increment of every editor of `kind`.
    void stepChanged(double step, int kind);

  protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Scrolling a long table passes over its editors: the wheel steps only
    // the editor that has the keyboard focus, and the table scrolls otherwise.
    void wheelEvent(QWheelEvent* e) override;

  private:
    QString quantityName() const;
    void askForIncrement();

    QMenu* menu_;
    QAction* changeIncrementAction_;
    QAction* stepUpAction_;
    QAction* stepDownAction_;
    int kind_;
};

#endif
