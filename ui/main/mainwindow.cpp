#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <exception>

#include "generator.h"
#include "gistogr.h"
#include "grform.h"
#include "messages.h"
#include "numtext.h"

namespace estlab {

namespace {

const QString kKeyboardMessage =
    QStringLiteral("Ошибка ввода, данный элемент нельзя вводить с клавиатуры.");
const QString kGenerationMessage =
    QStringLiteral("Произошла ошибка при генерации сигнала, измените параметры");

QString text(const std::string& s) { return QString::fromStdString(s); }

// Adds the items and keeps the text the box showed before.
void addItems(QComboBox* box, const QStringList& items) {
    const QString shown = box->currentText();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(shown);
}

}  // namespace

MainWindow::MainWindow(ExperimentState& state, const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent), state_(state), options_(options), ui_(BuildMainLayout(*this)) {
    BeginStartUp(state_, options_.seed);
    fillLists();
    DrawTrueMean(state_);
    ui_.Label21->setText(text(formatGeneral(state_.TrueMean)));
    generateSignal();
    state_.PointCount = 5;

    connectHandlers();
    ui_.ComN->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::fillLists() {
    // Each power of two passes through its variable on the way into the
    // list, so N and M end at the last item.
    QStringList items;
    for (int i = 0; i <= 8; ++i) {
        state_.SampleCount = std::int32_t{1} << i;
        items << text(formatInt(state_.SampleCount));
    }
    addItems(ui_.ComN, items);

    items.clear();
    for (int i = 0; i <= 9; ++i) {
        state_.RealizationCount = std::int32_t{1} << i;
        items << text(formatInt(state_.RealizationCount));
    }
    addItems(ui_.ComM, items);

    ui_.menyYsred->setChecked(true);
    ui_.menyC_K_O_n->setChecked(false);
    ui_.menyC_K_O_time->setChecked(false);

    addItems(ui_.ComSignal, {QString::fromUtf8(KindGaussianText), QString::fromUtf8(KindFlickerText),
                             QString::fromUtf8(KindZeroDcText), QString::fromUtf8(KindUniformText)});
    addItems(ui_.ComBeta, {text(formatGeneral(0.8f)), text(formatGeneral(0.98f))});
    addItems(ui_.ComTkorr, {QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("100")});
    addItems(ui_.ComTysred, {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("12")});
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

void MainWindow::onListTyped(QComboBox* box) {
    ShowMessage(this, kKeyboardMessage);
    if (box == ui_.ComTkorr || box == ui_.ComTysred) box->setEditText(QStringLiteral("1"));
    if (box == ui_.ComTysred) state_.StudyReady = 0;
}

void MainWindow::onSignalKindChosen() {
    for (int i = 0; i <= 63; ++i) {
        state_.ProcessHistogram[i] = 0;
        state_.EstimateHistogram[i] = 0;
    }
    state_.StudyReady = 0;
    ui_.ComTkorr->setEnabled(ui_.ComSignal->currentText() == QString::fromUtf8(KindGaussianText));
}

void MainWindow::generateSignal() {
    BusyPointer busy;
    try {
        GenerateSignal(state_, GeneratorInputs{ui_.ComTkorr->currentText().toStdString(),
                                               ui_.ComSignal->currentText().toStdString(),
                                               options_.coefficientDir});
    } catch (const std::exception&) {
        ShowMessage(this, kGenerationMessage);
        busy.restore();
    }
}

void MainWindow::onBtnSignalClick() {
    generateSignal();
    // The new signal has no averaging yet: only the two displays of the
    // source signal stay available.
    for (QRadioButton* option :
         {ui_.OptDisper, ui_.OptTrust, ui_.OptProbab, ui_.OptGistoGR, ui_.OptS_K_O, ui_.OptSpecSR,
          ui_.OptYsred, ui_.OptGisExp, ui_.Option1, ui_.Option2, ui_.OptSigYsr}) {
        option->setEnabled(false);
    }
    if (state_.DisplayMode == ModeSignal || state_.DisplayMode == ModeSpectrum) ShowGraph();
}

void MainWindow::ShowGraph() {
    BusyPointer busy;
    GrForm* window = loadGraphWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

GrForm* MainWindow::graphWindow() const { return graph_.data(); }

GrForm* MainWindow::loadGraphWindow() {
    if (!graph_) {
        auto* window = new GrForm(*this);
        graph_ = window;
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
        auto* window = new GistoGR(*this);
        coverage_ = window;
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

void MainWindow::onExitClick() {
    close();
    unloadGraphWindow();
    unloadCoverageWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    unloadGraphWindow();
    unloadCoverageWindow();
    QMainWindow::closeEvent(event);
}

}  // namespace estlab
