// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/grform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <string>

#include "core/averaging.h"
#include "platform/chart.h"
#include "ui/results/chartmenu.h"
#include "core/errors.h"
#include "core/generator.h"
#include "ui/common/messages.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "ui/results/placement.h"
#include "ui/results/resulthost.h"
#include "core/spectrum.h"
#include "core/studies.h"
#include "ui/common/style.h"
#include "core/theory.h"
#include "platform/topmost.h"

namespace estlab {

namespace {

const QString kDrawingFailed = QStringLiteral("Произошла ошибка при построении графика,измените параметры");
const QString kCannotPlace =
    QStringLiteral("Невозможно свернуть окно в этом режиме,воспользуйтесь кнопками в верхнем правом углу");

// Spectra are always estimated over segments of this length: the frequency
// labels are worked out for it.
constexpr std::int16_t kSpectrumSegment = 512;

// The realizations charted at most in the mean-estimate displays.
constexpr std::int32_t kMaxMeanSets = 16;

// Study curves up to this count get a legend; more would crowd the chart.
constexpr std::int16_t kMaxNamedCurves = 8;

// Legend entries of the spread chart with the theory curve.
const QString kMeasuredName = QStringLiteral("Измерение");
const QString kTheoryName = QStringLiteral("Теория");

bool isSpectrum(std::int16_t mode) { return mode == ModeSpectrum || mode == ModeAveragedSpectrum; }

// Step along the horizontal axis for sets of p points.
std::int16_t AxisStepFor(std::int16_t p) {
    if (p >= 1 && p <= 40) return 4;
    if (p >= 41 && p <= 100) return 10;
    if (p >= 101 && p <= 200) return 20;
    if (p >= 201 && p <= 301) return 25;
    if (p >= 302 && p <= 1000) return 50;
    return 500;
}

// PlotData[0 .. count-1] <- source[0 .. count-1], each access checked.
template <typename Buffer>
void copyToPlot(ExperimentState& s, const Buffer& source, std::int16_t count) {
    for (std::int16_t k = 0; k < count; ++k) s.PlotData[k] = source[k];
}

}  // namespace

GrForm::GrForm(ResultHost& host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("GrForm"));
    setWindowTitle(QStringLiteral("   ГРАФИКИ"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The system's window colour, as behind a text, not the grey of dialogs.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    setPalette(background);
    setAutoFillBackground(true);
    resize(twips(5790), twips(3375));

    graph_ = new ChartAdapter(this);
    graph_->setObjectName(QStringLiteral("Graph1"));
    graph_->setGeometry(twipRect(0, 0, 5775, 3375));

    command_ = new QPushButton(QStringLiteral(">"), this);
    command_->setObjectName(QStringLiteral("Command1"));
    command_->setGeometry(twipRect(5520, 0, 255, 285));
    command_->raise();
    connect(command_, &QPushButton::clicked, this, &GrForm::onCommand1Click);

    graph_->setNumberText([](float v) { return QString::fromStdString(formatGeneral(v)); });
    buildMenu();
    graph_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(graph_, &QWidget::customContextMenuRequested, this, &GrForm::showContextMenu);

    MakeTopmost(this);
    placement_ = new ScreenPlacement(*this, host_);
    placement_->place();
}

void GrForm::buildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("GrFormMenu"));
    auto picture = [this] {
        ChartAdapter* g = graph_;
        return Picture{g->size(), [g] { return g->toImage(); },
                       [g](QPainter& p) { g->render(p, QRectF(QPointF(0, 0), QSizeF(g->size()))); }, windowTitle()};
    };
    // A file dialog takes the activation for a while; getting it back is no
    // new look at the chart.
    auto withDialog = [this](auto&& ask) {
        dialogOpen_ = true;
        ask();
        dialogOpen_ = false;
    };
    pictureActions_ = {
        menu_->addAction(kCopyPictureText, this, [picture] { CopyPicture(picture()); }),
        menu_->addAction(kSavePictureText, this,
                         [this, picture, withDialog] {
                             withDialog([&] { SavePicture(this, picture(), QStringLiteral("график.png")); });
                         }),
        menu_->addAction(kExportDataText, this,
                         [this, withDialog] {
                             const QString csv = ChartCsv(graph_->model(), exportNotes());
                             withDialog([&] { SaveCsv(this, csv, QStringLiteral("график.csv")); });
                         }),
    };
    menu_->addSeparator();
    menu_->addAction(kResetZoomText, graph_, &ChartAdapter::resetZoom);
    gridAction_ = menu_->addAction(kGridText);
    gridAction_->setCheckable(true);
    gridAction_->setChecked(graph_->gridVisible());
    connect(gridAction_, &QAction::toggled, graph_, &ChartAdapter::setGridVisible);
    theoryAction_ = menu_->addAction(kTheoryText);
    theoryAction_->setCheckable(true);
    theoryAction_->setChecked(false);
    connect(theoryAction_, &QAction::toggled, this, &GrForm::onTheoryToggled);
}

