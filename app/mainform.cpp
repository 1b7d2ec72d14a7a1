#include "app/mainform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "app/aboutform.h"
#include "app/exchangepanel.h"
#include "app/exportdialog.h"
#include "app/fitpreviewdialog.h"
#include "app/linelistdock.h"
#include "app/measuredworkflow.h"
#include "app/moleculeeditor.h"
#include "app/moleculerunner.h"
#include "app/parametersdialog.h"
#include "app/recentfiles.h"
#include "app/tablespinbox.h"
#include "exchange/exchangefile.h"
#include "plot/cursorreadout.h"
#include "plot/plotpainter.h"
#include "plot/plotpictures.h"
#include "plot/plotprinter.h"
#include "plot/plotview.h"
#include "session/fitsession.h"
#include "session/simulationrun.h"
#include "session/systemopen.h"
#include "simulation/blockspectrum.h"
#include "simulation/lineshape.h"
#include "simulation/linetable.h"
#include "simulation/moleculelines.h"
#include "simulation/simulation.h"
#include "simulation/spinsystemfile.h"

namespace {

// The wait cursor for as long as a run lives, so that a run that throws
// still gives the normal cursor back.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The point spacing at the default 500 MHz, 12 ppm and 64 K points.
constexpr double kDefaultLineWidthMinimum = 500.0 * 12.0 / 65536.0;
// The narrowest line the line-width field can show with its two decimals.
constexpr double kNarrowestLine = 0.01;

// The run with its lines' spin flips when `wanted` (the line list is shown):
// a second block-path run, so not while nobody looks. None for a system
// the block path cannot take.
tessaly::SimulationRun withFlips(tessaly::SimulationRun run, const tessaly::SpinSystem& system, bool wanted) {
    if (wanted && run.exact) {
        try {
            run.flips = tessaly::line_flips(system);
        } catch (const std::exception&) {
            run.flips.clear();  // the list is shown without them
        }
    }
    return run;
}

// Whether a field with `decimals` shows v as it is (a spin box rounds so).
bool shownExactly(double v, int decimals) {
    return QString::number(v, 'f', decimals).toDouble() == v;
}

}  // namespace

MainForm::MainForm(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    setupUi(this);
    statusBar();
    setWindowTitle(tr("Tessaly") + QStringLiteral("[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/images/j.png")));
    plot2D->setData(&store_);
    // The simulation library owns the ranges; tessaly-sim checks files against the same.
    frequencySpinBox->setRange(tessaly::limits::kMinFrequency, tessaly::limits::kMaxFrequency);
    lwSpinBox->setMaximum(tessaly::limits::kMaxLineWidth);
    // Qt keeps the bound at the field's two decimals.
    lwSpinBox->setMinimum(kDefaultLineWidthMinimum);

    connect(actionP_arameters, &QAction::triggered, this, &MainForm::fileParameters);
    connect(action_Print, &QAction::triggered, this, &MainForm::filePrint);
    connect(actionE_xit, &QAction::triggered, this, &MainForm::fileExit);
    connect(action_About, &QAction::triggered, this, &MainForm::helpAbout);
    connect(actionOpenMeasured, &QAction::triggered, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, tr("Open Measured Spectrum"), QString(),
                                         tr("Spectra (*.jdx *.dx *.jcamp *.csv *.tsv *.txt 1r);;All files (*)"));
        if (!path.isEmpty()) openMeasuredSpectrum(path);
    });
    connect(actionOpenMeasuredFolder, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getExistingDirectory(this, tr("Open Measured Data Folder"));
        if (!path.isEmpty()) openMeasuredSpectrum(path);
    });
    recentMeasured_ = new RecentFiles(menuRecentMeasured, QStringLiteral("recentMeasured"), this);
    connect(recentMeasured_, &RecentFiles::chosen, this, &MainForm::openMeasuredSpectrum);
    connect(actionClearMeasured, &QAction::triggered, this, &MainForm::clearMeasuredSpectrum);
    connect(actionFit, &QAction::triggered, this, &MainForm::fitToMeasured);
    measured_ = new MeasuredWorkflow(this, plot2D);
    connect(measured_, &MeasuredWorkflow::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    connect(measured_, &MeasuredWorkflow::fitted, this, &MainForm::previewFit);
    connect(measured_, &MeasuredWorkflow::fitEnded, this, &MainForm::fitFinished);
    connect(plot2D, &Plot2DWidget::showHelp, this, &MainForm::updateStatusBar);
    connect(plot2D, &Plot2DWidget::changeUnits, this, &MainForm::changeUnits);
    // A permanent widget, so the plot's help and other messages keep their place.
    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("cursorReadout"));
    statusBar()->addPermanentWidget(readout_);
    connect(plot2D, &Plot2DWidget::cursorMoved, this, &MainForm::showReadout);
    connect(plot2D, &Plot2DWidget::cursorLeft, readout_, &QLabel::clear);
    connect(parametersTable, &QTableWidget::cellChanged, this, &MainForm::cellChangedActivated);
    for (QAbstractSpinBox* field : {static_cast<QAbstractSpinBox*>(frequencySpinBox), static_cast<QAbstractSpinBox*>(lwSpinBox)})
        connect(field, &QAbstractSpinBox::editingFinished, this, &MainForm::endEdit);

    parametersTable->verticalHeader()->hide();
    parametersTable->viewport()->installEventFilter(this);
    updateTable();
    createLineList();
    createViewActions();
    createMoleculeEditor();
    createEditActions();
    createFitRegions();
    createPlotCopy();
    createFileActions();
    setWindowModified(false);
}

MainForm::~MainForm() {
    qApp->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void MainForm::createFileActions() {
    connect(actionOpen, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open Spin System"), QString(),
                                                          tr("Spin systems (*.json);;All files (*)"));
        if (!path.isEmpty()) openSystem(path);
    });
    connect(actionSave, &QAction::triggered, this, &MainForm::fileSave);
    connect(actionSaveAs, &QAction::triggered, this, &MainForm::fileSaveAs);
    connect(actionExport, &QAction::triggered, this, &MainForm::fileExport);
    recentSystems_ = new RecentFiles(menuRecent, QStringLiteral("recentFiles"), this);
    connect(recentSystems_, &RecentFiles::chosen, this, &MainForm::openSystem);
}

