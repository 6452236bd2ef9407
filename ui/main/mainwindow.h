// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window FRM1_LAB_MID: the student's bench with the generator, the
// averager, the analyzer and the read-outs.

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "ui/main/benchhost.h"
#include "ui/main/journalstore.h"
#include "ui/main/mainlayout.h"
#include "ui/main/report.h"
#include "core/benchmodel.h"
#include "core/benchsession.h"
#include "core/session.h"
#include "core/state.h"
#include "ui/common/style.h"

namespace estlab {

class BusyPointer;
class GrForm;
class GistoGR;
class About;

struct StartupOptions {
    std::uint64_t seed = 0;                // the one seeding of the run
    std::filesystem::path coefficientDir;  // folder of the files "5" … "100"
    std::optional<int> variant = {};       // the lab's variant the seed came from
    // An experiment to replay in place of the start-up (its seed and variant
    // in place of the two above); one that replays as it recorded.
    std::shared_ptr<const Journal> journal = {};
    // Where the bench keeps its journal; the user's data folder when empty.
    QString journalFolder = {};
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window and runs the whole start-up: seeding, the lists, the
    // task check mark, the true mean and the first signal.
    MainWindow(ExperimentState& state, const StartupOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    ExperimentState& state() { return state_; }
    const MainControls& controls() const { return ui_; }
    // The folder the coefficient files are read from.
    const std::filesystem::path& coefficientDir() const { return options_.coefficientDir; }
    // The commands and the runs they made.
    const Experiment& experiment() const { return model_.experiment(); }
    // The bench's rules and what they show; the window binds to it.
    const BenchModel& model() const { return model_; }
    // The bench model with what the result windows keep around it.
    BenchSession& session() { return session_; }

    // Opens the chart window (loading it first if needed), not modal.
    void showGraph();

    // The result windows are loaded on demand; nullptr while not loaded.
    GrForm* graphWindow() const;
    GrForm* loadGraphWindow();
    void unloadGraphWindow();
    GistoGR* coverageWindow() const;
    GistoGR* loadCoverageWindow();
    void unloadCoverageWindow();

    // What the result windows read and write on this window.
    ResultHost& resultHost() { return host_; }

    // The about window while it is open, else nullptr.
    About* aboutWindow() const;

    // The lab's variant the bench was started with, if any.
    std::optional<int> variant() const { return options_.variant; }

    // The report of the menu "Печать" as it stands now.
    LabReport labReport();

    // A result window wrote one of the bench's read-outs.
    void showWindowReadout(WindowReadout readout, const QString& text);
    // The coverage cursor moved (the session journaled it).
    void coverageCursorJournaled();
    // The chart of the display shown, for the chart window to draw.
    // The chart of the display shown, for the chart window to draw (and the
    // session to keep).
    ChartContent chartToDraw() { return model_.drawChart(); }

    // Shows the result windows the bench had open when its journal was
    // saved; for a bench built from a journal, once it is shown.
    void showResultWindows();

    // Reads a journal and replays it aside: on success the owner builds the
    // bench anew from it (journalChosen); otherwise a message names the file
    // and line and the bench stays as it was. Whether it was accepted.
    // The message opens over `parent`, or the window a menu item's box opens
    // over when none is given.
    bool openJournal(const QString& path, QWidget* parent = nullptr);
    // The journal openJournal accepted last, for the owner.
    std::shared_ptr<const Journal> chosenJournal() const { return chosenJournal_; }
    // Where this bench keeps its journal.
    const JournalStore& journalStore() const { return store_; }

signals:
    // "Задания" → "Вариант…" was answered: the experiment is to start anew
    // from that variant. The owner of the bench builds it again.
    void variantChosen(int variant);
    // A journal was opened: the owner builds the bench anew from chosenJournal().
    void journalChosen();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc presses "Выход". It reaches the window only when no control and
    // no open drop-down list or menu took it first.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillLists();
    void connectHandlers();
    // Shows what the model answered and shows now; `busy`, the pointer a
    // command ran under, stays on over the command's messages.
    void apply(const BenchAnswer& answer, BusyPointer* busy = nullptr);
    void applyView();
    // Runs a command of the model under the busy pointer and applies it.
    template <typename Command>
    void runCommand(Command command);

    void onGenerate();
    void onExit();

    void onAverage();
    void onDisplayChosen(DisplayCode display);
    void onTaskChosen(TaskCode task);
    void onHelp();
    void onAbout();
    void onReset();
    void onSeveralCurves();
    void onStudy();
    void onVariant();
    void onManual();
    void onPrintReport();
    void onSaveReport();
    void onSaveJournal();
    void onOpenJournal();
    void onRestoreJournal();
    // Keeps the journal in the user's data folder after an action.
    void keepJournal();
    void keepJournalSoon();
    // The commands that must wait while a study runs (they would start the
    // bench anew or read half-made results under it).
    void setStudyRunning(bool running);
    // The menu items with a key of their own work from the result windows
    // too: a chart window is the active one after it draws.
    void lendShortcuts(QWidget& resultWindow) const;
    // The window a box or dialog of a menu item opens over.
    QWidget* dialogParent();

    ExperimentState& state_;
    StartupOptions options_;
    BenchSession session_;
    BenchModel& model_ = session_.model();
    MainControls ui_;
    QPointer<GrForm> graph_;
    QPointer<GistoGR> coverage_;
    QPointer<About> about_;
    BenchHost host_{*this};
    bool closing_ = false;  // the window has been closed; a running study stops
    bool applying_ = false;  // the window shows the model's texts: no change to report
    bool studying_ = false;  // a study runs: its journal entry is not complete
    bool keepPending_ = false;  // the journal is to be kept when the events waiting are handled
    JournalStore store_;
    std::shared_ptr<const Journal> chosenJournal_;
};

}  // namespace estlab
