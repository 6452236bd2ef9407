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
#include <QTimer>

#include <QAction>
#include <QMenuBar>
#include <QCheckBox>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/datadir.h"
#include "core/journalfile.h"
#include "ui/common/savedialog.h"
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
#include "core/replay.h"
#include "core/reportcontent.h"
#include "core/scopeexit.h"
#include "ui/main/variantdialog.h"
#include "ui/common/progress.h"
#include "core/spectrum.h"
#include "core/studies.h"

namespace estlab {

namespace {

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

}  // namespace

MainWindow::MainWindow(ExperimentState& state, const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      options_(options),
      session_(state, options.coefficientDir),
      ui_(BuildMainLayout(*this)),
      store_(options.journalFolder.isEmpty() ? JournalStore() : JournalStore(options.journalFolder)) {
    fillLists();
    if (options_.journal) {
        BusyPointer busy;
        // Accepted by openJournal: it replays as it recorded.
        Replay(model_, *options_.journal);
        options_.seed = options_.journal->start.seed;
        options_.variant = options_.journal->start.variant;
        applyView();
        if (model_.view().display != ModeNone) {
            ui_.options()[static_cast<std::size_t>(model_.view().display) - 1]->setChecked(true);
        }
        // The experiment goes on here: kept at once under this bench's name.
        keepJournal();
    } else {
        runCommand([this] { return model_.startUp(options_.seed, options_.variant); });
    }

    connectHandlers();
    ui_.nList->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::fillLists() {
    addListItems(ui_.nList, NList);
    addListItems(ui_.mList, MList);

    // Each kind's item carries its kind; the bench reads the list's text.
    QStringList kinds;
    for (const SignalKindItem& k : SignalKindItems) kinds << QString::fromUtf8(k.text);
    addItems(ui_.kindList, kinds);
    int item = 0;
    for (const SignalKindItem& k : SignalKindItems) ui_.kindList->setItemData(item++, static_cast<int>(k.kind));
    addListItems(ui_.betaList, BetaList);
    addListItems(ui_.correlationTimeList, CorrelationTimeList);
    addListItems(ui_.stepList, StepList);
}

void MainWindow::connectHandlers() {
    const auto lists = ui_.lists();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        QComboBox* box = lists[i];
        const auto list = static_cast<BenchListId>(i);
        // Every change of a text the model did not make reaches it; typing
        // and pasting also meet the keyboard guard, a choice its rule.
        // The box's own text, not the signal's: a guard that put back a
        // typed text has already changed it when the keystroke's change
        // arrives.
        connect(box, &QComboBox::editTextChanged, this, [this, list, box] {
            if (!applying_) model_.setText(list, textOf(box));
        });
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, list, box] { apply(model_.type(list, textOf(box))); });
        connect(box, &QComboBox::activated, this, [this, list, box] { apply(model_.choose(list, textOf(box))); });
    }
    ui_.correlationTimeList->installEventFilter(this);

    connect(ui_.generateButton, &QPushButton::clicked, this, &MainWindow::onGenerate);
    connect(ui_.exitButton, &QPushButton::clicked, this, &MainWindow::onExit);