bool MainForm::fileSave() {
    return currentFile_.isEmpty() ? fileSaveAs() : saveSystem(currentFile_);
}

bool MainForm::fileSaveAs() {
    QString path =
        QFileDialog::getSaveFileName(this, tr("Save Spin System"), currentFile_, tr("Spin systems (*.json)"));
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    return saveSystem(path);
}

bool MainForm::maybeSave() {
    if (!isWindowModified()) return true;
    QMessageBox box(QMessageBox::Warning, tr("Unsaved Changes"),
                    tr("The spin system has been changed. Save the changes?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("unsavedChanges"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return fileSave();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && undoAction_) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        const auto ours = [&pressed](const QAction* a) { return a->shortcuts().contains(pressed); };
        if (widget && widget->window() == this && (ours(undoAction_) || ours(redoAction_))) {
            event->ignore();  // not the field's: the window's shortcut takes it
            return true;
        }
    }
    if (watched == parametersTable->viewport() && event->type() == QEvent::MouseButtonDblClick && simulated_) {
        const QModelIndex cell = parametersTable->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell.isValid() && cell.column() == 0) {
            frameGroup(cell.data().toString());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::closeEvent(QCloseEvent* e) {
    if (maybeSave())
        e->accept();
    else
        e->ignore();
}

void MainForm::markModified() {
    setWindowModified(true);
    if (restoring_ || snapshotPending_ || dragging_) return;
    if (undoAction_) undoAction_->setEnabled(true);  // a step as soon as the edit is complete
    // Recorded once control is back in the event loop: by then a table
    // rebuild or a follow-up of the same edit has happened too.
    snapshotPending_ = true;
    QMetaObject::invokeMethod(this, [this] { recordChange(); }, Qt::QueuedConnection);
}

SystemSnapshot MainForm::snapshot() {
    SystemSnapshot s{currentSystem(), molecule_.has_value(), std::nullopt};
    if (exchange_) s.exchange = currentExchange();
    return s;
}

void MainForm::recordChange(const QString& text) {
    snapshotPending_ = false;
    if (restoring_) return;
    SystemSnapshot now;
    try {
        now = snapshot();
    } catch (const quorvex::MatrixException&) {
        return;  // a table that cannot be read, as reported where it was run
    } catch (const std::exception&) {
        return;
    }
    if (sameSnapshot(now, lastSnapshot_)) {
        // An entry refused or typed back to what it was: nothing to keep.
        setWindowModified(!undoStack_->isClean());
        undoAction_->setEnabled(undoStack_->canUndo());
        return;
    }
    undoStack_->push(new SystemChange(
        lastSnapshot_, now, [this](const SystemSnapshot& s) { restoreSnapshot(s); }, text, editSerial_));
    lastSnapshot_ = std::move(now);
}

void MainForm::endEdit() {
    recordChange();
    ++editSerial_;
}

void MainForm::startDocument() {
    snapshotPending_ = false;
    dragging_ = false;
    undoStack_->clear();
    lastSnapshot_ = snapshot();
    ++editSerial_;
    clearFitRegions();
    setWindowModified(false);
}

void MainForm::commitFocusedField() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this) return;
    if (auto* box = qobject_cast<QAbstractSpinBox*>(focus)) {
        box->interpretText();
        return;
    }
    // An editor open in a table commits when its view takes the focus back.
    for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            view->setFocus();
            return;
        }
}

void MainForm::restoreSnapshot(const SystemSnapshot& s) {
    restoring_ = true;
    if (s.exchange)
        enterExchange(*s.exchange);
    else if (s.inMoleculeEditor)
        enterMoleculeEditor(s.system);
    else
        showInTable(s.system);
    if (simulated_) resimulate(false);
    lastSnapshot_ = s;
    restoring_ = false;
}

