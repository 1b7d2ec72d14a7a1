// MainForm: the main window. Holds the application's state between user
// actions (the DataStore shown by the plot, the acquisition settings, whether
// a simulation has succeeded yet) and turns widget signals into table
// rebuilds and simulation runs. The numerics live in the simulation library.
#ifndef TESSALY_APP_MAINFORM_H
#define TESSALY_APP_MAINFORM_H

#include <QMainWindow>
#include <functional>
#include <optional>

#include "fit/fit.h"
#include "plot/datastore.h"
#include "quorvex/base/list.h"
#include "session/exportformat.h"
#include "simulation/acquisition.h"
#include "app/moleculerunner.h"
#include "app/systemchange.h"
#include "simulation/linelist.h"
#include "simulation/linetable.h"
#include "simulation/spinsystem.h"
#include "ui_mainwindow.h"

class LineListDock;
class QLabel;
class MeasuredWorkflow;
class ExchangePanel;
class MoleculeEditor;
class QUndoStack;
namespace tessaly {
struct SimulationRun;
}
class RecentFiles;
class tableSpinBox;

class MainForm : public QMainWindow, public Ui::MainWindow {
    Q_OBJECT

  public:
    explicit MainForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    // The children lose the window's slots first: closing them (a field
    // losing the focus ends an edit) must not reach a window half destroyed.
    ~MainForm() override;

    const DataStore& dataStore() const { return store_; }
    LineListDock* lineList() const { return lineList_; }
    bool isSimulated() const { return simulated_; }
    MoleculeEditor* moleculeEditor() const { return moleculeEditor_; }
    QUndoStack* undoStack() const { return undoStack_; }
    // Whether the molecule editor, not the coupling table, holds the system.
    bool inMoleculeEditor() const { return molecule_.has_value(); }
    // Whether the system is one under exchange (its first species in the
    // molecule editor, read only; its rates in the exchange panel).
    bool inExchange() const { return exchange_.has_value(); }
    ExchangePanel* exchangePanel() const { return exchangePanel_; }

  public slots:
    void readParameters();
    void updateTable();
    void cellChangedActivated(int row, int column);
    void cellWidgetChanged(double value);
    void on_applyButton_clicked();
    void simulate();
    void create_xvector();
    void createLor(quorvex::List<double>& lineshape);
    void on_lwSpinBox_valueChanged(double value);
    void on_frequencySpinBox_valueChanged(double value);
    void on_spinsSpinBox_valueChanged(int value);

    // Reads a spin-system file into the spin count, the table and the
    // settings, as if typed; a file the window cannot show (or read) is
    // refused in the "Error" box and changes nothing. Unsaved changes are
    // offered for saving first (maybeSave); Cancel keeps them and opens
    // nothing. Returns whether it opened.
    bool openSystem(const QString& path);
    // With unsaved changes, asks Save / Discard / Cancel. Returns whether the
    // caller may go on: nothing unsaved, saved, or discarded.
    bool maybeSave();
    // Save and Save As; false when cancelled or not written.
    bool fileSave();
    bool fileSaveAs();
    // Writes the window's system to path, atomically; errors go to the
    // "Error" box. Returns whether it was written.
    bool saveSystem(const QString& path);
    // The window's system as the spin-system file holds it.
    tessaly::SpinSystem currentSystem();
    QString currentFile() const { return currentFile_; }
    // Writes the spectrum or the plot (at size, the present data range) to
    // path in format, atomically, with the writers tessaly-sim uses; errors
    // go to the "Error" box. Returns whether it was written.
    bool exportTo(const QString& path, tessaly::ExportFormat format, const QSize& size);

    // Reads a measured spectrum and shows it under the simulation; an
    // unreadable file is reported in the "Error" box and changes nothing.
    // Returns whether it was shown.
    bool openMeasuredSpectrum(const QString& path);
    void clearMeasuredSpectrum();

