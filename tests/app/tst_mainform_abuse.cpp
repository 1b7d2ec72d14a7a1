// The window under a long run of seeded random user actions: spin counts,
// values typed at and beyond the editors' ranges, label renames, increment
// changes, drags (with jumps of more than half the plot in one event), double
// clicks, unit clicks, Parameters, frequency and line width at their bounds.
// After every step the window must be consistent, with no error box, and the
// spectrum shown must be the one its table and settings give.
//
// TESSALY_ABUSE_SEED and TESSALY_ABUSE_STEPS override the seed and the step
// count; a failure names both, with the step and the action that broke it.
#include <QAbstractSpinBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <random>

#include "app/mainform.h"
#include "app/parametersdialog.h"
#include "simulation/simulation.h"
#include "dialogdriver.h"
#include "mainformchecks.h"
#include "messageboxlog.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kDefaultSteps = 500;  // sanitized or unoptimised builds are many times slower
#else
constexpr int kDefaultSteps = 3000;
#endif
constexpr unsigned kDefaultSeed = 20240611u;
// The shown spectrum is recomputed without the window this often.
constexpr int kRecomputeEvery = 50;
// The widest line the line-width field offers, Qt's default maximum.
constexpr double kWidestLine = 99.99;
// Stamped samples per run beyond which a state counts as slow (a few tens
// of milliseconds), and how many steps in a row may be taken in one.
constexpr double kHeavyWork = 3e6;
constexpr int kHeavyStepLimit = 2;
// A table value and the one the spectrum was computed for agree far below the shown decimals.
constexpr double kSameValue = 1e-9;

unsigned envNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text && *text ? unsigned(std::strtoul(text, nullptr, 10)) : fallback;
}

class WindowAbuser {
  public:
    WindowAbuser(MainForm& form, unsigned seed) : form_(form), rng_(seed), seed_(seed) {}
    // Runs `steps` random actions; returns what went wrong, or an empty text.
    QString run(int steps);

  private:
    using Act = void (WindowAbuser::*)();
    struct Action {
        const char* name;
        unsigned weight;
        Act act;
    };
    static const Action kActions[];

    void changeSpinCount();
    void editValue();
    void renameLabel();
    void useContextMenu();
    void drag();
    void doubleClick();
    void clickUnits();
    void acceptParameters();
    void runParameters(int points, double width, bool accept);
    void easeOff();
    bool isHeavy() const;
    void changeFrequency();
    void changeLineWidth();
    void pressSimulate();

    QString check() const;
    QString settings() const;
    QString shownSpectrumProblem() const;
    const Action& nextAction();
    void settle();

    unsigned below(unsigned n) { return rng_() % n; }
    bool chance(double p) { return rng_() < p * 4294967296.0; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (rng_() / 4294967296.0); }
    template <class T>
    T pick(std::initializer_list<T> options) {
        return options.begin()[below(unsigned(options.size()))];
    }
    void typeInto(QAbstractSpinBox* box, const QString& text);
    tableSpinBox* randomEditor();
    QPoint randomPoint();
    QPoint movedPoint(const QPoint& from);

    MainForm& form_;
    std::mt19937 rng_;
    unsigned seed_;
    MessageBoxLog boxes_;
    int pointsK_ = 64;
    double swPpm_ = 12.0;
    int heavySteps_ = 0;  // in a row
    int effectiveDrags_ = 0;
    int unitSwitches_ = 0;
};

const WindowAbuser::Action WindowAbuser::kActions[] = {
    {"spin count", 8, &WindowAbuser::changeSpinCount},
    {"table value", 20, &WindowAbuser::editValue},
    {"label", 5, &WindowAbuser::renameLabel},
    {"context menu", 5, &WindowAbuser::useContextMenu},
    {"drag", 22, &WindowAbuser::drag},
    {"double click", 4, &WindowAbuser::doubleClick},
    {"units", 5, &WindowAbuser::clickUnits},
    {"parameters", 3, &WindowAbuser::acceptParameters},
    {"frequency", 5, &WindowAbuser::changeFrequency},
    {"line width", 5, &WindowAbuser::changeLineWidth},
    {"simulate", 2, &WindowAbuser::pressSimulate},
};