void MainForm::createEditActions() {
    undoStack_ = new QUndoStack(this);
    auto* edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("menuEdit"));
    menubar->insertMenu(menuView->menuAction(), edit);
    // Both first end the edit in progress, so that Undo right after typing
    // takes back what was typed.
    QAction* undo = edit->addAction(tr("&Undo"), this, [this] {
        commitFocusedField();
        endEdit();
        undoStack_->undo();
    });
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = edit->addAction(tr("&Redo"), this, [this] {
        commitFocusedField();
        endEdit();
        undoStack_->redo();
    });
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    undoAction_ = undo;
    redoAction_ = redo;
    // The fields' own undo would take these keys while they have the focus.
    qApp->installEventFilter(this);
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(undoStack_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(undoStack_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(undoStack_, &QUndoStack::undoTextChanged, undo,
            [undo](const QString& text) { undo->setText(text.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(text)); });
    connect(undoStack_, &QUndoStack::redoTextChanged, redo,
            [redo](const QString& text) { redo->setText(text.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(text)); });
    // Back at the saved state the title loses its mark, and gains it on leaving it.
    connect(undoStack_, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    lastSnapshot_ = snapshot();
}

tessaly::SpinSystem MainForm::currentSystem() {
    if (molecule_) return *molecule_;
    readParameters();
    tessaly::SpinSystem system = tessaly::proton_system(store_.parameters, settings());
    for (int i = 0; i < int(system.groups.size()) && i < store_.labels.size(); ++i)
        system.groups[size_t(i)].label = store_.labels[i].trimmed().toStdString();
    return system;
}

bool MainForm::openSystem(const QString& path) {
    tessaly::OpenedSystem opened;
    try {
        // As tessaly-sim opens it: a system too large to simulate is refused
        // before anything changes.
        opened = tessaly::open_system_file(QFile::encodeName(path).toStdString());
    } catch (const tessaly::SpinSystemFileError& e) {
        QMessageBox::critical(this, tr("Error"), QString::fromLocal8Bit(e.what()));
        return false;
    } catch (const std::bad_alloc& e) {
        QMessageBox::critical(this, tr("Error"), QString::fromLocal8Bit(e.what()));
        return false;
    } catch (const std::exception& e) {  // SimulationLimitError, SpinSystemError
        QMessageBox::critical(this, tr("Error"),
                              tr("%1 cannot be simulated: %2").arg(QFileInfo(path).fileName(),
                                                                   QString::fromLocal8Bit(e.what())));
        return false;
    }
    // Asked only now, so that a file that cannot be opened costs no decision.
    if (!maybeSave()) return false;
    if (measured_->isOpen()) {
        QMessageBox keep(QMessageBox::Question, tr("Measured Spectrum"),
                         tr("Keep the measured spectrum under %1?").arg(QFileInfo(path).fileName()),
                         QMessageBox::Yes | QMessageBox::No, this);
        keep.setObjectName(QStringLiteral("keepMeasured"));
        keep.setDefaultButton(QMessageBox::Yes);
        if (keep.exec() != QMessageBox::Yes) clearMeasuredSpectrum();
    }
    if (opened.exchange)
        enterExchange(*opened.exchange);
    else
        takeSystem(opened.system);
    if (simulated_) resimulate(true);
    // A new document: what was done to the one before cannot be undone into this file.
    startDocument();
    setCurrentFile(path);
    return true;
}

void MainForm::takeSystem(const tessaly::SpinSystem& system) {
    QString why;
    if (!moleculeAction_->isChecked() && tessaly::fits_table_exactly(system) &&
        fieldsHoldExactly(system.settings, &why))
        showInTable(system);
    else
        enterMoleculeEditor(system);
}

bool MainForm::fieldsHoldExactly(const tessaly::SpectrumSettings& s, QString* why) const {
    const double spacing = s.frequency * s.widthPpm / (s.pointsK * 1024);
    const double narrowest = std::clamp(spacing, kNarrowestLine, lwSpinBox->maximum());
    if (!shownExactly(s.frequency, frequencySpinBox->decimals()))
        *why = tr("the frequency %1 MHz has more decimals than its field").arg(s.frequency, 0, 'g', 17);
    else if (!shownExactly(s.lineWidth, lwSpinBox->decimals()) || s.lineWidth < narrowest ||
             s.lineWidth > lwSpinBox->maximum())
        *why = tr("the line width %1 Hz is not one its field can hold").arg(s.lineWidth, 0, 'g', 17);
    else
        return true;
    return false;
}

void MainForm::showSettings(const tessaly::SpectrumSettings& settings) {
    // As the Parameters dialog sets them, then the fields; they show the
    // settings rounded, the molecule editor's system keeps them exact.
    swPpm_ = settings.widthPpm;
    pointsK_ = settings.pointsK;
    const QSignalBlocker quietFrequency(frequencySpinBox), quietWidth(lwSpinBox);
    frequencySpinBox->setValue(settings.frequency);
    followPointSpacing();
    lwSpinBox->setValue(settings.lineWidth);
}

void MainForm::showEditor(bool molecule) {
    moleculeEditor_->setVisible(molecule);
    parametersTable->setVisible(!molecule);
    // The spin count is the table's; the molecule editor adds and removes rows.
    spinsSpinBox->setEnabled(!molecule);
    updateFitAction();
    const QSignalBlocker quietAction(moleculeAction_);
    moleculeAction_->setChecked(molecule);
}

void MainForm::showInTable(tessaly::SpinSystem system) {
    replacedAt_ = generation_;
    molecule_.reset();
    exchange_.reset();
    exchangePanel_->hide();
    showSettings(system.settings);
    {
        const QSignalBlocker quietSpins(spinsSpinBox);
        spinsSpinBox->setValue(int(system.groups.size()));
    }
    store_.parameters = tessaly::window_parameters(system);
    store_.labels.clear();
    for (const tessaly::SpinGroup& group : system.groups)
        store_.labels << QString::fromStdString(group.label);
    buildTable();
    showEditor(false);
}

void MainForm::enterMoleculeEditor(tessaly::SpinSystem system) {
    replacedAt_ = generation_;
    exchange_.reset();
    exchangePanel_->hide();
    moleculeEditor_->setEnabled(true);
    moleculeEditor_->setToolTip(QString());
    molecule_ = system;
    showSettings(system.settings);
    moleculeEditor_->setSystem(system);
    showEditor(true);
}

void MainForm::enterExchange(tessaly::ExchangeSystem system) {
    enterMoleculeEditor(system.species.front().system);
    // The spins of an exchanging system must stay alike in every species and
    // its processes must keep their partners: they are edited in the file.
    moleculeEditor_->setEnabled(false);
    moleculeEditor_->setToolTip(tr("The spins of an exchanging system are edited in its file; "
                                   "the rates are set below."));
    exchangePanel_->setSystem(system);
    exchangePanel_->show();
    exchange_ = std::move(system);
    updateFitAction();
}

tessaly::ExchangeSystem MainForm::currentExchange() const {
    tessaly::ExchangeSystem system = *exchange_;
    for (tessaly::ExchangeSpecies& species : system.species) species.system.settings = molecule_->settings;
    return system;
}

bool MainForm::showMoleculeEditor(bool on) {
    if (on == molecule_.has_value()) return true;
    // Switching editors is no change of the system: the edit before it is
    // its own step, and none is made of the switch.
    endEdit();
    if (on) {
        enterMoleculeEditor(currentSystem());
        lastSnapshot_ = snapshot();
        return true;
    }
    std::string why;
    QString fieldWhy;
    const bool fits = tessaly::fits_table_exactly(*molecule_, &why);
    if (!fits || !fieldsHoldExactly(molecule_->settings, &fieldWhy)) {
        const QSignalBlocker quietAction(moleculeAction_);
        moleculeAction_->setChecked(true);
        QMessageBox::information(this, tr("Molecule Editor"),
                                 tr("The table cannot hold this system as it is: %1. It stays in the "
                                    "molecule editor.")
                                     .arg(fits ? fieldWhy : QString::fromStdString(why)));
        return false;
    }
    showInTable(*molecule_);
    lastSnapshot_ = snapshot();
    rerunFromTable();
    return true;
}

void MainForm::createMoleculeEditor() {
    moleculeEditor_ = new MoleculeEditor(this);
    moleculeEditor_->setObjectName(QStringLiteral("moleculeEditor"));
    moleculeEditor_->hide();
    // In the table's place, below the fields: where the system is always edited.
    vboxLayout1->addWidget(moleculeEditor_);
    connect(moleculeEditor_, &MoleculeEditor::edited, this, &MainForm::moleculeEdited);
    connect(moleculeEditor_, &MoleculeEditor::refused, this,
            [this](const QString& why) { statusBar()->showMessage(why); });
    connect(moleculeEditor_, &MoleculeEditor::spinActivated, this, [this](int group) {
        if (molecule_ && group < int(molecule_->groups.size()))
            frameGroup(QString::fromStdString(molecule_->groups[size_t(group)].label));
    });

    exchangePanel_ = new ExchangePanel(this);
    exchangePanel_->setObjectName(QStringLiteral("exchangePanel"));
    exchangePanel_->hide();
    vboxLayout1->addWidget(exchangePanel_);
    connect(exchangePanel_, &ExchangePanel::dragStarted, this, [this] { dragging_ = true; });
    connect(exchangePanel_, &ExchangePanel::editFinished, this, [this] {
        dragging_ = false;
        endEdit();
    });
    connect(exchangePanel_, &ExchangePanel::rateChanged, this, [this](int process, double rate) {
        if (!exchange_) return;
        exchange_->processes[size_t(process)].rate = rate;
        markModified();
        rerunMolecule();
    });

    moleculeRunner_ = new MoleculeRunner(this);
    // A result is shown when it is newer than the spectrum shown and than
    // the system's last replacement: one still on its way when a newer run
    // was asked for may show (the spectrum follows a drag), never after it.
    connect(moleculeRunner_, &MoleculeRunner::finished, this,
            [this](const tessaly::SimulationRun& run, unsigned ticket) {
                if (!molecule_ || ticket <= shownGeneration_ || ticket <= replacedAt_) return;
                shownGeneration_ = ticket;
                tessaly::SimulationRun shown = run;
                showRun(shown);
                if (fitViewAt_ != 0 && ticket >= fitViewAt_) {
                    fitViewAt_ = 0;
                    plot2D->setData(&store_);
                }
                plot2D->update();
                if (ticket == generation_) emit moleculeSimulated();
            });
    connect(moleculeRunner_, &MoleculeRunner::failed, this, [this](const QString& why, unsigned ticket) {
        if (!molecule_ || ticket != generation_) return;
        statusBar()->showMessage(tr("Not simulated: %1").arg(why));
        emit moleculeSimulated();
    });

    // Beside the line list's entry, before the range commands.
    moleculeAction_ = new QAction(tr("&Molecule Editor"), this);
    menuView->insertAction(menuView->actions().value(1), moleculeAction_);
    moleculeAction_->setObjectName(QStringLiteral("actionMoleculeEditor"));
    moleculeAction_->setCheckable(true);
    moleculeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    moleculeAction_->setStatusTip(tr("Edit the system as spins and groups of any nucleus, with couplings by label"));
    connect(moleculeAction_, &QAction::toggled, this, &MainForm::showMoleculeEditor);

    // How a measured spectrum is shown, before the range commands.
    QAction* rangeSeparator = menuView->actions().value(menuView->actions().indexOf(
                                  findChild<QAction*>(QStringLiteral("actionZoomToLines"))) - 1);
    const auto measuredOption = [this, rangeSeparator](const QString& text, const char* name) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        menuView->insertAction(rangeSeparator, action);
        return action;
    };
    menuView->insertSeparator(rangeSeparator);
    connect(measuredOption(tr("Whole &Measured Range"), "actionWholeMeasuredRange"), &QAction::toggled, measured_,
            &MeasuredWorkflow::setShowWholeMeasuredRange);
    // 1.1 of the simulation's tallest point: the grey trace clear above it.
    connect(measuredOption(tr("Measured Spectrum &Above"), "actionMeasuredAbove"), &QAction::toggled, measured_,
            [this](bool on) { measured_->setTraceOffset(on ? 1.1 : 0.0); });
    connect(measuredOption(tr("&Residual"), "actionResidual"), &QAction::toggled, measured_,
            &MeasuredWorkflow::setShowResidual);
}

void MainForm::createFitRegions() {
    connect(plot2D, &Plot2DWidget::markerDragged, this, &MainForm::dragShift);
    connect(plot2D, &Plot2DWidget::markerReleased, this, [this](int index) {
        if (!dragging_) return;
        dragging_ = false;
        recordChange(tr("Drag shift of %1").arg(store_.labels.value(index)));
        ++editSerial_;
    });
    connect(plot2D, &Plot2DWidget::regionPicked, this, [this](double low, double high) {
        // A region that meets others takes them in.
        for (auto it = fitRegions_.begin(); it != fitRegions_.end();) {
            if (it->first <= high && it->second >= low) {
                low = std::min(low, it->first);
                high = std::max(high, it->second);
                it = fitRegions_.erase(it);
            } else {
                ++it;
            }
        }
        fitRegions_.emplace_back(low, high);
        std::sort(fitRegions_.begin(), fitRegions_.end());
        showFitRegions();
    });
    clearRegionsAction_ = menuFit->addAction(tr("&Clear Fit Regions"), this, [this] {
        fitRegions_.clear();
        showFitRegions();
    });
    clearRegionsAction_->setObjectName(QStringLiteral("actionClearFitRegions"));
    clearRegionsAction_->setStatusTip(tr("Ctrl+drag on the plot picks the regions a fit compares"));
    clearRegionsAction_->setEnabled(false);
}

void MainForm::clearFitRegions() {
    if (fitRegions_.empty()) return;
    fitRegions_.clear();
    showFitRegions();
}

void MainForm::dragShift(int index, double ppm) {
    if (index < 0 || index >= store_.labels.size() || exchange_) return;
    dragging_ = true;
    if (!molecule_) {
        // The table's own editor, so the value and its re-run are as typed.
        if (auto* editor = qobject_cast<tableSpinBox*>(parametersTable->cellWidget(index, 1)))
            editor->setValue(ppm);
        return;
    }
    const std::string label = store_.labels[index].toStdString();
    for (tessaly::SpinGroup& group : molecule_->groups)
        if (group.label == label && group.nucleus == molecule_->observe) {
            group.shift = ppm;
            group.shiftError.reset();
            moleculeEditor_->setSystem(*molecule_);
            markModified();
            rerunMolecule();
            return;
        }
}

void MainForm::showFitRegions() {
    QList<QPair<double, double>> shaded;
    QStringList ranges;
    for (const auto& [low, high] : fitRegions_) {
        shaded.append({low, high});
        ranges << QStringLiteral("%1–%2").arg(low, 0, 'f', 3).arg(high, 0, 'f', 3);
    }
    plot2D->setShadedRegions(shaded);
    clearRegionsAction_->setEnabled(!fitRegions_.empty());
    statusBar()->showMessage(fitRegions_.empty() ? tr("No fit regions: a fit compares the range it is given")
                                                 : tr("Fit regions %1 ppm").arg(ranges.join(QStringLiteral(", "))));
}

void MainForm::moleculeEdited(const tessaly::SpinSystem& system) {
    if (!molecule_) return;
    tessaly::SpinSystem edited = *molecule_;
    edited.groups = system.groups;
    edited.couplings = system.couplings;
    // A refused entry offers the system as it was: no change.
    if (sameSnapshot({edited, true, std::nullopt}, {*molecule_, true, std::nullopt})) return;
    molecule_ = std::move(edited);
    markModified();
    endEdit();  // each entry of the editor is complete when offered
    rerunMolecule();
}

void MainForm::rerunMolecule() {
    if (simulated_ && molecule_) runMolecule();
}

void MainForm::runMolecule() {
    if (exchange_)
        requestRun([system = currentExchange()] { return tessaly::run_exchange_simulation(system); });
    else
        requestRun([system = *molecule_, flips = !lineList_->isHidden()] {
            return withFlips(tessaly::run_simulation(system), system, flips);
        });
}

void MainForm::requestRun(MoleculeRunner::Job job) {
    moleculeRunner_->request(std::move(job), ++generation_);
}

void MainForm::resimulate(bool fitView) {
    runReportingErrors([this] {
        if (!molecule_) readParameters();
        simulate();
    });
    if (fitView && molecule_)
        fitViewAt_ = generation_;  // once its run is shown
    else if (fitView)
        plot2D->setData(&store_);
    plot2D->update();
}

void MainForm::showRun(tessaly::SimulationRun& run) {
    commitSpectrum(run.acquisition, run.yvector);
    shownLines_ = run.lines;
    shownGroups_ = run.groups;
    shownFlips_ = std::move(run.flips);
    lineList_->setLines(shownLines_, run.acquisition, shownGroups_, shownFlips_);
    // The markers: the observed groups at their shifts.
    store_.parameters.kill();
    store_.labels.clear();
    if (!run.groups.empty()) {
        store_.parameters.create(int(run.groups.size()), 1, 0.0);
        for (size_t i = 0; i < run.groups.size(); ++i) {
            store_.parameters(int(i), 0) = run.groups[i].shift;
            store_.labels << QString::fromStdString(run.groups[i].label);
        }
    }
    if (!run.warning.empty()) statusBar()->showMessage(QString::fromStdString(run.warning));
}

bool MainForm::saveSystem(const QString& path) {
    QString failure;
    try {
        const std::string json = exchange_ ? tessaly::exchange_system_json(currentExchange())
                                           : tessaly::spin_system_json(currentSystem());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(json.data(), qint64(json.size())) != qint64(json.size()) || !file.commit())
            failure = path + QStringLiteral(": ") + file.errorString();
    } catch (const std::exception& e) {  // a system the file cannot hold, such as two equal labels
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), failure);
        return false;
    }
    setCurrentFile(path);
    return true;
}

