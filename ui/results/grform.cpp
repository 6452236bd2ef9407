#include "grform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "chart.h"
#include "mainwindow.h"
#include "messages.h"
#include "numeric.h"
#include "numtext.h"
#include "placement.h"
#include "spectrum.h"
#include "style.h"
#include "topmost.h"

namespace estlab {

namespace {

const QString kDrawingFailed = QStringLiteral("Произошла ошибка при построении графика,измените параметры");
const QString kCannotPlace =
    QStringLiteral("Невозможно свернуть окно в этом режиме,воспользуйтесь кнопками в верхнем правом углу");

constexpr float kTwipsPerPixel = 15.0f;

// Spectra are always estimated over segments of this length: the frequency
// labels are worked out for it.
constexpr std::int16_t kSpectrumSegment = 512;

// The realizations charted at most in the mean-estimate displays.
constexpr std::int32_t kMaxMeanSets = 16;

// Study curves up to this count get a legend; more would crowd the chart.
constexpr std::int16_t kMaxNamedCurves = 8;

// How long the activation asked for by showAndDraw may take to arrive.
constexpr qint64 kActivationWaitMs = 2000;

float toTwips(int pixels) { return static_cast<float>(pixels) * kTwipsPerPixel; }
int toPixels(float twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

QString qtext(const std::string& s) { return QString::fromStdString(s); }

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

GrForm::GrForm(MainWindow& main) : QWidget(&main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("GrForm"));
    setWindowTitle(QStringLiteral("   ГРАФИКИ"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twips(5790), twips(3375));

    graph_ = new ChartAdapter(this);
    graph_->setObjectName(QStringLiteral("Graph1"));
    graph_->setGeometry(twipRect(0, 0, 5775, 3375));

    command_ = new QPushButton(QStringLiteral(">"), this);
    command_->setObjectName(QStringLiteral("Command1"));
    command_->setGeometry(twipRect(5520, 0, 255, 285));
    command_->raise();
    connect(command_, &QPushButton::clicked, this, &GrForm::onCommand1Click);

    MakeTopmost(this);
    PlaceOverScreen(*this, main_);
}

void GrForm::showAndDraw() {
    const bool wasActive = isActiveWindow();
    show();
    raise();
    activateWindow();
    if (!wasActive) {
        activationDrawn_ = true;
        activationAsked_.start();
    }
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

    ExperimentState& s = main_.state();
    try {
        std::int16_t PointsPerSet = 0;
        if (!isMinimized()) drawChart(PointsPerSet);
        main_.controls().Label14->setText(qtext(formatInt(PointsPerSet)));
        if (isSpectrum(s.DisplayMode)) s.PointCount = kSpectrumSegment;
    } catch (const std::exception&) {
        ShowMessage(this, kDrawingFailed);
    }
}

void GrForm::drawChart(std::int16_t& PointsPerSet) {
    ExperimentState& s = main_.state();
    ChartAdapter& g = *graph_;

    // The chart takes the window's outer size less 400 twips in height and
    // 100 in width, and never more than the client area.
    const QSize outer = frameGeometry().size();
    const float chartHeight = toTwips(outer.height()) - 400.0f;
    const float chartWidth = toTwips(outer.width()) - 100.0f;
    g.setGeometry(0, 0, std::clamp(toPixels(chartWidth), 0, width()),
                  std::clamp(toPixels(chartHeight), 0, height()));

    // ">" in the chart's top-right corner.
    const float buttonTop = toTwips(g.y()) + 10.0f;
    const float buttonLeft = toTwips(g.x()) + toTwips(g.width()) - toTwips(command_->width()) - 30.0f;
    command_->move(toPixels(buttonLeft), toPixels(buttonTop));

    // Only one result window is open after a drawing.
    main_.unloadCoverageWindow();

    g.begin();
    g.setSetCount(1);
    g.setPresentation(20, 0);
    PointsPerSet = s.PointCount;
    g.setPresentation(50, 1);

    const std::int32_t N = s.SampleCount;
    const std::int32_t M = s.RealizationCount;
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
        for (std::int16_t k = 1; k <= s.PointCount - 1; ++k) g.addLabel(qtext(FrequencyLabel(k, s.PointCount)));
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
            g.addLabel(qtext(formatInt(k - 50)));
        }
        break;
    }
    case ModeEstimateVariance: {
        setWindowTitle(QStringLiteral("ОЦЕНКА ДИСПЕРСИИ ОЦЕНКИ СРЕДНЕГО СИГНАЛА"));
        g.setAxisTitles(QStringLiteral("m"), QStringLiteral("D"));
        g.setKind(ChartKind::Curves);
        g.setSetCount(8);
        s.PointCount = checkedInt16(M);
        PointsPerSet = toInt16(static_cast<double>(M) / 8.0);
        copyToPlot(s, s.RunningVariances, s.PointCount);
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
        g.setKind(ChartKind::Curves);
        g.setPresentation(20, 3);
        g.setPresentation(50, 2);
        g.setPresentation(48, 0);
        g.setPresentation(51, 6);
        if (s.MultiCurve == 1 && (s.TaskMode == TaskSkoVsN || s.TaskMode == TaskSkoVsStep)) {
            const std::int16_t curves = s.CurveCount;
            g.setSetCount(curves);
            if (s.TaskMode == TaskSkoVsN) {
                s.PointCount = checkedInt16(checkedInt32(static_cast<std::int64_t>(curves) * N));
                PointsPerSet = checkedInt16(N);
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

    g.setPointsPerSet(PointsPerSet);
    const std::int16_t AxisStep = AxisStepFor(PointsPerSet);
    g.setStep(AxisStep);
    g.setHalfStep(static_cast<float>(AxisStep) / 2.0f);
    if (isSpectrum(s.DisplayMode)) {
        g.setStep(10);
        g.setHalfStep(10.0f);
        g.setPresentation(20, 3);
    }
    for (std::int16_t k = 0; k < s.PointCount; ++k) g.addValue(s.PlotData[k]);
    g.draw();
}

void GrForm::onCommand1Click() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        ShowMessage(this, kCannotPlace);
        return;
    }
    PlaceOverScreen(*this, main_);
}

bool GrForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate: {
        MakeTopmost(this);
        // Coming back from a message box, or the activation showAndDraw has
        // already drawn for, is no new look at the chart.
        const bool alreadyDrawn = activationDrawn_ && activationAsked_.elapsed() < kActivationWaitMs;
        const bool skip = alreadyDrawn || backFromDialog_;
        activationDrawn_ = false;
        backFromDialog_ = false;
        if (!skip) DrawGraph();
        break;
    }
    case QEvent::WindowDeactivate:
        activationDrawn_ = false;
        backFromDialog_ = qobject_cast<QMessageBox*>(QApplication::activeWindow()) != nullptr;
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
