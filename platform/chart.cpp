#include "chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace estlab {

namespace {

// One clearly different colour per set, dark enough on white.
const QColor kSetColours[] = {
    QColor(0, 90, 200),   QColor(220, 50, 32),  QColor(0, 150, 60),   QColor(150, 60, 190),
    QColor(230, 130, 0),  QColor(0, 160, 170),  QColor(120, 80, 40),  QColor(230, 60, 150),
    QColor(90, 90, 90),   QColor(140, 160, 0),  QColor(30, 30, 140),  QColor(180, 0, 60),
    QColor(0, 100, 100),  QColor(200, 170, 0),  QColor(100, 150, 255), QColor(0, 0, 0),
};

QColor colourOf(int set) { return kSetColours[set % std::size(kSetColours)]; }

// A value axis over [lo, hi] widened to whole multiples of a 1-2-2.5-5 step,
// with about five intervals, and the decimals its labels need.
struct NiceAxis {
    double lo = 0, hi = 1;
    int ticks = 2;
    QString format;
};

NiceAxis niceAxis(double lo, double hi) {
    NiceAxis axis;
    const double raw = (hi - lo) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    const double interval = nice * magnitude;
    axis.lo = std::floor(lo / interval + 1e-9) * interval;
    axis.hi = std::ceil(hi / interval - 1e-9) * interval;
    axis.ticks = static_cast<int>(std::lround((axis.hi - axis.lo) / interval)) + 1;
    const double largest = std::max(std::fabs(axis.lo), std::fabs(axis.hi));
    if (interval < 1e-4 || largest >= 1e7) {
        axis.format = QStringLiteral("%.3g");
    } else {
        int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(interval) + 1e-9)));
        if (nice == 2.5 && interval < 10) ++decimals;
        axis.format = QStringLiteral("%.%1f").arg(decimals);
    }
    return axis;
}

}  // namespace

class ChartAdapter::Impl {
public:
    QChart* chart = nullptr;
    QChartView* view = nullptr;

    // Puts a new, empty chart into the view and deletes the old one with all
    // its items. Removing axes from a chart in place leaves their labels on
    // screen, so every drawing starts from a chart of its own.
    void fresh() {
        auto* c = new QChart;
        // Decimal comma, no digit grouping, whatever the system locale.
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        c->setLocalizeNumbers(true);
        c->setLocale(russian);
        c->legend()->hide();
        c->setMargins(QMargins(4, 4, 8, 4));
        c->setBackgroundRoundness(0);
        QChart* old = view->chart();
        view->setChart(c);
        delete old;
        chart = c;
    }
};

ChartAdapter::ChartAdapter(QWidget* parent) : QWidget(parent), impl_(new Impl) {
    impl_->view = new QChartView(this);
    impl_->fresh();
    impl_->view->setRenderHint(QPainter::Antialiasing);
    // A drawing replaces every item; repainting the whole view leaves no
    // pixels of the previous one behind.
    impl_->view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(impl_->view);
}

ChartAdapter::~ChartAdapter() { delete impl_; }

void ChartAdapter::begin() {
    model_ = ChartModel{};
    impl_->fresh();
}

void ChartAdapter::setSetCount(int sets) { model_.setCount = sets; }
void ChartAdapter::setPointsPerSet(int points) { model_.pointsPerSet = points; }
void ChartAdapter::setPresentation(int id, int value) { model_.presentation[id] = value; }
void ChartAdapter::setAxisTitles(const QString& x, const QString& y) {
    model_.xTitle = x;
    model_.yTitle = y;
}
void ChartAdapter::setKind(ChartKind kind) { model_.kind = kind; }
void ChartAdapter::addLabel(const QString& label) { model_.labels << label; }
void ChartAdapter::setStep(int step) { model_.step = step; }
void ChartAdapter::setHalfStep(float halfStep) { model_.halfStep = halfStep; }
void ChartAdapter::setSetNames(const QStringList& names, bool dashedLast) {
    model_.setNames = names;
    model_.dashedLast = dashedLast;
}

void ChartAdapter::addValue(float value) {
    if (!std::isfinite(value)) throw std::invalid_argument("the chart cannot show a value that is not finite");
    model_.values.push_back(value);
}

std::vector<float> ChartAdapter::setValues(int set) const {
    const long long P = std::max(model_.pointsPerSet, 0);
    const long long first = set * P;
    const long long size = static_cast<long long>(model_.values.size());
    if (set < 0 || set >= model_.setCount || first >= size) return {};
    const long long last = std::min(first + P, size);
    return std::vector<float>(model_.values.begin() + first, model_.values.begin() + last);
}