void MainForm::fileExport() {
    if (store_.yvector.empty()) {
        QMessageBox::information(this, tr("Export"),
                                 tr("Simulate first: there is no spectrum to export yet."));
        return;
    }
    ExportDialog dialog(this, plot2D->size());
    if (dialog.exec() != QDialog::Accepted) return;
    const QString base =
        currentFile_.isEmpty() ? QStringLiteral("spectrum") : QFileInfo(currentFile_).completeBaseName();
    QString path = QFileDialog::getSaveFileName(this, tr("Export"), base + QLatin1Char('.') + dialog.suffix(),
                                                dialog.fileFilter());
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + dialog.suffix();
    exportTo(path, dialog.format(), dialog.pictureSize());
}

bool MainForm::exportTo(const QString& path, tessaly::ExportFormat format, const QSize& size) {
    QString failure;
    try {
        const QString title =
            currentFile_.isEmpty() ? QStringLiteral("spectrum") : QFileInfo(currentFile_).completeBaseName();
        PlotView view = plot2D->view();
        view.setSize(size.width(), size.height());
        const QByteArray bytes = exportBytes(format, store_, plot2D->decorations(), view, title);
        QSaveFile file(path);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit())
            failure = path + QStringLiteral(": ") +
                      (bytes.isEmpty() ? tr("nothing could be drawn") : file.errorString());
    } catch (const std::exception& e) {  // memory
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), failure);
        return false;
    }
    statusBar()->showMessage(tr("Exported %1").arg(QFileInfo(path).fileName()));
    return true;
}