    connect(ui_.averageButton, &QPushButton::clicked, this, &MainWindow::onAverage);
    connect(ui_.studyButton, &QPushButton::clicked, this, &MainWindow::onStudy);
    const auto options = ui_.options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto display = static_cast<DisplayCode>(i + 1);
        connect(options[i], &QRadioButton::clicked, this, [this, display] { onDisplayChosen(display); });
    }
    connect(ui_.tasksMenu, &QMenu::aboutToShow, this, [this] {
        model_.openTaskMenu();
        apply({});
    });
    connect(ui_.averagingTaskItem, &QAction::triggered, this, [this] { onTaskChosen(TaskAveraging); });
    connect(ui_.stepTaskItem, &QAction::triggered, this, [this] { onTaskChosen(TaskSkoVsStep); });
    connect(ui_.nTaskItem, &QAction::triggered, this, [this] { onTaskChosen(TaskSkoVsN); });
    connect(ui_.helpItem, &QAction::triggered, this, &MainWindow::onHelp);
    connect(ui_.aboutItem, &QAction::triggered, this, &MainWindow::onAbout);
    connect(ui_.variantItem, &QAction::triggered, this, &MainWindow::onVariant);
    connect(ui_.manualItem, &QAction::triggered, this, &MainWindow::onManual);
    connect(ui_.printReportItem, &QAction::triggered, this, &MainWindow::onPrintReport);
    connect(ui_.saveReportItem, &QAction::triggered, this, &MainWindow::onSaveReport);
    connect(ui_.saveJournalItem, &QAction::triggered, this, &MainWindow::onSaveJournal);
    connect(ui_.openJournalItem, &QAction::triggered, this, &MainWindow::onOpenJournal);
    connect(ui_.restoreJournalItem, &QAction::triggered, this, &MainWindow::onRestoreJournal);
    connect(ui_.resetButton, &QPushButton::clicked, this, &MainWindow::onReset);
    connect(ui_.severalCurvesCheck, &QCheckBox::clicked, this, &MainWindow::onSeveralCurves);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the correlation-time list for another control of the window
    // clears the study, changed or not. Opening its drop-down list (or any
    // other popup, such as a menu) and switching to another window do not
    // count: the focus comes back to the list from there.
    if (watched == ui_.correlationTimeList && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool intoPopup = reason == Qt::PopupFocusReason || QApplication::activePopupWidget();
        if (!intoPopup && reason != Qt::ActiveWindowFocusReason) model_.leaveCorrelationTimeList();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        ui_.exitButton->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::onGenerate() { runCommand([this] { return model_.generate(); }); }

// Applies what the model shows: first the messages (over the bench as the
// action found it; a command's failure under the busy pointer it ran with),
// then the controls, then the result windows.
void MainWindow::apply(const BenchAnswer& answer, BusyPointer* busy) {
    for (std::size_t i = 0; i < answer.messages.size(); ++i) {
        const Message message = answer.messages[i];
        // A study's chart of too few points is the display's message, not
        // the command's.
        if (busy && message == Message::MorePoints) busy->restore();
        // What is wrong goes with the first message: the command's.
        ShowMessage(this, message, i == 0 ? answer.reason : std::string());
    }
    if (busy) busy->restore();
    applyView();
    keepJournal();
    if (closing_) return;
    if (answer.closeChart) unloadGraphWindow();
    if (answer.closeCoverage) unloadCoverageWindow();
    session_.answered(answer);
    if (answer.drawCoverage) {
        GistoGR* coverage = loadCoverageWindow();
        if (answer.coverageTitle) coverage->setWindowTitle(QString::fromStdString(*answer.coverageTitle));
        coverage->showAndDraw();
    }
    if (answer.drawChart) showGraph();
}

void MainWindow::applyView() {
    const BenchView& view = model_.view();
    const ScopeExit done([this] { applying_ = false; });
    applying_ = true;
    const auto lists = ui_.lists();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const QString shown = text(view.lists[i].text);
        if (lists[i]->currentText() != shown) lists[i]->setEditText(shown);
        lists[i]->setEnabled(view.lists[i].enabled);
    }
    const auto options = ui_.options();
    for (std::size_t i = 0; i < options.size(); ++i) options[i]->setEnabled(view.displayOffered[i]);
    ui_.averagingTaskItem->setChecked(view.task == TaskAveraging);
    ui_.stepTaskItem->setChecked(view.task == TaskSkoVsStep);
    ui_.nTaskItem->setChecked(view.task == TaskSkoVsN);
    ui_.severalCurvesCheck->setChecked(view.severalCurves);
    const auto readOuts = ui_.readOuts();
    for (std::size_t i = 0; i < readOuts.size(); ++i) readOuts[i]->setText(text(view.readouts[i]));
}