    void fileExport();
    // Asks what to vary and where, fits the system to the measured spectrum
    // on a worker thread behind a progress dialog with Cancel, then shows the
    // fitted spectrum and the result (fitFinished) in the "fitResult" dialog.
    // Apply takes the fitted values exactly (one step of Undo); Discard, a
    // cancelled or a failed fit leave the system as it was.
    void fitToMeasured();
    void fileParameters();
    void filePrint();
    void fileExit();
    void helpAbout();
    void updateStatusBar(const QString& text);
    // View › Zoom to Lines: frames every line of the spectrum.
    void zoomToLines();
    // View › Set Range: asks for the range in the present units.
    void setViewRange();
    // Frames the lines of the observed group labelled `label` (those nearer
    // its shift than any other group's); false when it has none shown.
    bool frameGroup(const QString& label);
    // Shows δ, ν and the intensities at abscissa x of the plot in the
    // status bar's readout; an empty readout for NaN.
    void showReadout(double x);
    QLabel* readout() const { return readout_; }
    void changeTableIncrement(double step, int kind);
    void changeUnits(int units);

    // The settings the fields and the Parameters dialog hold now (in the
    // molecule editor, exactly as the system holds them).
    tessaly::SpectrumSettings settings() const;

    // View › Molecule Editor: shows the system in the molecule editor (on)
    // or in the coupling table (off), which takes it only when it holds it
    // exactly; otherwise says why and stays. Returns whether the editor asked
    // for is the one shown.
    bool showMoleculeEditor(bool on);

  signals:
    // A fit started by fitToMeasured has ended, applied, cancelled or failed.
    void fitFinished();
    // A re-simulation of the molecule editor's system is shown, or failed.
    void moleculeSimulated();

  protected:
    void closeEvent(QCloseEvent* e) override;
    // A double click on a label of the coupling table frames that spin's
    // lines (a label is renamed by typing over it).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Takes `system` into the molecule editor as the window's system.
    void enterMoleculeEditor(tessaly::SpinSystem system);
    // Takes a system under exchange: its first species into the molecule
    // editor (read only), its processes into the exchange panel.
    void enterExchange(tessaly::ExchangeSystem system);
    // The system under exchange with the settings the fields hold.
    tessaly::ExchangeSystem currentExchange() const;
    // Takes `system` into the table, the spin count and the fields. (Both
    // take a copy: the caller's system may be the one they replace.)
    void showInTable(tessaly::SpinSystem system);
    // Puts `settings` into the fields and the Parameters dialog's values.
    void showSettings(const tessaly::SpectrumSettings& settings);
    // Shows the molecule editor or the table (and what goes with each).
    void showEditor(bool molecule);
    // Whether the fields show `settings` as they are; else *why says what not.
    bool fieldsHoldExactly(const tessaly::SpectrumSettings& settings, QString* why) const;
    // Puts `system` where it is held exactly: the table when it and the
    // fields can (and the molecule editor is not chosen), else the molecule editor.
    void takeSystem(const tessaly::SpinSystem& system);
    void moleculeEdited(const tessaly::SpinSystem& system);
    // Shows a finished run: spectrum, line list, markers of the observed groups.
    void showRun(tessaly::SimulationRun& run);
    // Takes a spectrum on `acq` into the store, its abscissa rebuilt when it changed.
    void commitSpectrum(const tessaly::Acquisition& acq, quorvex::List<double>& yvector);
    // The molecule's re-run after an edit, once simulated; runMolecule asks
    // for one at once.
    void rerunMolecule();
    void runMolecule();
    // Runs `job` on the runner under a new generation.
    void requestRun(MoleculeRunner::Job job);
    // Re-simulates the system shown, fitting the view to it when `fitView`:
    // the table's at once, a molecule's on the runner.
    void resimulate(bool fitView);
    void createMoleculeEditor();
    void createFitRegions();
    void clearFitRegions();
    // Moves the shift of the spin or group whose marker is `index` to `ppm`.
    void dragShift(int index, double ppm);
    void showFitRegions();
    // Every edit of the spin system or the settings marks the title until
    // saved and becomes a step of Undo once the edit is complete.
    void markModified();
    // Makes the change since the last step a step of Undo named `text`
    // (empty: named by the value changed); nothing when nothing changed, and
    // the mark then says again whether the system differs from the one saved.
    void recordChange(const QString& text = QString());
    // Ends the user's present edit: its change is recorded, and the next
    // change starts a step of its own.
    void endEdit();
    // Starts a fresh document on the system shown: no Undo history, no fit
    // regions, unmodified.
    void startDocument();
    // The field being edited takes what was typed into it, so that Undo and
    // Redo act on the edit as the user sees it.
    void commitFocusedField();
    SystemSnapshot snapshot();
    // Undo and Redo: shows `s` in its editor and re-simulates.
    void restoreSnapshot(const SystemSnapshot& s);
    void createEditActions();
    // Runs `run`; a library error is shown as the Simulate button shows it.
    // Returns whether it completed.
    bool runReportingErrors(const std::function<void()>& run);
    // The re-run after a table or spin-count edit; nothing before the first
    // successful Simulate click.
    void rerunFromTable();
    void scheduleTableRebuild();
    // Builds the table from the store's parameters and labels.
    void buildTable();
    void followPointSpacing();
    // Value of a numeric table cell: its editor, else its item's text, else 0.
    double cellValue(int row, int column) const;
    void addLabelItem(int row, const QString& label);
    void addBlankItem(int row, int column);
    void addEditor(int row, int column, int kind, double value);
    void createLineList();
    void createViewActions();
    void createFileActions();
    void setCurrentFile(const QString& path);
    void createPlotCopy();
    void updateFitAction();
    // Shows the fitted spectrum and the result with Apply and Discard.
    void previewFit(const tessaly::FitResult& result, const QString& note);
    void applyFit(const tessaly::FitResult& result);
    void chainEditorFocus();