QString WindowAbuser::run(int steps) {
    QElapsedTimer clock;
    qint64 slowest = -1;
    QString slowestAt;
    for (int step = 0; step < steps; ++step) {
        const Action& action = nextAction();
        clock.start();
        (this->*action.act)();
        settle();
        if (clock.elapsed() > slowest) {
            slowest = clock.elapsed();
            slowestAt = QStringLiteral("step %1 (%2)").arg(step).arg(QLatin1String(action.name));
        }
        QString problem = check();
        if (problem.isEmpty() && (step % kRecomputeEvery == 0 || step == steps - 1))
            problem = shownSpectrumProblem();
        if (!problem.isEmpty())
            return QStringLiteral("seed %1, step %2 (%3): %4; %5")
                .arg(seed_)
                .arg(step)
                .arg(action.name, problem, settings());
    }
    // Information only: the steps are not timed.
    qInfo("seed %u, %d steps, %d drags moved the view, %d unit switches; slowest %s, %lld ms", seed_, steps,
          effectiveDrags_, unitSwitches_, qPrintable(slowestAt), slowest);
    // Gestures that never reach the plot would make all of the above vacuous.
    if (steps >= 100 && (effectiveDrags_ == 0 || unitSwitches_ == 0))
        return QStringLiteral("seed %1: %2 drags moved the view, %3 clicks switched units")
            .arg(seed_)
            .arg(effectiveDrags_)
            .arg(unitSwitches_);
    return {};
}

const WindowAbuser::Action& WindowAbuser::nextAction() {
    static const Action kEaseOff{"ease off", 0, &WindowAbuser::easeOff};
    heavySteps_ = isHeavy() ? heavySteps_ + 1 : 0;
    if (heavySteps_ > kHeavyStepLimit) return kEaseOff;
    unsigned total = 0;
    for (const Action& a : kActions) total += a.weight;
    unsigned r = below(total);
    for (const Action& a : kActions) {
        if (r < a.weight) return a;
        r -= a.weight;
    }
    return kActions[0];
}

// Every run stamps about N·2^(N−1) lines of up to 20 widths each, clipped to
// the spectrum: wide lines on few, fine points (a low frequency, many points)
// make every step slow. Such states are visited, but not for long.
bool WindowAbuser::isHeavy() const {
    const int n = form_.spinsSpinBox->value();
    const double np = pointsK_ * 1024.0;
    const double spacing = form_.frequencySpinBox->value() * swPpm_ / np;
    const double samples = std::min(np, 20.0 * form_.lwSpinBox->value() / spacing + 1.0);
    return pointsK_ > 128 || n * std::ldexp(1.0, n - 1) * samples > kHeavyWork;
}

// Lets queued work (a table rebuild after a label edit) and deferred
// deletions (the editors of the last table) happen, as the event loop would.
void WindowAbuser::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- actions

void WindowAbuser::typeInto(QAbstractSpinBox* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

tableSpinBox* WindowAbuser::randomEditor() {
    const int n = form_.spinsSpinBox->value();
    const int row = int(below(unsigned(n)));
    const int column = 1 + int(below(unsigned(row + 1)));  // the shift or a coupling to a spin above
    return editorAt(form_, row, column);
}

void WindowAbuser::changeSpinCount() {
    if (chance(0.5))
        form_.spinsSpinBox->setValue(int(below(11)) - 2);
    else
        typeInto(form_.spinsSpinBox, pick({"0", "1", "7", "8", "-1", "12", "x", "4"}));
}

void WindowAbuser::editValue() {
    tableSpinBox* editor = randomEditor();
    if (chance(0.5))
        editor->setValue(pick({-5.0, 0.0, 100.0, 150.0, 1e9, uniform(0.0, 100.0), uniform(0.0, 12.0)}));
    else
        typeInto(editor, pick({"-3", "1e5", "abc", "99.999", "100.0001", "12.3456789", "", "5", "0.001"}));
}

void WindowAbuser::renameLabel() {
    QTableWidget* table = form_.parametersTable;
    QTableWidgetItem* item = table->item(int(below(unsigned(table->rowCount()))), 0);
    const QString name = pick({QString(), QStringLiteral("Hx"), QString(200, QChar('W')),
                               QStringLiteral("\u03a9\u2082"), QStringLiteral("A")});
    if (chance(0.7)) {
        item->setText(name);
        return;
    }
    // The way a user commits: the table rebuilds while its editor is finishing.
    table->editItem(item);
    for (QLineEdit* line : table->viewport()->findChildren<QLineEdit*>()) {
        if (qobject_cast<QAbstractSpinBox*>(line->parentWidget())) continue;
        line->setText(name);
        QTest::keyClick(line, Qt::Key_Return);
        break;
    }
}

void WindowAbuser::useContextMenu() {
    const int entry = int(below(4));  // Step Up, Step Down, Change Increment, nothing
    const double step = pick({0.0, 0.001, 0.5, 100.0, uniform(0.0, 10.0)});
    const bool accept = chance(0.8);
    whenShown<QMenu>(&form_, [this, entry, step, accept](QMenu* menu) {
        const QList<QAction*> actions = menu->actions();  // Step Up, Step Down, separator, Change
        if (entry == 3) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        menu->setActiveAction(actions[entry == 2 ? 3 : entry]);
        QTest::keyClick(menu, Qt::Key_Return);
        if (entry != 2) return;
        whenShown<QInputDialog>(&form_, [step, accept](QInputDialog* dialog) {
            dialog->setDoubleValue(step);
            accept ? dialog->accept() : dialog->reject();
        });
    });
    tableSpinBox* editor = randomEditor();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), editor->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(editor, &event);
}

