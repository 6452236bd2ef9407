// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <QAction>
#include <QMenuBar>
#include <QCheckBox>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>

#include "core/datadir.h"
#include "ui/main/about.h"
#include "ui/main/manual.h"
#include "core/averaging.h"
#include "core/benchlists.h"
#include "core/chartcontent.h"
#include "core/generator.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "ui/common/messages.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/scopeexit.h"
#include "ui/main/variantdialog.h"
#include "ui/common/progress.h"
#include "core/spectrum.h"
#include "core/studies.h"

namespace estlab {

namespace {

const QString kTitleConfidence = QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (ДОВЕР. ИНТЕРВ.)");
const QString kTitleSko = QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (С.К.О.)");

QString text(const std::string& s) { return QString::fromStdString(s); }

std::string textOf(const QComboBox* box) { return box->currentText().toStdString(); }


// Adds the items and keeps the text the box showed before.
void addItems(QComboBox* box, const QStringList& items) {
    const QString shown = box->currentText();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(shown);
}

// Adds a list's items (core/benchlists.h) in their order.
void addListItems(QComboBox* box, const BenchList& list) {
    QStringList items;
    for (std::string_view item : list.items) {
        items << QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
    }
    addItems(box, items);
}

// The kind of the item whose text the kind list shows; 0 for a text typed
// into the list that is no item's.
int signalKindShown(const QComboBox* box) {
    const int item = box->findText(box->currentText());
    return item < 0 ? 0 : box->itemData(item).toInt();
}

}  // namespace

MainWindow::MainWindow(ExperimentState& state, const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      options_(options),
      experiment_(state, options.coefficientDir),
      ui_(BuildMainLayout(*this)) {
    fillLists();
    {
        BusyPointer busy;
        try {
            experiment_.startUp(options_.seed, textOf(ui_.ComSignal), textOf(ui_.ComTkorr));
        } catch (const CommandFailed& e) {
            ShowMessage(this, e.message());
            busy.restore();
        }
    }
    ui_.Label21->setText(text(formatGeneral(state_.TrueMean)));

    connectHandlers();
    ui_.ComN->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::fillLists() {
    addListItems(ui_.ComN, NList);
    addListItems(ui_.ComM, MList);

    ui_.menyYsred->setChecked(true);
    ui_.menyC_K_O_n->setChecked(false);
    ui_.menyC_K_O_time->setChecked(false);

    // Each kind's item carries its kind for the window's own decisions; the
    // generation reads the list's text.
    QStringList kinds;
    for (const SignalKindItem& k : SignalKindItems) kinds << QString::fromUtf8(k.text);
    addItems(ui_.ComSignal, kinds);
    int item = 0;
    for (const SignalKindItem& k : SignalKindItems) ui_.ComSignal->setItemData(item++, static_cast<int>(k.kind));
    addListItems(ui_.ComBeta, BetaList);
    addListItems(ui_.ComTkorr, CorrelationTimeList);
    addListItems(ui_.ComTysred, StepList);
}

void MainWindow::connectHandlers() {
    // The guard answers typing and pasting only; the program's own changes of
    // the texts pass unnoticed.
    for (QComboBox* box : ui_.lists()) {
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box] { onListTyped(box); });
    }

    auto clearStudy = [this] { state_.StudyReady = 0; };
    for (QComboBox* box : {ui_.ComN, ui_.ComM, ui_.ComTysred, ui_.ComTkorr}) {
        connect(box, &QComboBox::activated, this, clearStudy);
    }
    ui_.ComTkorr->installEventFilter(this);
    connect(ui_.ComSignal, &QComboBox::activated, this, &MainWindow::onSignalKindChosen);

    connect(ui_.BtnSignal, &QPushButton::clicked, this, &MainWindow::onBtnSignalClick);
    connect(ui_.ExitCommand, &QPushButton::clicked, this, &MainWindow::onExitClick);

    connect(ui_.StartCommand, &QPushButton::clicked, this, &MainWindow::onStartCommandClick);
    connect(ui_.ComBeta, &QComboBox::activated, this, &MainWindow::onComBetaClick);
    connect(ui_.C_K_O_Command, &QPushButton::clicked, this, &MainWindow::onCkoCommandClick);
    for (QRadioButton* option : ui_.options()) {
        connect(option, &QRadioButton::clicked, this, [this, option] { onDisplayChosen(option); });
    }
    connect(ui_.menyZad, &QMenu::aboutToShow, this, &MainWindow::onTaskMenuOpened);
    connect(ui_.menyYsred, &QAction::triggered, this, [this] { onTaskChosen(TaskAveraging); });
    connect(ui_.menyC_K_O_time, &QAction::triggered, this, [this] { onTaskChosen(TaskSkoVsStep); });
    connect(ui_.menyC_K_O_n, &QAction::triggered, this, [this] { onTaskChosen(TaskSkoVsN); });
    connect(ui_.menyHelp, &QAction::triggered, this, &MainWindow::onHelp);
    connect(ui_.menyAbout, &QAction::triggered, this, &MainWindow::onAbout);
    connect(ui_.menyVariant, &QAction::triggered, this, &MainWindow::onVariant);
    connect(ui_.menyManual, &QAction::triggered, this, &MainWindow::onManual);
    connect(ui_.menyPrintReport, &QAction::triggered, this, &MainWindow::onPrintReport);
    connect(ui_.menySaveReport, &QAction::triggered, this, &MainWindow::onSaveReport);
    connect(ui_.SbrCommand, &QPushButton::clicked, this, &MainWindow::onSbrCommandClick);
    connect(ui_.Check1, &QCheckBox::clicked, this, &MainWindow::onCheck1Click);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the correlation-time list for another control of the window
    // clears the study, changed or not. Opening its drop-down list (or any
    // other popup, such as a menu) and switching to another window do not
    // count: the focus comes back to the list from there.
    if (watched == ui_.ComTkorr && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool intoPopup = reason == Qt::PopupFocusReason || QApplication::activePopupWidget();
        if (!intoPopup && reason != Qt::ActiveWindowFocusReason) state_.StudyReady = 0;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        ui_.ExitCommand->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::onListTyped(QComboBox* box) {
    ShowMessage(this, Message::Keyboard);
    if (box == ui_.ComTkorr || box == ui_.ComTysred) box->setEditText(QStringLiteral("1"));
    if (box == ui_.ComTysred) state_.StudyReady = 0;
}

void MainWindow::onSignalKindChosen() {
    for (int i = 0; i <= 63; ++i) {
        state_.ProcessHistogram[i] = 0;
        state_.EstimateHistogram[i] = 0;
    }
    state_.StudyReady = 0;
    ui_.ComTkorr->setEnabled(signalKindShown(ui_.ComSignal) == KindGaussian);
}

bool MainWindow::generateSignal() {
    BusyPointer busy;
    try {
        experiment_.generate(textOf(ui_.ComSignal), textOf(ui_.ComTkorr));
    } catch (const CommandFailed& e) {
        ShowMessage(this, e.message());
        busy.restore();
        return false;
    }
    return true;
}

void MainWindow::onBtnSignalClick() {
    // A failed generation keeps the earlier signal, and with it every
    // display of it and of the results still held.
    if (!generateSignal()) return;
    // The new signal has no averaging yet: only the two displays of the
    // source signal stay available.
    for (QRadioButton* option :
         {ui_.OptDisper, ui_.OptTrust, ui_.OptProbab, ui_.OptGistoGR, ui_.OptS_K_O, ui_.OptSpecSR,
          ui_.OptYsred, ui_.OptGisExp, ui_.Option1, ui_.Option2, ui_.OptSigYsr}) {
        option->setEnabled(false);
    }
    // The coverage picture belongs to the signal just replaced.
    unloadCoverageWindow();
    if (state_.DisplayMode == ModeSignal || state_.DisplayMode == ModeSpectrum) {
        // The signal window's length follows the new correlation time.
        if (state_.DisplayMode == ModeSignal) state_.PointCount = SignalWindowPoints(state_.CorrelationTime);
        ShowGraph();
    }
}

// Showing the chart window draws the chart for the current display before
// this returns.
void MainWindow::ShowGraph() {
    BusyPointer busy;
    loadGraphWindow()->showAndDraw();
}

GrForm* MainWindow::graphWindow() const { return graph_.data(); }

GrForm* MainWindow::loadGraphWindow() {
    if (!graph_) {
        auto* window = new GrForm(host_, this);
        graph_ = window;
        lendShortcuts(*window);
        connect(window, &GrForm::unloaded, this, [this, window] {
            if (graph_ == window) graph_.clear();
        });
    }
    return graph_.data();
}

void MainWindow::unloadGraphWindow() {
    if (GrForm* window = graph_.data()) {
        graph_.clear();
        window->close();
    }
}

GistoGR* MainWindow::coverageWindow() const { return coverage_.data(); }

GistoGR* MainWindow::loadCoverageWindow() {
    if (!coverage_) {
        auto* window = new GistoGR(host_, this);
        coverage_ = window;
        lendShortcuts(*window);
        connect(window, &GistoGR::unloaded, this, [this, window] {
            if (coverage_ == window) coverage_.clear();
        });
    }
    return coverage_.data();
}

void MainWindow::unloadCoverageWindow() {
    if (GistoGR* window = coverage_.data()) {
        coverage_.clear();
        window->close();
    }
}

// An action's key works in every window it is added to; the coverage
// window's arrows and its other keys are not among these keys.
void MainWindow::lendShortcuts(QWidget& resultWindow) const {
    for (QAction* item : menuBar()->findChildren<QAction*>()) {
        if (!item->shortcut().isEmpty()) resultWindow.addAction(item);
    }
}

// A result window that is active when a menu item's key is pressed in it
// holds the box or dialog the item opens: the result windows stay on top,
// and a box of the bench would open under the one the student looks at.
QWidget* MainWindow::dialogParent() {
    QWidget* active = QApplication::activeWindow();
    if (active && (active == graph_.data() || active == coverage_.data())) return active;
    return this;
}

void MainWindow::onExitClick() {
    close();
    unloadGraphWindow();
    unloadCoverageWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
    unloadGraphWindow();
    unloadCoverageWindow();
    QMainWindow::closeEvent(event);
}

// "Усреднение": reads N, M, the step and the confidence probability, runs
// the averaging and shows its figures. A refused or failed run leaves every
// earlier result as it was.
void MainWindow::onStartCommandClick() {
    BusyPointer busy;
    try {
        experiment_.average(
            AveragingInputs{textOf(ui_.ComN), textOf(ui_.ComM), textOf(ui_.ComTysred), textOf(ui_.ComBeta)});
    } catch (const CommandFailed& e) {
        ShowMessage(this, e.message());
        busy.restore();
        return;
    }
    AveragingDone = 1;

    for (QRadioButton* option : {ui_.OptTrust, ui_.OptProbab, ui_.OptGisExp, ui_.Option1, ui_.Option2,
                                 ui_.OptGistoGR, ui_.OptSpecSR, ui_.OptSigYsr, ui_.OptYsred}) {
        option->setEnabled(true);
    }
    if (state_.RealizationCount > 100) ui_.OptDisper->setEnabled(true);

    ui_.Label16->setText(text(formatGeneral(state_.EstimateSko * state_.ConfidenceFactor)));
    ui_.Label12->setText(text(formatGeneral7(state_.VarianceEstimate)));
    ui_.FRM1Label6->setText(text(formatGeneral7(state_.VarianceOfVariance)));
    ui_.FRM1Label4->setText(text(formatGeneral(state_.GrandMean)));
    ui_.FRM1Label7->setText(text(formatGeneral(state_.EstimateSko)));

    refreshAfterAveraging();
}

void MainWindow::refreshAfterAveraging() {
    const std::int32_t N = state_.AveragedSampleCount;
    const std::int32_t M = state_.AveragedRealizationCount;
    switch (state_.DisplayMode) {
        case ModeDistribution:
            state_.PointCount = 100;
            ShowGraph();
            break;
        case ModeEstimateVariance:
            // A run of M <= 100 writes no block variances: the chart keeps
            // showing those of the run that wrote them.
            state_.PointCount = saturatedInt16(state_.VarianceRealizationCount);
            ShowGraph();
            break;
        case ModeCoverageConfidence:
        case ModeCoverage1:
        case ModeCoverage2:
        case ModeCoverage3: {
            loadCoverageWindow()->showAndDraw();
            break;
        }
        case ModeMean:
            state_.PointCount = saturatedInt16(static_cast<std::int64_t>(M) * N);
            ShowGraph();
            break;
        case ModeAveragedSpectrum:
        case ModeAveragedSignal:
            state_.PointCount = 512;
            ShowGraph();
            break;
        default:
            break;
    }
}

// Choosing a confidence probability from the list updates the factor and the
// half-width without a new run.
void MainWindow::onComBetaClick() {
    try {
        experiment_.chooseConfidence(textOf(ui_.ComBeta));
    } catch (const std::exception&) {
        return;  // list items always convert; a typed text waits for the next run
    }
    if (state_.DisplayMode == ModeConfidence || state_.DisplayMode == ModeEstimateVariance) ShowGraph();
    if (state_.EstimateSko > 0) {
        ui_.Label16->setText(text(formatGeneral(state_.EstimateSko * state_.ConfidenceFactor)));
    }
}

namespace {

// How a display choice sets the point count it stores with its code.
enum class PointRule {
    SignalWindow,       // 512 samples, or ten correlation times beyond 50
    SpectrumSegment,    // one segment of the spectrum estimate
    ProcessHistogram,   // the histogram's 100 bins
    BlockVariances,     // the block variances of the last run that wrote them
    AveragedN,          // N of the averaging shown
    AveragedProduct,    // M·N of the averaging shown (kept when beyond 16 bits)
    StudyPoints,        // the points of the current task's study
};

// What must be done before the display can show.
enum class Needs { Nothing, Averaging, AveragingOfTwoPoints, StudyOfTwoPoints };

enum class Shows { Chart, CoverageConfidence, CoverageSko };

struct DisplayChoice {
    QRadioButton* MainControls::*option;
    DisplayCode code;
    PointRule points;
    Needs needs;
    Shows shows;
};

// The thirteen option buttons of the analyzer.
constexpr DisplayChoice kDisplayChoices[] = {
    {&MainControls::OptSignal, ModeSignal, PointRule::SignalWindow, Needs::Nothing, Shows::Chart},
    {&MainControls::OptSpectr, ModeSpectrum, PointRule::SpectrumSegment, Needs::Nothing, Shows::Chart},
    {&MainControls::OptProbab, ModeDistribution, PointRule::ProcessHistogram, Needs::Averaging, Shows::Chart},
    {&MainControls::OptDisper, ModeEstimateVariance, PointRule::BlockVariances, Needs::Nothing, Shows::Chart},
    {&MainControls::OptTrust, ModeConfidence, PointRule::AveragedN, Needs::AveragingOfTwoPoints, Shows::Chart},
    {&MainControls::OptYsred, ModeMean, PointRule::AveragedN, Needs::AveragingOfTwoPoints, Shows::Chart},
    {&MainControls::OptGistoGR, ModeCoverageConfidence, PointRule::AveragedProduct, Needs::Nothing,
     Shows::CoverageConfidence},
    {&MainControls::OptS_K_O, ModeSko, PointRule::StudyPoints, Needs::StudyOfTwoPoints, Shows::Chart},
    {&MainControls::OptGisExp, ModeCoverage1, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageSko},
    {&MainControls::OptSpecSR, ModeAveragedSpectrum, PointRule::SpectrumSegment, Needs::Nothing, Shows::Chart},
    {&MainControls::OptSigYsr, ModeAveragedSignal, PointRule::SignalWindow, Needs::Nothing, Shows::Chart},
    {&MainControls::Option1, ModeCoverage2, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageSko},
    {&MainControls::Option2, ModeCoverage3, PointRule::AveragedProduct, Needs::Nothing, Shows::CoverageSko},
};

// The count a choice stores; empty where it leaves the count as it is. The
// counts follow the sizes of the run whose results the display shows, not
// the values typed since.
std::optional<std::int16_t> pointsFor(PointRule rule, const ExperimentState& s) {
    const std::int64_t N = s.AveragedSampleCount;
    const std::int64_t product = static_cast<std::int64_t>(s.AveragedRealizationCount) * N;
    switch (rule) {
        case PointRule::SignalWindow: return SignalWindowPoints(s.CorrelationTime);
        case PointRule::SpectrumSegment: return SpectrumSegmentLength;
        case PointRule::ProcessHistogram: return std::int16_t{100};
        case PointRule::BlockVariances: return saturatedInt16(s.VarianceRealizationCount);
        case PointRule::AveragedN: return saturatedInt16(N);
        case PointRule::AveragedProduct:
            // Beyond 16 bits the coverage picture sets its own count.
            if (product < std::numeric_limits<std::int16_t>::min() ||
                product > std::numeric_limits<std::int16_t>::max()) {
                return std::nullopt;
            }
            return static_cast<std::int16_t>(product);
        case PointRule::StudyPoints:
            if (s.TaskMode == TaskSkoVsN) return saturatedInt16(s.StudySampleCount);
            if (s.TaskMode == TaskSkoVsStep) return static_cast<std::int16_t>(StudyStepPoints);
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether what the display needs is done; shows why not.
bool readyFor(Needs need, const ExperimentState& s, bool averaged, QWidget* window) {
    const bool computed = need == Needs::StudyOfTwoPoints ? s.StudyReady == 1 : averaged;
    if (need != Needs::Nothing && !computed) {
        ShowMessage(window, Message::ComputeFirst);
        return false;
    }
    if ((need == Needs::AveragingOfTwoPoints || need == Needs::StudyOfTwoPoints) && s.PointCount <= 1) {
        ShowMessage(window, Message::TooFewPoints);
        return false;
    }
    return true;
}

}  // namespace

// A display choice stores its code and point count first, so a refused
// choice still changes both.
void MainWindow::onDisplayChosen(QRadioButton* option) {
    const auto* choice = std::find_if(std::begin(kDisplayChoices), std::end(kDisplayChoices),
                                      [&](const DisplayChoice& c) { return ui_.*c.option == option; });
    if (choice == std::end(kDisplayChoices)) return;
    state_.DisplayMode = choice->code;
    if (const auto points = pointsFor(choice->points, state_)) state_.PointCount = *points;
    if (!readyFor(choice->needs, state_, AveragingDone == 1, this)) return;
    // Without a signal (the start-up could not generate one) there is
    // nothing to draw: the buffer holds zeros.
    if (!experiment_.hasSignal()) {
        ShowMessage(this, Message::Drawing);
        return;
    }
    switch (choice->shows) {
        case Shows::Chart: ShowGraph(); break;
        case Shows::CoverageConfidence: showCoverage(kTitleConfidence); break;
        case Shows::CoverageSko: showCoverage(kTitleSko); break;
    }
}


void MainWindow::showCoverage(const QString& title) {
    unloadGraphWindow();
    GistoGR* coverage = loadCoverageWindow();
    coverage->setWindowTitle(title);
    coverage->showAndDraw();
}

// Opening the menu "Задания" withdraws the displays of the averaging and of
// the studies until the next run.
void MainWindow::onTaskMenuOpened() {
    for (QRadioButton* option : {ui_.OptTrust, ui_.OptProbab, ui_.OptGisExp, ui_.Option1, ui_.Option2,
                                 ui_.OptGistoGR, ui_.OptS_K_O, ui_.OptYsred, ui_.OptDisper}) {
        option->setEnabled(false);
    }
}

void MainWindow::onTaskChosen(TaskCode task) {
    experiment_.chooseTask(task);
    ui_.menyYsred->setChecked(task == TaskAveraging);
    ui_.menyC_K_O_time->setChecked(task == TaskSkoVsStep);
    ui_.menyC_K_O_n->setChecked(task == TaskSkoVsN);
}

void MainWindow::onHelp() { ShowMessage(dialogParent(), Message::NoHelp); }

void MainWindow::onAbout() {
    if (!about_) {
        // Not a child of the main window: it may outlive it, and the program
        // ends with the last window.
        about_ = new About(variant(), nullptr);
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

About* MainWindow::aboutWindow() const { return about_.data(); }

// One manual window for the whole program: it is read beside the bench and
// stays open when a variant starts the bench anew. The result windows stay
// on top of the others; the manual does too, so the one shown last is above.
void MainWindow::onManual() {
    ManualWindow* manual = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* open = qobject_cast<ManualWindow*>(w); open && open->isVisible()) manual = open;
    }
    if (!manual) {
        std::vector<std::filesystem::path> folders{options_.coefficientDir};
        for (const auto& folder : CoefficientDirCandidates(ExecutableDir(nullptr))) folders.push_back(folder);
        manual = new ManualWindow(folders);
        // Opened over an open chart, it must not come up under it.
        KeepAboveResultWindows(*manual);
        manual->placeBeside(*this);
    }
    manual->show();
    manual->raise();
    manual->activateWindow();
}

void MainWindow::onSbrCommandClick() {
    state_.CurveCount = 0;
    unloadGraphWindow();
}

void MainWindow::onCheck1Click() {
    state_.CurveCount = 0;
    if (state_.MultiCurve == 1) {
        ui_.ComN->setEnabled(true);
        ui_.ComM->setEnabled(true);
        ui_.ComBeta->setEnabled(true);
        state_.MultiCurve = 0;
    } else {
        if (state_.TaskMode == TaskSkoVsN || state_.TaskMode == TaskSkoVsStep) ui_.ComM->setEnabled(false);
        ui_.ComBeta->setEnabled(false);
        state_.MultiCurve = 1;
    }
    ui_.Check1->setChecked(state_.MultiCurve == 1);
}

// "Вычисление с.к.о.": the study of the current task.
void MainWindow::onCkoCommandClick() {
    const StudyInputs texts{textOf(ui_.ComTkorr), textOf(ui_.ComN), textOf(ui_.ComM), textOf(ui_.ComTysred)};
    const bool againstStep = state_.TaskMode == TaskSkoVsStep;
    StudyEnd end = StudyEnd::Done;
    {
        BusyPointer busy;
        setStudyRunning(true);
        const ScopeExit studyOver([this] { setStudyRunning(false); });
        // A long study shows its passes and can be stopped. The study
        // against the step lets nothing else run meanwhile; the one against
        // N handles waiting events once per pass, so the window stays usable.
        CommandProgress progress(this, ui_.C_K_O_Command->text(), againstStep);
        int pass = 0;
        // Passes: 32 steps, or N as the study has read it before its first
        // pass (handlers run between passes may change N later).
        int passes = 0;
        QPointer<MainWindow> self(this);
        auto between = [&, self] {
            if (pass == 0) passes = againstStep ? StudyStepPoints : state_.SampleCount;
            if (!progress.next(++pass, passes)) return PassAnswer::Discard;
            return self && !self->closing_ ? PassAnswer::Go : PassAnswer::End;
        };
        try {
            end = experiment_.study(texts, between).end;
        } catch (const CommandFailed& e) {
            ShowMessage(this, e.message());
            busy.restore();
            // The averaging task has no study; a failed one leaves its
            // count as a finished one does.
            if (e.message() == Message::ChooseTask) return;
        }
    }
    // Stopped: the curves, the display choices and the chart stay as the
    // earlier studies left them.
    if (end == StudyEnd::Discarded) return;
    ui_.OptS_K_O->setEnabled(true);
    if (closing_) return;
    if (state_.DisplayMode == ModeSko) {
        if (state_.PointCount > 1) {
            ShowGraph();
        } else {
            ShowMessage(this, Message::MorePoints);
        }
    }
}

void MainWindow::setStudyRunning(bool running) {
    for (QAction* command : {ui_.menyVariant, ui_.menyPrintReport, ui_.menySaveReport}) command->setEnabled(!running);
}

// "Задания" → "Вариант…": the owner of the bench starts it anew once this
// handler has returned.
void MainWindow::onVariant() {
    if (const std::optional<int> chosen = AskVariant(dialogParent(), variant())) emit variantChosen(*chosen);
}

namespace {

// The read-outs of the panel "Оценки" from top to bottom that the report
// prints: the caption's name and the value's label. The coverage cursor's
// two read-outs are left out: at the start the cursor stands on the hidden
// true mean.
struct ReadoutRow {
    const char* caption;
    QLabel* MainControls::*value;
};
constexpr ReadoutRow kReportReadouts[] = {
    {"FRM1Label8", &MainControls::FRM1Label4}, {"Label13", &MainControls::Label12},
    {"Label17", &MainControls::Label16},       {"Label9", &MainControls::FRM1Label7},
    {"Label4", &MainControls::FRM1Label6},     {"Label11", &MainControls::Label10},
    {"Label15", &MainControls::Label14},
};

}  // namespace

// The caption of the option button that chooses `display` ("Дов.интер.",
// "1 * C.K.O.", ...); empty for none.
QString MainWindow::displayCaption(DisplayCode display) const {
    for (const DisplayChoice& choice : kDisplayChoices) {
        if (choice.code == display) return (ui_.*choice.option)->text().trimmed();
    }
    return {};
}

LabReport MainWindow::labReport() {
    LabReport report;
    report.program = ProgramAndVersion();
    report.made = QDateTime::currentDateTime();
    report.variant = variant();
    // The read-outs are those of the last averaging: its parameters, under
    // the task the student is on now.
    report.parameters = ExperimentParameters(host_, ModeMean, WithConfidenceFactor::Yes);
    report.parameters.front().value = TaskName(state_.TaskMode);
    for (const ReadoutRow& row : kReportReadouts) {
        const auto* caption = ui_.client->findChild<QLabel*>(QString::fromLatin1(row.caption));
        QString name = caption ? caption->text().trimmed() : QString();
        if (name.endsWith(QLatin1Char(':'))) name = name.chopped(1).trimmed();
        const QLabel* value = ui_.*row.value;
        report.readouts.append({name, value->text() == QLatin1String(ReadoutStartText) ? QStringLiteral("—") : value->text().trimmed()});
    }
    if (const GrForm* chart = graphWindow(); chart && chart->isVisible()) report.pictures.push_back(chart->exportPicture());
    if (const GistoGR* coverage = coverageWindow(); coverage && coverage->isVisible()) {
        report.pictures.push_back(coverage->exportPicture());
    }
    for (Picture& picture : report.pictures) {
        // The spread chart's curves, each with what its study ran with.
        if (picture.display == ModeSko) report.parameters.append(StudyCurveRows(host_));
        // Which display the picture is: three coverage pictures share a title.
        const QString caption = displayCaption(picture.display);
        if (!caption.isEmpty()) picture.title = picture.title.trimmed() + QStringLiteral(" — «%1»").arg(caption);
    }
    return report;
}

void MainWindow::onPrintReport() { PrintReport(dialogParent(), labReport()); }

void MainWindow::onSaveReport() { SaveReportPdf(dialogParent(), labReport()); }

}  // namespace estlab