void MainForm::setCurrentFile(const QString& path) {
    endEdit();
    undoStack_->setClean();
    currentFile_ = path;
    setWindowTitle(tr("%1[*] — Tessaly").arg(QFileInfo(path).fileName()));
    setWindowModified(false);
    recentSystems_->add(path);
}

void MainForm::createPlotCopy() {
    // Ctrl+C on the plot copies the picture; a click gives the plot the focus for it.
    plot2D->setFocusPolicy(Qt::ClickFocus);
    auto* copy = new QAction(tr("Copy Plot"), plot2D);
    copy->setObjectName(QStringLiteral("actionCopyPlot"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    plot2D->addAction(copy);
    connect(copy, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setImage(plot2D->grab().toImage()); });
}

void MainForm::createLineList() {
    lineList_ = new LineListDock(this);
    lineList_->setObjectName(QStringLiteral("lineList"));
    addDockWidget(Qt::RightDockWidgetArea, lineList_);
    lineList_->hide();
    menuView->addAction(lineList_->toggleViewAction());
    connect(lineList_, &LineListDock::lineSelectionChanged, this, [this](const QList<double>& hz) {
        QList<double> ppm;
        for (double f : hz) ppm << f / store_.frequency;
        plot2D->setHighlightedLines(ppm);
    });
}

void MainForm::createViewActions() {
    // After the line list's entry, which comes first.
    menuView->addSeparator();
    QAction* lines = menuView->addAction(tr("&Zoom to Lines"), this, &MainForm::zoomToLines);
    lines->setObjectName(QStringLiteral("actionZoomToLines"));
    QAction* range = menuView->addAction(tr("Set &Range…"), this, &MainForm::setViewRange);
    range->setObjectName(QStringLiteral("actionSetRange"));
}

void MainForm::zoomToLines() {
    // 0.1 % of the tallest line: the wings of every line, not the noise of the
    // baseline; 5 % of the width on each side keeps the outer lines off the edges.
    constexpr double kLineFraction = 1e-3;
    constexpr double kMargin = 0.05;
    if (const auto range = linesXRange(store_.xvector, store_.yvector, kLineFraction, kMargin))
        plot2D->showXRange(range->first, range->second);
}

bool MainForm::frameGroup(const QString& label) {
    const std::string name = label.toStdString();
    const auto found = std::find_if(shownGroups_.begin(), shownGroups_.end(),
                                    [&name](const tessaly::TableGroup& g) { return g.label == name; });
    if (found == shownGroups_.end() || store_.frequency <= 0.0) return false;
    const int group = int(found - shownGroups_.begin());
    // The group's lines down to 0.1 % of its strongest: its whole multiplet,
    // not the wings of its neighbours'.
    constexpr double kLineFraction = 1e-3;
    double strongest = 0.0;
    for (const tessaly::BlockLine& line : shownLines_)
        if (tessaly::nearest_group(shownGroups_, line.frequency / store_.frequency) == group)
            strongest = std::max(strongest, line.intensity);
    if (!(strongest > 0.0)) return false;
    double low = INFINITY, high = -INFINITY;
    for (const tessaly::BlockLine& line : shownLines_)
        if (line.intensity >= kLineFraction * strongest &&
            tessaly::nearest_group(shownGroups_, line.frequency / store_.frequency) == group) {
            low = std::min(low, line.frequency);
            high = std::max(high, line.frequency);
        }
    // Room for the outer lines' shape: five widths or 10 % of the multiplet.
    const double margin = std::max(5.0 * settings().lineWidth, 0.1 * (high - low));
    const double unit = store_.units == 1 ? 1.0 : 1.0 / store_.frequency;
    return plot2D->showXRange((low - margin) * unit, (high + margin) * unit);
}

void MainForm::setViewRange() {
    if (store_.yvector.empty()) return;
    const QString unit = store_.units == 1 ? tr("Hz") : tr("ppm");
    const int decimals = store_.units == 1 ? 2 : 4;
    const double low = plot2D->dataXMin(), high = plot2D->dataXMax();
    bool ok = false;
    const double from = QInputDialog::getDouble(this, tr("Set Range"), tr("From (%1):").arg(unit),
                                                plot2D->viewXMax(), low, high, decimals, &ok);
    if (!ok) return;
    const double to = QInputDialog::getDouble(this, tr("Set Range"), tr("To (%1):").arg(unit),
                                              plot2D->viewXMin(), low, high, decimals, &ok);
    if (!ok) return;
    if (!plot2D->showXRange(from, to))
        statusBar()->showMessage(tr("The range needs two different ends."));
}

// ---------------------------------------------------------------------------
// Coupling table

void MainForm::readParameters() {
    store_.parameters.kill();
    store_.labels.clear();
    const int rows = parametersTable->rowCount();
    const int values = parametersTable->columnCount() - 1;
    store_.parameters.create(rows, values, 0.0);  // an empty table throws InvalidParameter here
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < values; ++k) store_.parameters(i, k) = cellValue(i, k + 1);
    }
    for (int i = 0; i < rows; ++i) {
        if (const QTableWidgetItem* item = parametersTable->item(i, 0)) store_.labels << item->text();
    }
}