QPoint WindowAbuser::randomPoint() {
    const QSize size = form_.plot2D->size();
    return QPoint(int(below(unsigned(size.width()))), int(below(unsigned(size.height()))));
}

// Mostly small moves; sometimes a jump of more than half the plot in one event.
QPoint WindowAbuser::movedPoint(const QPoint& from) {
    const QSize size = form_.plot2D->size();
    if (chance(0.3)) {
        const int dx = int(uniform(0.55, 1.2) * size.width()) * (chance(0.5) ? 1 : -1);
        const int dy = int(uniform(0.0, 1.2) * size.height()) * (chance(0.5) ? 1 : -1);
        return from + QPoint(dx, dy);
    }
    return from + QPoint(int(below(121)) - 60, int(below(81)) - 40);
}

void WindowAbuser::drag() {
    Plot2DWidget* plot = form_.plot2D;
    const Qt::MouseButton first = chance(0.5) ? Qt::LeftButton : Qt::RightButton;
    const Qt::MouseButton second =
        chance(0.2) ? (first == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton) : Qt::NoButton;
    const PlotView before = plot->view();
    QPoint at = randomPoint();
    QTest::mousePress(plot, first, {}, at);
    if (second != Qt::NoButton) QTest::mousePress(plot, second, {}, at);
    for (int moves = 1 + int(below(6)); moves > 0; --moves) {
        at = movedPoint(at);
        QTest::mouseMove(plot, at);
    }
    if (second != Qt::NoButton) QTest::mouseRelease(plot, second, {}, at);
    QTest::mouseRelease(plot, first, {}, at);
    if (plot->viewXMin() != before.xMin() || plot->viewYMax() != before.yMax()) ++effectiveDrags_;
}

void WindowAbuser::doubleClick() {
    QTest::mouseDClick(form_.plot2D, Qt::LeftButton, {}, randomPoint());
}

void WindowAbuser::clickUnits() {
    form_.plot2D->grab();  // paints, which places the unit text
    const QRect units = form_.plot2D->unitRect();
    if (units.isNull()) return;  // nothing painted yet
    const int before = form_.dataStore().units;
    if (chance(0.8))
        QTest::mouseClick(form_.plot2D, Qt::LeftButton, {}, units.center());
    else
        QTest::mouseDClick(form_.plot2D, Qt::LeftButton, {}, units.center());
    if (form_.dataStore().units != before) ++unitSwitches_;
}