void GrForm::showContextMenu(const QPoint& pos) {
    // Before a drawing there is nothing to copy, save or export.
    for (QAction* a : pictureActions_) a->setEnabled(graph_->model().drawn);
    theoryAction_->setVisible(drawnMode_ == ModeSko);
    menu_->popup(graph_->mapToGlobal(pos));
}

void GrForm::onTheoryToggled(bool on) {
    if (on) {
        QString why;
        if (!theoryCurve(graph_->model().pointsPerSet, why)) {
            const QSignalBlocker quiet(theoryAction_);
            theoryAction_->setChecked(false);
            ShowMessage(this, why);
            return;
        }
    }
    DrawGraph();
}

std::optional<std::vector<float>> GrForm::theoryCurve(int points, QString& why) const {
    const ExperimentState& s = host_.state();
    if (s.TaskMode != TaskSkoVsN && s.TaskMode != TaskSkoVsStep) {
        why = QStringLiteral("Теоретическая кривая строится в заданиях «Зависимость С.К.О. от N» и «Зависимость С.К.О. от _t».");
        return std::nullopt;
    }
    // The signal's own correlation time: a study may have been run with
    // another one typed in since the signal was made.
    const std::int16_t tau = host_.signalCorrelationTime();
    if (tau == 0) {
        why = QStringLiteral("Теоретическая кривая строится для гауссова сигнала.");
        return std::nullopt;
    }
    if (points < 1 || (s.TaskMode == TaskSkoVsStep && points != StudyStepPoints) ||
        (s.TaskMode == TaskSkoVsStep && s.StepStudySampleCount < 1)) {
        why = QStringLiteral("Для теоретической кривой нет точек: выполните вычисление с.к.о.");
        return std::nullopt;
    }
    std::string name;
    float factor = 0;
    std::vector<double> rho;
    try {
        std::ifstream file;
        if (CoefficientFileFor(tau, name, factor)) file.open(host_.coefficientDir() / name);
        if (!file.is_open()) throw ProcError("no coefficient file");
        rho = FilterAutocorrelation(ReadCoefficients(file));
    } catch (const std::exception&) {
        why = QStringLiteral("Теоретическая кривая недоступна: не удалось прочитать файл коэффициентов для времени корреляции %1.")
                  .arg(tau);
        return std::nullopt;
    }
    const double sigma = std::sqrt(SignalVariance(s));
    // The N and step the study ran with, whatever has been typed since.
    const std::vector<double> curve = s.TaskMode == TaskSkoVsN ? SpreadVsN(sigma, rho, points, s.StudyStep)
                                                               : SpreadVsStep(sigma, rho, s.StepStudySampleCount);
    std::vector<float> out;
    for (double v : curve) out.push_back(static_cast<float>(v));
    return out;
}

void GrForm::addTheory(std::int16_t pointsPerSet) {
    ChartAdapter& g = *graph_;
    const ChartModel& m = g.model();
    // The theory set follows complete measured sets, or it would not line
    // up with their points.
    if (static_cast<long long>(m.values.size()) != static_cast<long long>(m.setCount) * pointsPerSet) return;
    QString why;
    const auto curve = theoryCurve(pointsPerSet, why);
    if (!curve) return;
    QStringList names = m.setNames;
    if (names.isEmpty() && m.setCount == 1) names << kMeasuredName;
    while (names.size() < m.setCount) names << QString();
    names << kTheoryName;
    g.setSetCount(m.setCount + 1);
    for (float v : *curve) g.addValue(v);
    g.setSetNames(names, true);
}

QStringList GrForm::exportNotes() const {
    QStringList notes = ExperimentNotes(host_, windowTitle());
    const ChartModel& m = graph_->model();
    if (theoryAction_->isChecked() && m.dashedLast && !m.setNames.isEmpty() && m.setNames.back() == kTheoryName) {
        const ExperimentState& s = host_.state();
        notes << QStringLiteral("Теория: σx = %1 (по сигналу), ρ(k) по файлу коэффициентов «%2»")
                     .arg(QString::fromStdString(formatGeneral(static_cast<float>(std::sqrt(SignalVariance(s))))))
                     .arg(host_.signalCorrelationTime());
    }
    return notes;
}

void GrForm::showAndDraw() {
    activation_.show(*this);
    DrawGraph();
}