double MainForm::cellValue(int row, int column) const {
    if (const auto* editor = qobject_cast<tableSpinBox*>(parametersTable->cellWidget(row, column)))
        return editor->value();
    if (const QTableWidgetItem* item = parametersTable->item(row, column)) return item->text().toDouble();
    return 0.0;
}

void MainForm::updateTable() {
    rebuildPending_ = false;
    // Capture what the table holds now, so that values survive a change of shape.
    if (parametersTable->rowCount() > 0 && parametersTable->columnCount() > 1) {
        readParameters();
    } else {
        store_.parameters.kill();
        store_.labels.clear();
    }
    buildTable();
}

void MainForm::buildTable() {
    const quorvex::Matrix<double>& old = store_.parameters;
    auto oldValue = [&old](int i, int k) {
        return i < int(old.rows()) && k < int(old.cols()) ? old(i, k) : 0.0;
    };

    const QSignalBlocker quiet(parametersTable);  // building the table is no edit
    parametersTable->clear();
    const int n = spinsSpinBox->value();
    parametersTable->setRowCount(n);
    parametersTable->setColumnCount(n + 2);
    QStringList headers{QStringLiteral(" "), tr("Shift / ppm")};
    for (int i = 0; i < n; ++i) {
        const QString label = i < store_.labels.size() ? store_.labels[i] : QString(QChar('A' + i));
        headers << label;
        addLabelItem(i, label);
        addEditor(i, 1, 0, oldValue(i, 0));
        for (int j = 0; j < n; ++j) {
            if (j < i)
                addEditor(i, j + 2, 1, oldValue(i, j + 1));
            else
                addBlankItem(i, j + 2);
        }
    }
    parametersTable->setHorizontalHeaderLabels(headers);
    parametersTable->resizeRowsToContents();
    chainEditorFocus();
}

void MainForm::chainEditorFocus() {
    // Tab goes from editor to editor, row by row, never through the grey blanks.
    parametersTable->setTabKeyNavigation(false);
    QWidget* previous = nullptr;
    for (int row = 0; row < parametersTable->rowCount(); ++row)
        for (int column = 1; column < parametersTable->columnCount(); ++column) {
            QWidget* editor = parametersTable->cellWidget(row, column);
            if (!editor) continue;
            if (previous) setTabOrder(previous, editor);
            previous = editor;
        }
}