template <typename Command>
void MainWindow::runCommand(Command command) {
    BusyPointer busy;
    apply(command(), &busy);
}

// Showing the chart window draws the chart for the current display before
// this returns.
void MainWindow::showGraph() {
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
            model_.chartClosed();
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
            model_.coverageClosed();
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

void MainWindow::onExit() {
    close();
    unloadGraphWindow();
    unloadCoverageWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
    keepJournal();
    unloadGraphWindow();
    unloadCoverageWindow();
    QMainWindow::closeEvent(event);
}

// "Усреднение": a refused or failed run leaves every earlier result as it was.
void MainWindow::onAverage() { runCommand([this] { return model_.average(); }); }

// A display choice stores its code and point count first, so a refused
// choice still changes both.
void MainWindow::onDisplayChosen(DisplayCode display) { apply(model_.chooseDisplay(display)); }

void MainWindow::onTaskChosen(TaskCode task) {
    model_.chooseTask(task);
    apply({});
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

void MainWindow::onReset() { apply(model_.reset()); }

void MainWindow::onSeveralCurves() {
    model_.switchCurves();
    apply({});
}

// "Вычисление с.к.о.": the study of the current task.
void MainWindow::onStudy() {
    const bool againstStep = state_.TaskMode == TaskSkoVsStep;
    BusyPointer busy;
    BenchAnswer answer;
    {
        setStudyRunning(true);
        const ScopeExit studyOver([this] { setStudyRunning(false); });
        // A long study shows its passes and can be stopped. The study
        // against the step lets nothing else run meanwhile; the one against
        // N handles waiting events once per pass, so the window stays usable.
        CommandProgress progress(this, ui_.studyButton->text(), againstStep);
        QPointer<MainWindow> self(this);
        studying_ = true;
        const ScopeExit studied([this] { studying_ = false; });
        answer = model_.study([&, self](int pass, int passes) {
            if (!progress.next(pass, passes)) return PassAnswer::Discard;
            return self && !self->closing_ ? PassAnswer::Go : PassAnswer::End;
        });
    }
    apply(answer, &busy);
}

void MainWindow::setStudyRunning(bool running) {
    for (QAction* command : {ui_.variantItem, ui_.printReportItem, ui_.saveReportItem, ui_.saveJournalItem,
                             ui_.openJournalItem, ui_.restoreJournalItem}) {
        command->setEnabled(!running);
    }
}

// "Задания" → "Вариант…": the owner of the bench starts it anew once this
// handler has returned.
void MainWindow::onVariant() {
    if (const std::optional<int> chosen = AskVariant(dialogParent(), variant())) emit variantChosen(*chosen);
}

LabReport MainWindow::labReport() {
    std::vector<Picture> pictures;
    if (const GrForm* chart = graphWindow(); chart && chart->isVisible()) pictures.push_back(chart->exportPicture());
    if (const GistoGR* coverage = coverageWindow(); coverage && coverage->isVisible()) {
        pictures.push_back(coverage->exportPicture());
    }
    std::vector<DisplayCode> displays;
    for (const Picture& picture : pictures) displays.push_back(picture.display);
    // The rows are the bench model's (core/reportcontent.h); the pictures
    // and the date are the window's.
    const ReportContent content = ReportContentOf(model_, variant(), displays);
    LabReport report;
    report.program = QString::fromStdString(content.program);
    report.made = QDateTime::currentDateTime();
    report.variant = content.variant;
    report.parameters = NamedValues(content.parameters);
    report.readouts = NamedValues(content.readouts);
    report.pictures = std::move(pictures);
    for (std::size_t i = 0; i < report.pictures.size(); ++i) {
        // Which display the picture is: three coverage pictures share a title.
        const QString caption = QString::fromStdString(content.pictures[i].caption);
        Picture& picture = report.pictures[i];
        if (!caption.isEmpty()) {
            picture.title = text(ReportPictureTitle(picture.title.toStdString(), content.pictures[i].caption));
        }
    }
    return report;
}

void MainWindow::showWindowReadout(WindowReadout readout, const QString& shown) {
    model_.showWindowReadout(readout, shown.toStdString());
    ui_.readOut(ReadoutOf(readout))->setText(shown);
    keepJournalSoon();
}

void MainWindow::coverageCursorJournaled() { keepJournalSoon(); }

// A window writes its read-outs one by one while it draws: the journal is
// kept once the drawing is over.
void MainWindow::keepJournalSoon() {
    if (keepPending_) return;
    keepPending_ = true;
    QTimer::singleShot(0, this, [this] {
        keepPending_ = false;
        keepJournal();
    });
}

void MainWindow::showResultWindows() {
    const BenchAnswer shown = session_.reopenedWindows();
    if (shown.drawCoverage) {
        // Drawn anew, as every activation of it draws, with the cursor on
        // the true mean.
        GistoGR* coverage = loadCoverageWindow();
        coverage->setWindowTitle(text(shown.coverageTitle.value_or(std::string())));
        coverage->showAndDraw();
    }
    if (shown.drawChart) showGraph();
}

void MainWindow::keepJournal() {
    // A study's entry is complete when it ends; the actions between its
    // passes are kept then.
    if (!studying_) store_.save(model_.journal());
}

namespace {

const QString kJournalFilter = QStringLiteral("Опыт (*.estlab)");

// Where the file dialogs of the journal start: the user's documents, or the
// home folder where there is no such folder.
QString journalFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace

bool MainWindow::openJournal(const QString& path, QWidget* parent) {
    // The window the file was chosen over: after a file dialog the active
    // window may be another, and a box of the bench would open under a
    // result window.
    if (!parent) parent = dialogParent();
    const QString name = QFileInfo(path).fileName();
    // Read and replayed aside (core/benchsession.h): a journal whose numbers
    // were changed is not trusted, and the bench stays as it was.
    JournalOpening opening;
    {
        BusyPointer busy;
        opening = BenchSession::OpenJournal([&] { return ReadJournalFile(path.toStdString()); },
                                            name.toStdString(), options_.coefficientDir);
    }
    if (!opening.journal) {
        ShowMessage(parent, text(opening.refusal));
        return false;
    }
    chosenJournal_ = std::move(opening.journal);
    emit journalChosen();
    return true;
}

void MainWindow::onSaveJournal() {
    const QString name = text(JournalFileName(options_.variant));
    const QString proposed = QDir(journalFolder()).filePath(name);
    QWidget* parent = dialogParent();
    QString path = AskSaveFileName(parent, QStringLiteral("Сохранить опыт"), proposed, kJournalFilter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".estlab");
    std::string bytes;
    try {
        bytes = WriteJournal(model_.journal());
    } catch (const JournalError&) {
        ShowMessage(parent, text(JournalNotSavedText(path.toStdString())));
        return;
    }
    if (const auto failure = SaveFileWhole(path, bytes)) {
        ShowMessage(parent,
                    text(JournalNotSavedText(path.toStdString())) + QLatin1Char('\n') + SaveFailureReason(*failure));
    }
}

void MainWindow::onOpenJournal() {
    QWidget* parent = dialogParent();
    const QString path = AskOpenFileName(parent, QStringLiteral("Открыть опыт"),
                                         journalFolder(), kJournalFilter);
    if (!path.isEmpty()) openJournal(path, parent);
}

void MainWindow::onRestoreJournal() {
    if (const auto last = store_.latestOther()) {
        openJournal(*last);
    } else {
        ShowMessage(dialogParent(), text(std::string(NoSavedJournalText)));
    }
}

void MainWindow::onPrintReport() { PrintReport(dialogParent(), labReport()); }

void MainWindow::onSaveReport() { SaveReportPdf(dialogParent(), labReport()); }

}  // namespace estlab