    DataStore store_;
    LineListDock* lineList_ = nullptr;  // a child of the window
    bool simulated_ = false;
    int pointsK_ = 64;     // points of the spectrum in units of 1024
    double swPpm_ = 12.0;  // spectral width
    bool rebuildPending_ = false;
    RecentFiles* recentSystems_ = nullptr;   // a child of the window
    RecentFiles* recentMeasured_ = nullptr;  // a child of the window
    QString currentFile_;                   // the spin-system file last opened or saved
    MeasuredWorkflow* measured_ = nullptr;  // a child of the window
    QLabel* readout_ = nullptr;             // in the status bar, beside the messages
    MoleculeEditor* moleculeEditor_ = nullptr;  // in the table's place when it holds the system
    MoleculeRunner* moleculeRunner_ = nullptr;  // a child of the window
    // The fit's regions picked on the plot, in ppm, low first, none overlapping.
    std::vector<std::pair<double, double>> fitRegions_;
    QAction* clearRegionsAction_ = nullptr;
    // The lines of the spectrum shown and the observed groups they belong to.
    std::vector<tessaly::BlockLine> shownLines_;
    std::vector<tessaly::TableGroup> shownGroups_;
    std::vector<tessaly::FlippedLine> shownFlips_;  // the lines' spin flips, where known
    QAction* moleculeAction_ = nullptr;
    // The system, exact, while the molecule editor holds it; empty while the table does.
    std::optional<tessaly::SpinSystem> molecule_;
    std::optional<tessaly::ExchangeSystem> exchange_;  // with molecule_ its first species
    ExchangePanel* exchangePanel_ = nullptr;            // below the molecule editor
    // Every run asked for (and every table run) advances the generation; a
    // result is shown only when newer than the one shown and than the
    // system's last replacement, so a stale run never paints over a newer one.
    unsigned generation_ = 0;
    unsigned shownGeneration_ = 0;
    unsigned replacedAt_ = 0;
    unsigned fitViewAt_ = 0;  // the run whose result fits the view to itself; 0: none
    QUndoStack* undoStack_ = nullptr;  // a child of the window
    SystemSnapshot lastSnapshot_;      // the system as the last step of Undo left it
    bool snapshotPending_ = false;     // a step is to be recorded once the edit is complete
    bool restoring_ = false;           // Undo or Redo is putting a system back
    bool dragging_ = false;            // a marker or a rate slider is dragged: one step of Undo when let go
    unsigned editSerial_ = 0;          // the number of the user's present edit (SystemChange)
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
};

#endif