void MainForm::addLabelItem(int row, const QString& label) {
    auto* item = new QTableWidgetItem(label);
    item->setBackground(QColor(Qt::yellow));
    item->setToolTip(tr("You can type a new label here"));
    parametersTable->setItem(row, 0, item);
}

void MainForm::addBlankItem(int row, int column) {
    auto* item = new QTableWidgetItem(QStringLiteral(" "));
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(Qt::lightGray));
    parametersTable->setItem(row, column, item);
}

void MainForm::addEditor(int row, int column, int kind, double value) {
    const double step = kind == 0 ? store_.shiftIncrement : store_.couplingIncrement;
    auto* editor = new tableSpinBox(this, kind, step, value);
    parametersTable->setCellWidget(row, column, editor);
    connect(editor, &QDoubleSpinBox::valueChanged, this, &MainForm::cellWidgetChanged);
    connect(editor, &tableSpinBox::stepChanged, this, &MainForm::changeTableIncrement);
    // Queued: an editor that loses the focus because the table is rebuilt
    // says so in the middle of the rebuild.
    connect(editor, &QAbstractSpinBox::editingFinished, this, &MainForm::endEdit, Qt::QueuedConnection);
}

void MainForm::cellChangedActivated(int /*row*/, int column) {
    markModified();
    if (column == 0)
        scheduleTableRebuild();  // the coupling headers show the labels
    else
        rerunFromTable();
}

void MainForm::cellWidgetChanged(double /*value*/) {
    cellChangedActivated(0, 1);
}

void MainForm::scheduleTableRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // We are inside the table's cellChanged for the label item, which the
    // rebuild deletes while the item view still uses it after we return; an
    // error box of the re-run would spin an event loop in there too. So both
    // wait until control is back in the event loop. A rebuild that happens
    // before then (spin count) has done both already.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!rebuildPending_) return;
            updateTable();
            rerunFromTable();
        },
        Qt::QueuedConnection);
}

void MainForm::changeTableIncrement(double step, int kind) {
    if (kind == 0)
        store_.shiftIncrement = step;
    else
        store_.couplingIncrement = step;
    updateTable();
}

void MainForm::on_spinsSpinBox_valueChanged(int /*value*/) {
    markModified();
    updateTable();
    rerunFromTable();
}

// ---------------------------------------------------------------------------
// Simulation driver

void MainForm::on_applyButton_clicked() {
    const bool done = runReportingErrors([this] {
        if (!molecule_) readParameters();
        simulate();
        if (molecule_)
            fitViewAt_ = generation_;  // once its run is shown
        else
            plot2D->setData(&store_);
    });
    if (done) simulated_ = true;
    updateFitAction();
}

void MainForm::simulate() {
    if (molecule_) {
        // On the worker, by the path tessaly-sim takes, so that both give
        // the same numbers; the spectrum shown stays until it is done.
        runMolecule();
        return;
    }
    const WaitCursor busy;
    const tessaly::Acquisition acq = tessaly::acquisition_of(settings());
    // Computed aside and committed whole: a run that fails leaves the store
    // with the last good spectrum and the abscissa and settings it belongs to.
    tessaly::SimulationResult run = tessaly::simulate(store_.parameters, acq);
    commitSpectrum(acq, run.spectrum);
    std::vector<tessaly::TableGroup> groups;
    for (int i = 0; i < int(store_.parameters.rows()); ++i)
        groups.push_back({i < store_.labels.size() ? store_.labels[i].toStdString() : std::string(),
                          store_.parameters(i, 0)});
    shownLines_ = tessaly::lines_of(run.transitions, run.spins);
    shownGroups_ = std::move(groups);
    // Each line's spin flip, from the block path's eigenvectors: under a
    // millisecond for the table's 7 protons.
    shownFlips_ = tessaly::line_flips(tessaly::proton_system(store_.parameters, settings()));
    lineList_->setLines(shownLines_, acq, shownGroups_, shownFlips_);
    shownGeneration_ = ++generation_;  // a molecule's run still on its way is older
}

void MainForm::commitSpectrum(const tessaly::Acquisition& acq, quorvex::List<double>& yvector) {
    // The abscissa depends on these three alone, and a table edit re-runs
    // with all of them unchanged.
    const bool sameAxis = store_.np == acq.np && store_.frequency == acq.frequency &&
                          store_.swHz == acq.swHz && store_.xvector.size() == unsigned(acq.np);
    store_.np = acq.np;
    store_.frequency = acq.frequency;
    store_.swHz = acq.swHz;
    if (!sameAxis) create_xvector();
    store_.yvector.swap(yvector);
    ++store_.revision;
}

void MainForm::create_xvector() {
    tessaly::Acquisition acq;
    acq.np = store_.np;
    acq.frequency = store_.frequency;
    acq.swHz = store_.swHz;
    const auto units = store_.units == 1 ? tessaly::AxisUnits::Hz : tessaly::AxisUnits::Ppm;
    tessaly::fill_abscissa(store_.xvector, store_.np, tessaly::abscissa_step(acq, units));
}

tessaly::SpectrumSettings MainForm::settings() const {
    if (molecule_) return molecule_->settings;
    tessaly::SpectrumSettings s;
    s.frequency = frequencySpinBox->value();
    s.lineWidth = lwSpinBox->value();
    s.pointsK = pointsK_;
    s.widthPpm = swPpm_;
    return s;
}

void MainForm::createLor(quorvex::List<double>& lineshape) {
    tessaly::fill_lorentzian(lineshape, lwSpinBox->value(), store_.swHz / store_.np);
}

void MainForm::changeUnits(int units) {
    store_.units = units;
    plot2D->xUnits = units ? QStringLiteral("Hz") : QStringLiteral("ppm");
    // Before the first run there is no abscissa to convert; the first run
    // builds it in the new units.
    if (store_.yvector.empty()) {
        plot2D->update();
        return;
    }
    const double factor = units ? store_.frequency : 1.0 / store_.frequency;
    create_xvector();
    plot2D->findLimits();
    plot2D->scaleViewX(factor);
    plot2D->update();
}

void MainForm::on_lwSpinBox_valueChanged(double value) {
    markModified();
    if (molecule_) molecule_->settings.lineWidth = value;
    if (!simulated_) return;
    resimulate(false);
}