void GrForm::DrawGraph() {
    // A failure message spins events; a drawing asked for meanwhile would
    // only fail again behind it.
    if (drawing_) return;
    drawing_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{drawing_};

    ExperimentState& s = host_.state();
    try {
        std::int16_t PointsPerSet = 0;
        if (!isMinimized()) drawChart(PointsPerSet);
        host_.showReadout(Readout::PointsPerSet, QString::fromStdString(formatInt(PointsPerSet)));
        if (isSpectrum(s.DisplayMode)) s.PointCount = kSpectrumSegment;
    } catch (const std::exception&) {
        ShowMessage(this, kDrawingFailed);
    }
}

void GrForm::drawChart(std::int16_t& PointsPerSet) {
    ExperimentState& s = host_.state();
    ChartAdapter& g = *graph_;

    // The chart fills the client area as it is now, whatever frame and
    // title the window system puts around the window.
    g.setGeometry(0, 0, width(), height());

    // ">" in the chart's top-right corner.
    const double buttonTop = toTwips(g.y()) + 10.0;
    const double buttonLeft = toTwips(g.x()) + toTwips(g.width()) - toTwips(command_->width()) - 30.0;
    command_->move(toPixels(buttonLeft), toPixels(buttonTop));

    // Only one result window is open after a drawing.
    host_.closeCoverageWindow();

    g.begin();
    g.setSetCount(1);
    g.setPresentation(20, 0);
    PointsPerSet = s.PointCount;
    g.setPresentation(50, 1);

    // The sizes of the averaging whose results are shown: the typed N and M
    // may differ after a refused or failed run.
    const std::int32_t N = s.AveragedSampleCount;
    const std::int32_t M = s.AveragedRealizationCount;
    // Points of a set that hold no value of the run shown.
    std::vector<bool> written;
    switch (s.DisplayMode) {
    case ModeSignal:
    case ModeAveragedSignal: {
        const bool averaged = s.DisplayMode == ModeAveragedSignal;
        setWindowTitle(averaged ? QStringLiteral("РЕАЛИЗАЦИЯ УСРЕДНЕНОГО СИГНАЛА")
                                : QStringLiteral("РЕАЛИЗАЦИЯ СИГНАЛА"));
        g.setAxisTitles(QStringLiteral("t"), averaged ? QStringLiteral("<x>(t)") : QStringLiteral("x(t)"));
        g.setKind(ChartKind::Curves);
        copyToPlot(s, averaged ? s.AveragedSignal : s.SignalBuffer, s.PointCount);
        break;
    }
    case ModeSpectrum:
    case ModeAveragedSpectrum: {
        const bool averaged = s.DisplayMode == ModeAveragedSpectrum;
        setWindowTitle(averaged ? QStringLiteral("ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ УСРЕДНЕНОГО СИГНАЛА")
                                : QStringLiteral("ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА"));
        g.setAxisTitles(QStringLiteral("f"), QStringLiteral("S(f)"));
        g.setKind(ChartKind::Curves);
        // A study or a failed drawing may have left another count here.
        s.PointCount = kSpectrumSegment;
        EstimateSpectrum(s, averaged ? s.AveragedSignal : s.SignalBuffer);
        PointsPerSet = s.PointCount;
        // The last point carries no label.
        for (std::int16_t k = 1; k <= s.PointCount - 1; ++k) g.addLabel(QString::fromStdString(FrequencyLabel(k, s.PointCount)));
        break;
    }
    case ModeDistribution: {
        setWindowTitle(QStringLiteral("ОЦЕНКА ВЕРОЯТНОСТНОГО РАСПРЕДЕЛЕНИЯ (гистограмма процесса)"));
        g.setAxisTitles(QStringLiteral("x"), QStringLiteral("W(x)"));
        g.setKind(ChartKind::Histogram);
        // Bin k lies under the label k - 50 once shifted by the rounded true
        // mean; the points before the first bin are empty.
        const std::int16_t d = toInt16(s.TrueMean);
        for (std::int16_t p = 0; p < d; ++p) s.PlotData[p] = 0;
        for (std::int16_t k = 0; k < s.PointCount; ++k) {
            s.PlotData[checkedInt16(k + d)] = s.ProcessHistogram[k];
            g.addLabel(QString::fromStdString(formatInt(k - 50)));
        }
        break;
    }
    case ModeEstimateVariance: {
        setWindowTitle(QStringLiteral("ОЦЕНКА ДИСПЕРСИИ ОЦЕНКИ СРЕДНЕГО СИГНАЛА"));
        g.setAxisTitles(QStringLiteral("m"), QStringLiteral("D"));
        g.setKind(ChartKind::Curves);
        g.setSetCount(8);
        // The variances of the run that wrote them last, with its own M (a
        // later run of M <= 100 writes none); entries its block rule
        // skipped hold another run's values and are left out.
        const std::int32_t runM = s.VarianceRealizationCount;
        s.PointCount = checkedInt16(runM);
        PointsPerSet = toInt16(static_cast<double>(runM) / 8.0);
        written = BlockVarianceWritten(runM);
        for (std::int16_t k = 0; k < s.PointCount; ++k) s.PlotData[k] = written[k] ? s.RunningVariances[k] : 0.0f;
        break;
    }
    case ModeConfidence:
    case ModeMean: {
        setWindowTitle(QStringLiteral("ОЦЕНКА СРЕДНЕГО СИГНАЛА"));
        g.setAxisTitles(QStringLiteral("n"), QStringLiteral("<x>"));
        g.setKind(ChartKind::Curves);
        g.setPresentation(20, 3);
        s.PointCount = checkedInt16(checkedInt32(static_cast<std::int64_t>(N) * M));
        PointsPerSet = checkedInt16(N);
        // Every realization's running mean is fed; the chart shows the
        // first 16 of them.
        g.setSetCount(M > kMaxMeanSets ? kMaxMeanSets : checkedInt16(M));
        copyToPlot(s, s.RunningMeans, s.PointCount);
        break;
    }
    case ModeSko: {
        setWindowTitle(QStringLiteral("СРЕДНЕ-КВАДРАТИЧЕСКОЕ ОТКЛОНЕНИЕ"));
        g.setAxisTitles(s.TaskMode == TaskSkoVsStep ? QStringLiteral("_t") : QStringLiteral("n"),
                        QStringLiteral("C.K.O. оценки"));
        // Against the step the points are the steps 0..31 themselves.
        if (s.TaskMode == TaskSkoVsStep) {
            for (std::int32_t d = 0; d < StudyStepPoints; ++d) g.addLabel(QString::fromStdString(formatInt(d)));
        }
        const std::int32_t studyN = s.StudySampleCount;
        g.setKind(ChartKind::Curves);
        g.setPresentation(20, 3);
        g.setPresentation(50, 2);
        g.setPresentation(48, 0);
        g.setPresentation(51, 6);
        if (s.MultiCurve == 1 && (s.TaskMode == TaskSkoVsN || s.TaskMode == TaskSkoVsStep)) {
            const std::int16_t curves = s.CurveCount;
            g.setSetCount(curves);
            if (s.TaskMode == TaskSkoVsN) {
                s.PointCount = checkedInt16(checkedInt32(static_cast<std::int64_t>(curves) * studyN));
                PointsPerSet = checkedInt16(studyN);
            } else {
                s.PointCount = checkedInt16(static_cast<std::int64_t>(curves) * 32);
                PointsPerSet = 32;
            }
            // Curves numbered in the order the studies made them.
            if (curves >= 2 && curves <= kMaxNamedCurves) {
                QStringList names;
                for (int c = 1; c <= curves; ++c) names << QString::number(c);
                g.setSetNames(names);
            }
        }
        for (std::int16_t k = 0; k < s.PointCount; ++k) s.PlotData[k] = toFloat32(s.StudyResults[k]);
        break;
    }
    default:
        // No chart of its own: the settings below apply to whatever PlotData holds.
        break;
    }

    // The title bar may cut a long title; the chart shows it whole.
    g.setTitle(windowTitle().trimmed());
    g.setPointsPerSet(PointsPerSet);
    const std::int16_t AxisStep = AxisStepFor(PointsPerSet);
    g.setStep(AxisStep);
    g.setHalfStep(static_cast<float>(AxisStep) / 2.0f);
    if (isSpectrum(s.DisplayMode)) {
        g.setStep(10);
        g.setHalfStep(10.0f);
        g.setPresentation(20, 3);
    }
    for (std::int16_t k = 0; k < s.PointCount; ++k) {
        if (k < static_cast<std::int64_t>(written.size()) && !written[k]) {
            g.addMissing();
        } else {
            g.addValue(s.PlotData[k]);
        }
    }
    drawnMode_ = s.DisplayMode;
    if (s.DisplayMode == ModeSko && theoryAction_->isChecked()) addTheory(PointsPerSet);
    g.draw();
}

void GrForm::onCommand1Click() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        ShowMessage(this, kCannotPlace);
        return;
    }
    placement_->place();
}

bool GrForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate: {
        MakeTopmost(this);
        // Coming back from a message box, or the activation showAndDraw has
        // already drawn for, is no new look at the chart.
        const bool alreadyDrawn = activation_.arrived();
        const bool skip = alreadyDrawn || backFromDialog_;
        backFromDialog_ = false;
        if (!skip) DrawGraph();
        break;
    }
    case QEvent::WindowDeactivate:
        activation_.forget();
        backFromDialog_ = qobject_cast<QMessageBox*>(QApplication::activeWindow()) != nullptr || dialogOpen_;
        break;
    default:
        break;
    }
    return handled;
}

void GrForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window not yet shown is drawn when it is shown and activated.
    if (!isVisible() || isMinimized()) return;
    DrawGraph();
}

void GrForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit unloaded();
}

}  // namespace estlab