void ChartAdapter::draw() {
    QChart* chart = impl_->chart;
    const int P = std::max(model_.pointsPerSet, 1);
    const bool histogram = model_.kind == ChartKind::Histogram;
    const bool markers = model_.presentation.count(50) && model_.presentation.at(50) == 2;

    double lo = 0, hi = 0;
    bool any = false;
    QList<QAbstractSeries*> series;
    for (int set = 0; set < model_.setCount; ++set) {
        const std::vector<float> v = setValues(set);
        if (v.empty()) continue;
        QList<QPointF> points;
        points.reserve(histogram ? 4 * static_cast<int>(v.size()) : static_cast<int>(v.size()));
        for (std::size_t k = 0; k < v.size(); ++k) {
            const double x = static_cast<double>(k) + 1;
            if (histogram) {
                points << QPointF(x - 0.5, 0) << QPointF(x - 0.5, v[k]) << QPointF(x + 0.5, v[k])
                       << QPointF(x + 0.5, 0);
            } else {
                points << QPointF(x, v[k]);
            }
            lo = any ? std::min<double>(lo, v[k]) : v[k];
            hi = any ? std::max<double>(hi, v[k]) : v[k];
            any = true;
        }
        auto* line = new QLineSeries;
        line->replace(points);
        QPen pen(colourOf(set));
        pen.setWidthF(1.5);
        if (model_.dashedLast && set == model_.setCount - 1) pen.setStyle(Qt::DashLine);
        if (set < model_.setNames.size()) line->setName(model_.setNames[set]);
        if (histogram) {
            auto* area = new QAreaSeries(line);
            line->setParent(area);  // the area does not own its outline
            area->setPen(pen);
            QColor fill = colourOf(set);
            fill.setAlpha(110);
            area->setBrush(fill);
            if (set < model_.setNames.size()) area->setName(model_.setNames[set]);
            series << area;
        } else {
            line->setPen(pen);
            // Points marked while they stay apart; dense sets as plain lines.
            line->setPointsVisible(markers && P <= 50);
            line->setMarkerSize(5);
            series << line;
        }
    }
    // Values that are all positive are read from zero up, unless they lie
    // far from it; a flat set gets some room around it.
    if (!any) {
        lo = 0;
        hi = 1;
    } else if (hi - lo <= 1e-12 * std::max(1.0, std::fabs(hi))) {
        lo -= std::max(1.0, std::fabs(lo) * 0.1);
        hi += std::max(1.0, std::fabs(hi) * 0.1);
    } else {
        const double room = (hi - lo) * 0.03;
        if (lo >= 0 && (histogram || lo <= 0.5 * hi)) {
            lo = 0;
        } else {
            lo -= room;
        }
        hi += room;
    }
    const NiceAxis yRange = niceAxis(lo, hi);

    QFont titleFont = font();
    titleFont.setBold(true);

    QAbstractAxis* xAxis = nullptr;
    const double xmin = histogram ? 0.5 : 1.0;
    const double xmax = histogram ? P + 0.5 : std::max(P, 2);
    const int step = model_.step > 0 ? model_.step : 1;
    if (!model_.labels.isEmpty()) {
        // Labelled points: every step-th label shown at its point.
        auto* axis = new QCategoryAxis;
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (int k = 0; k < model_.labels.size() && k < P; k += step) {
            // Category labels must be unique; a zero-width space keeps equal
            // texts apart without changing what is read.
            QString label = model_.labels[k];
            while (axis->categoriesLabels().contains(label)) label += QChar(0x200B);
            axis->append(label, k + 1);
        }
        axis->setStartValue(xmin);
        axis->setRange(xmin, xmax);
        xAxis = axis;
    } else {
        auto* axis = new QValueAxis;
        axis->setRange(xmin, xmax);
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(step);
        axis->setMinorTickCount(model_.halfStep > 0 && step > 1 ? 1 : 0);
        axis->setLabelFormat(QStringLiteral("%.0f"));
        xAxis = axis;
    }
    // Titles are rich text to the chart: "<x>" must stay visible.
    xAxis->setTitleText(model_.xTitle.toHtmlEscaped());
    xAxis->setTitleFont(titleFont);
    auto* yAxis = new QValueAxis;
    yAxis->setRange(yRange.lo, yRange.hi);
    yAxis->setTickCount(yRange.ticks);
    yAxis->setLabelFormat(yRange.format);
    yAxis->setTitleText(model_.yTitle.toHtmlEscaped());
    yAxis->setTitleFont(titleFont);

    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries* s : series) {
        chart->addSeries(s);
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    const bool legend = !model_.setNames.isEmpty();
    chart->legend()->setVisible(legend);
    if (legend) {
        chart->legend()->setAlignment(Qt::AlignRight);
        // Only named sets appear.
        const auto markersList = chart->legend()->markers();
        for (int i = 0; i < markersList.size(); ++i) {
            markersList[i]->setVisible(!markersList[i]->label().isEmpty());
        }
    }
    model_.drawn = true;
}

}  // namespace estlab
