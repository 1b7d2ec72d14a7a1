/*
 * Exercises the table's number editor as a user would: its range, unit and tooltip for each kind,
 * stepping from the context menu, and the dialog for a new increment. Menu and dialog run their
 * own event loops, so each test first registers what to do when they appear and then sends the
 * right-click. Signal spies tell a changed value from a request for a new step, which the editor
 * announces but does not apply to itself.
 */
#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/tablespinbox.h"
#include "dialogdriver.h"

namespace {

// Right-clicks `box` and picks the menu entry whose text is `entry`; an empty
// entry closes the menu without a choice.
void chooseFromContextMenu(tableSpinBox& box, const QString& entry) {
    // Must be registered before the event is sent, because the menu holds up sendEvent until it
    // closes. Making the entry active first lets Return trigger it, as a keyboard user would.
    whenShown<QMenu>(&box, [entry](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) menu->setActiveAction(action);
        }
        QTest::keyClick(menu, entry.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    // The event carries the position twice, in the editor's and in screen coordinates, so the
    // global one is mapped from the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), box.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&box, &event);
}

}  // namespace

class tst_tableSpinBox : public QObject {
    Q_OBJECT

  private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void settingsFollowKind_data();
    void settingsFollowKind();
    void contextMenuSteps_data();
    void contextMenuSteps();
    void changeIncrementAsksAndAnnounces_data();
    void changeIncrementAsksAndAnnounces();
};

void tst_tableSpinBox::settingsFollowKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("quantity");

    // Kind 0 is a shift and any other number a coupling. The value is rounded to the decimals of
    // its kind, so 1.2346 reads 1.235 and 7.257 reads 7.26; a value over the maximum is cut to 100
    // before it is shown.
    QTest::newRow("shift keeps three decimals") << 0 << 1.2346 << "1.235 ppm" << 3 << "chemical shift";
    QTest::newRow("coupling keeps two decimals") << 1 << 7.257 << "7.26 Hz" << 2 << "J-coupling";
    QTest::newRow("any other kind is a coupling") << 5 << 12.5 << "12.50 Hz" << 2 << "J-coupling";
    QTest::newRow("values above 100 are clamped") << 0 << 250.0 << "100.000 ppm" << 3 << "chemical shift";
}

void tst_tableSpinBox::settingsFollowKind() {
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, quantity);

    tableSpinBox box(nullptr, kind, 0.25, value);

    QCOMPARE(box.kind(), kind);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.decimals(), decimals);
    QCOMPARE(box.minimum(), 0.0);
    QCOMPARE(box.maximum(), 100.0);
    QCOMPARE(box.singleStep(), 0.25);
    QCOMPARE(
        box.toolTip(),
        QStringLiteral("Enter the value of %1.\nUse right button to change the increment").arg(quantity));

    // The menu is a child of the editor and exists before any right-click, so it can be examined
    // without opening it. The separator counts as one of the four entries.
    const QMenu* menu = box.findChild<QMenu*>();
    QVERIFY(menu);
    const QList<QAction*> entries = menu->actions();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0]->text(), QStringLiteral("Step Up"));
    QCOMPARE(entries[1]->text(), QStringLiteral("Step Down"));
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3]->text(), QStringLiteral("Change Increment (%1)").arg(quantity));
}

void tst_tableSpinBox::contextMenuSteps_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("expected");

    QTest::newRow("step up a shift") << 0 << 0.1 << 1.0 << "Step Up" << 1.1;
    QTest::newRow("step down a coupling") << 1 << 0.5 << 7.0 << "Step Down" << 6.5;
    QTest::newRow("step down stops at 0") << 0 << 0.1 << 0.0 << "Step Down" << 0.0;
    // 99.5 + 1.0 would be 100.5, so the step is cut short at the maximum and still changes the
    // value; stepping down from 0 changes nothing.
    QTest::newRow("step up stops at 100") << 1 << 1.0 << 99.5 << "Step Up" << 100.0;
    QTest::newRow("no choice") << 1 << 1.0 << 3.0 << "" << 3.0;
}

void tst_tableSpinBox::contextMenuSteps() {
    QFETCH(int, kind);
    QFETCH(double, step);
    QFETCH(double, start);
    QFETCH(QString, entry);
    QFETCH(double, expected);

    tableSpinBox box(nullptr, kind, step, start);
    QSignalSpy values(&box, &QDoubleSpinBox::valueChanged);
    QSignalSpy steps(&box, &tableSpinBox::stepChanged);

    chooseFromContextMenu(box, entry);

    QCOMPARE(box.value(), expected);
    // valueChanged comes once for a real change and not at all when a limit or a closed menu
    // leaves the value alone. The exact comparison works because both numbers are literals from
    // the same row.
    QCOMPARE(values.size(), expected == start ? 0 : 1);
    QCOMPARE(steps.size(), 0);
    QCOMPARE(box.singleStep(), step);
}

void tst_tableSpinBox::changeIncrementAsksAndAnnounces_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("confirm");

    QTest::newRow("shift, confirmed") << 0 << "Change Increment (chemical shift)" << true;
    QTest::newRow("coupling, confirmed") << 1 << "Change Increment (J-coupling)" << true;
    QTest::newRow("coupling, cancelled") << 1 << "Change Increment (J-coupling)" << false;
}

void tst_tableSpinBox::changeIncrementAsksAndAnnounces() {
    QFETCH(int, kind);
    QFETCH(QString, entry);
    QFETCH(bool, confirm);

    tableSpinBox box(nullptr, kind, 0.2, 3.0);
    QSignalSpy steps(&box, &tableSpinBox::stepChanged);
    QString title, label;
    // The values of -1 cannot come from a valid dialog, so the checks below fail if none appeared.
    double initial = -1.0, minimum = -1.0, maximum = -1.0;
    int decimals = -1;
    // Two handlers are now waiting, this one and the one for the menu; they are told apart by
    // widget type, and the menu comes up first.
    whenShown<QInputDialog>(&box, [&, confirm](QInputDialog* dialog) {
        title = dialog->windowTitle();
        label = dialog->labelText();
        initial = dialog->doubleValue();
        minimum = dialog->doubleMinimum();
        maximum = dialog->doubleMaximum();
        decimals = dialog->doubleDecimals();
        // Entered in the cancelled case too, so that row shows that a rejected value is not
        // announced.
        dialog->setDoubleValue(0.5);
        confirm ? dialog->accept() : dialog->reject();
    });

    chooseFromContextMenu(box, entry);

    QCOMPARE(title, QStringLiteral("Set increment"));
    QCOMPARE(label, QStringLiteral("New increment:"));
    QCOMPARE(initial, 0.2);
    QCOMPARE(minimum, 0.0);
    QCOMPARE(maximum, 100.0);
    QCOMPARE(decimals, box.decimals());
    if (confirm) {
        QCOMPARE(steps.size(), 1);
        // The signal carries the new step first and the kind second, so the receiver can tell a
        // shift's step from a coupling's.
        QCOMPARE(steps[0][0].toDouble(), 0.5);
        QCOMPARE(steps[0][1].toInt(), kind);
    } else {
        QCOMPARE(steps.size(), 0);
    }
    // The editor leaves its own step to the table that owns it.
    QCOMPARE(box.singleStep(), 0.2);
    QCOMPARE(box.value(), 3.0);
}

QTEST_MAIN(tst_tableSpinBox)
#include "tst_tablespinbox.moc"