void MainForm::on_frequencySpinBox_valueChanged(double value) {
    markModified();
    if (molecule_) molecule_->settings.frequency = value;
    if (!simulated_) return;
    const double ratio = value / store_.frequency;
    runReportingErrors([this, ratio] {
        simulate();
        // In Hz the same shifts now lie at other numbers: keep the same region
        // in view (a molecule's run is not done yet: its view stays).
        if (store_.units == 1 && !molecule_) {
            plot2D->findLimits();
            plot2D->scaleViewX(ratio);
        }
    });
    plot2D->update();
}

void MainForm::rerunFromTable() {
    if (!simulated_) return;
    runReportingErrors([this] {
        readParameters();
        simulate();
    });
    plot2D->update();
}

bool MainForm::runReportingErrors(const std::function<void()>& run) {
    try {
        run();
        return true;
    } catch (const quorvex::MatrixException& e) {
        QMessageBox::critical(this, tr("Error"), QString::fromStdString(e.message));
    } catch (const std::exception& e) {
        // Not the library's (memory, for one): still no exception may leave a slot.
        QMessageBox::critical(this, tr("Error"), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// ---------------------------------------------------------------------------
// Menus and status bar

bool MainForm::openMeasuredSpectrum(const QString& path) {
    if (!measured_->open(path, currentSystem())) return false;
    recentMeasured_->add(path);
    actionClearMeasured->setEnabled(true);
    updateFitAction();
    return true;
}

void MainForm::clearMeasuredSpectrum() {
    measured_->clear();
    clearFitRegions();  // picked on the spectrum now gone
    actionClearMeasured->setEnabled(false);
    updateFitAction();
}

void MainForm::updateFitAction() {
    // Rates are fitted by tessaly-sim fit; the window fits spin systems.
    actionFit->setEnabled(measured_->isOpen() && simulated_ && !exchange_);
}

void MainForm::fitToMeasured() {
    if (!measured_->isOpen() || !simulated_ || exchange_) return;
    const double unit = store_.units == 1 ? store_.frequency : 1.0;
    measured_->fit(currentSystem(), plot2D->viewXMin() / unit, plot2D->viewXMax() / unit, fitRegions_);
}

void MainForm::previewFit(const tessaly::FitResult& result, const QString& note) {
    // The fitted spectrum in place of the start's, over the measured one,
    // until the user decides.
    if (molecule_) {
        requestRun([fitted = result.fitted] { return tessaly::run_simulation(fitted); });
    } else {
        runReportingErrors([this, &result] {
            tessaly::SimulationRun run = tessaly::run_simulation(result.fitted);
            showRun(run);
        });
        plot2D->update();
    }
    auto* dialog = new FitPreviewDialog(this, result, note);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, result] { applyFit(result); });
    connect(dialog, &QDialog::rejected, this, [this] { resimulate(false); });
    dialog->open();
}

void MainForm::applyFit(const tessaly::FitResult& result) {
    // Exact: where the table cannot hold a fitted value, the molecule editor takes the system.
    endEdit();
    takeSystem(result.fitted);
    markModified();
    recordChange(tr("Apply fit"));
    ++editSerial_;
    resimulate(false);
}

void MainForm::fileParameters() {
    parametersDialog dialog(this);
    dialog.swSpinBox->setValue(swPpm_);
    dialog.npSpinBox->setValue(pointsK_);
    if (dialog.exec() != QDialog::Accepted) return;
    markModified();
    swPpm_ = dialog.swSpinBox->value();
    pointsK_ = dialog.npSpinBox->value();
    if (molecule_) {
        molecule_->settings.widthPpm = swPpm_;
        molecule_->settings.pointsK = pointsK_;
    }
    if (simulated_) resimulate(true);
    followPointSpacing();
}

void MainForm::followPointSpacing() {
    // A line narrower than one point cannot be drawn; raising the bound may
    // raise the width, which re-runs like any width change. The bound stays
    // within what the field holds: its two decimals would round a spacing
    // below 0.005 Hz to a width of 0 (a line of NaN), and a spacing above the
    // widest line would drag the maximum up with it for good.
    const double spacing = frequencySpinBox->value() * swPpm_ / (pointsK_ * 1024);
    lwSpinBox->setMinimum(std::clamp(spacing, kNarrowestLine, lwSpinBox->maximum()));
}

void MainForm::filePrint() {
    if (store_.yvector.empty()) return;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    if (dialog.exec() == QDialog::Accepted) printPlot(*plot2D, printer);
}

void MainForm::fileExit() {
    close();
}

void MainForm::helpAbout() {
    aboutForm about(this);
    about.exec();
}

void MainForm::updateStatusBar(const QString& text) {
    statusBar()->showMessage(text);
}

void MainForm::showReadout(double x) {
    if (std::isnan(x) || store_.yvector.empty()) {
        readout_->clear();
        return;
    }
    QString text = readoutText(readoutAt(x, store_, plot2D->traces(), plot2D->view()));
    // The line under the pointer, when one is within reach: a line width or
    // three pixels, whichever is wider.
    const double hz = store_.units == 1 ? x : x * store_.frequency;
    const double perPixel = plot2D->xPerPixel() * (store_.units == 1 ? 1.0 : store_.frequency);
    const double reach = std::max(settings().lineWidth, 3.0 * std::fabs(perPixel));
    const tessaly::BlockLine* nearest = nullptr;
    for (const tessaly::BlockLine& line : shownLines_)
        if (std::fabs(line.frequency - hz) <= reach &&
            (!nearest || std::fabs(line.frequency - hz) < std::fabs(nearest->frequency - hz)))
            nearest = &line;
    if (nearest && store_.frequency > 0.0) {
        const int group = tessaly::nearest_group(shownGroups_, nearest->frequency / store_.frequency);
        text += tr("   line %1 Hz").arg(nearest->frequency, 0, 'f', 2);
        if (group >= 0) text += QStringLiteral(" ") + QString::fromStdString(shownGroups_[size_t(group)].label);
        for (const tessaly::FlippedLine& flipped : shownFlips_)
            if (std::fabs(flipped.frequency - nearest->frequency) < 1e-6 && !flipped.flip.empty()) {
                text += QStringLiteral(" ") + QString::fromStdString(flipped.flip);
                break;
            }
    }
    readout_->setText(text);
}