void WindowAbuser::runParameters(int points, double width, bool accept) {
    whenShown<parametersDialog>(&form_, [this, points, width, accept](parametersDialog* dialog) {
        dialog->npSpinBox->setValue(points);
        dialog->swSpinBox->setValue(width);
        if (accept) {
            pointsK_ = dialog->npSpinBox->value();
            swPpm_ = dialog->swSpinBox->value();
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    form_.actionP_arameters->trigger();
}

void WindowAbuser::acceptParameters() {
    const int points = below(10) == 0 ? 512 : pick({1, 8, 64, 64, 128, int(1 + below(128))});
    const double width = pick({1.0, 12.0, 99.99, 150.0, uniform(1.0, 99.99)});
    runParameters(points, width, chance(0.9));
}

// What a user waiting for a slow window would do: narrower lines, a usual
// frequency, fewer points, as far as needed.
void WindowAbuser::easeOff() {
    form_.lwSpinBox->setValue(form_.lwSpinBox->minimum());
    if (isHeavy()) form_.frequencySpinBox->setValue(500.0);
    if (isHeavy()) runParameters(64, std::min(swPpm_, 12.0), true);
}

void WindowAbuser::changeFrequency() {
    if (chance(0.6))
        form_.frequencySpinBox->setValue(pick({1.0, 10000.0, 500.0, 0.0, 20000.0, uniform(1.0, 10000.0)}));
    else
        typeInto(form_.frequencySpinBox, pick({"1", "10000", "20000", "0", "-5", "abc", "600.05"}));
}

void WindowAbuser::changeLineWidth() {
    QDoubleSpinBox* box = form_.lwSpinBox;
    const double top = chance(0.5) ? box->maximum() : std::min(box->maximum(), 5.0);
    if (chance(0.6))
        box->setValue(pick({box->minimum(), top, 0.0, uniform(box->minimum(), top)}));
    else
        typeInto(box, pick({QStringLiteral("0"), QStringLiteral("0.05"), QString::number(top),
                            QStringLiteral("1")}));
}

void WindowAbuser::pressSimulate() {
    form_.applyButton->click();
}

// ---- checks

QString WindowAbuser::check() const {
    if (boxes_.count() > 0)
        return QStringLiteral("unexpected box \"%1\": %2").arg(boxes_.titles[0], boxes_.texts[0]);
    if (QApplication::overrideCursor()) return QStringLiteral("wait cursor left on");
    if (QString p = tableProblem(form_); !p.isEmpty()) return p;
    const QDoubleSpinBox* lw = form_.lwSpinBox;
    if (lw->maximum() != kWidestLine || lw->minimum() > lw->maximum())
        return QStringLiteral("line width range is %1 to %2").arg(lw->minimum()).arg(lw->maximum());
    if (!form_.isSimulated()) return {};
    const DataStore& store = form_.dataStore();
    if (QString p = storeProblem(store); !p.isEmpty()) return p;
    if (QString p = viewProblem(*form_.plot2D); !p.isEmpty()) return p;
    if (store.np != pointsK_ * 1024 || store.frequency != form_.frequencySpinBox->value())
        return QStringLiteral("spectrum of %1 points at %2 MHz shown").arg(store.np).arg(store.frequency);
    const int n = form_.spinsSpinBox->value();
    if (int(store.parameters.rows()) != n)
        return QStringLiteral("spectrum of %1 spins shown").arg(store.parameters.rows());
    for (int i = 0; i < n; ++i) {
        for (int c = 1; c <= i + 1; ++c) {
            // Qt may round a stepped value to the shown decimals later without a signal.
            if (std::fabs(store.parameters(i, c - 1) - editorAt(form_, i, c)->value()) > kSameValue)
                return QStringLiteral("cell (%1, %2) holds %3, the spectrum was computed for %4")
                    .arg(i)
                    .arg(c)
                    .arg(editorAt(form_, i, c)->value(), 0, 'g', 17)
                    .arg(store.parameters(i, c - 1), 0, 'g', 17);
        }
    }
    return {};
}

QString WindowAbuser::settings() const {
    return QStringLiteral("%1 spins, %2 K points over %3 ppm at %4 MHz, line width %5 Hz")
        .arg(form_.spinsSpinBox->value())
        .arg(pointsK_)
        .arg(swPpm_)
        .arg(form_.frequencySpinBox->value())
        .arg(form_.lwSpinBox->value(), 0, 'g', 17);
}

// The same pipeline run without the window must give the spectrum shown.
QString WindowAbuser::shownSpectrumProblem() const {
    if (!form_.isSimulated()) return {};
    const DataStore& store = form_.dataStore();
    tessaly::Acquisition acq;
    acq.np = pointsK_ * 1024;
    acq.frequency = form_.frequencySpinBox->value();
    acq.swHz = acq.frequency * swPpm_;
    acq.lineWidth = form_.lwSpinBox->value();
    quorvex::List<double> expected;
    tessaly::simulate_spectrum(expected, store.parameters, acq);
    if (store.swHz != acq.swHz) return QStringLiteral("spectral width %1 Hz shown").arg(store.swHz);
    if (!std::equal(expected.begin(), expected.end(), store.yvector.begin(), store.yvector.end()))
        return QStringLiteral("the spectrum shown is not the one of the present settings");
    return {};
}

}  // namespace

class tst_MainFormAbuse : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void survivesRandomUse();
};

void tst_MainFormAbuse::survivesRandomUse() {
    const unsigned seed = envNumber("TESSALY_ABUSE_SEED", kDefaultSeed);
    const int steps = int(envNumber("TESSALY_ABUSE_STEPS", kDefaultSteps));
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.spinsSpinBox->setValue(3);
    editorAt(form, 0, 1)->setValue(2.0);
    editorAt(form, 1, 1)->setValue(2.1);
    editorAt(form, 1, 2)->setValue(7.0);
    form.applyButton->click();
    QVERIFY(form.isSimulated());

    WindowAbuser abuser(form, seed);
    const QString problem = abuser.run(steps);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(tst_MainFormAbuse)
#include "tst_mainform_abuse.moc"
