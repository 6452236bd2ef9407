// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/chart.h"

#include <QAreaSeries>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/chartaxis.h"
#include "core/chartlook.h"
#include "ui/platform/textfit.h"

namespace estlab {

namespace {

QColor qcolour(Rgb c) { return QColor(c.r, c.g, c.b); }

// The sets' colours and the grid's look are core's (core/chartlook.h), the page's too.
QColor colourOf(int set) { return qcolour(ChartSetColour(set)); }

const QColor kDashedColour = qcolour(ChartTheoryColour);

// Solid grid lines at the labelled ticks, dashed ones between.
void setGridPens(QAbstractAxis* axis) {
    axis->setGridLinePen(QPen(qcolour(ChartGridColour), 1));
    QPen minor(qcolour(ChartGridColour), 1);
    minor.setDashPattern({ChartGridDash, ChartGridGap});
    axis->setMinorGridLinePen(minor);
}

QString qformat(const AxisLabelForm& form) { return QString::fromStdString(AxisLabelPrintf(form)); }

// A zoomed value axis shows exactly [lo, hi], with ticks at round values.
void showZoomed(QValueAxis* axis, double lo, double hi, bool wholeNumbers) {
    const ValueAxis zoomed = ZoomedValueAxis(lo, hi, wholeNumbers);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(zoomed.interval);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(qformat(zoomed.form));
    axis->setRange(lo, hi);
}

// How near (pixels) the pointer must be to a point for its read-out.
constexpr double kReadoutReach = 12;

}  // namespace

namespace {

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// A curve is drawn as one line per run of points with values; a histogram
// leaves out the bars of points without one, and is one outline.
std::vector<QList<QPointF>> piecesOf(const std::vector<float>& v, bool histogram) {
    std::vector<QList<QPointF>> pieces(1);
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (ChartAdapter::isMissing(v[k])) {
            if (!histogram && !pieces.back().isEmpty()) pieces.emplace_back();
            continue;
        }
        const double x = static_cast<double>(k) + 1;
        if (histogram) {
            pieces.back() << QPointF(x - 0.5, 0) << QPointF(x - 0.5, v[k]) << QPointF(x + 0.5, v[k])
                          << QPointF(x + 0.5, 0);
        } else {
            pieces.back() << QPointF(x, v[k]);
        }
    }
    if (pieces.back().isEmpty()) pieces.pop_back();
    return pieces;
}

QLineSeries* lineOf(const QList<QPointF>& points, const QPen& pen, const QString& name, bool marked) {
    auto* line = new QLineSeries;
    line->replace(points);
    line->setPen(pen);
    line->setName(name);
    line->setPointsVisible(marked);
    line->setMarkerSize(5);
    return line;
}

QAreaSeries* barsOf(const QList<QPointF>& outline, const QPen& pen, QColor fill, const QString& name) {
    auto* line = new QLineSeries;
    line->replace(outline);
    line->setName(name);
    auto* area = new QAreaSeries(line);
    line->setParent(area);  // the area does not own its outline
    area->setPen(pen);
    fill.setAlpha(ChartBarFillAlpha);
    area->setBrush(fill);
    area->setName(name);
    return area;
}

QValueAxis* valueAxisOf(const ValueAxis& range) {
    auto* axis = new QValueAxis;
    axis->setRange(range.lo, range.hi);
    axis->setTickCount(range.ticks);
    axis->setLabelFormat(qformat(range.form));
    return axis;
}

// Titles are rich text to the chart: "<x>" must stay visible.
void setTitles(QAbstractAxis* axis, const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    axis->setTitleText(title.toHtmlEscaped());
    axis->setTitleFont(bold);
    axis->setLabelsFont(font);
}

}  // namespace

// The view of the chart: turns mouse gestures into zooms and read-outs and
// leaves the right button to whoever shows a context menu.
class ChartView : public QChartView {
public:
    explicit ChartView(ChartAdapter& owner) : QChartView(&owner), owner_(owner) {
        band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        viewport()->setMouseTracking(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton && owner_.plotArea().contains(toOwner(at))) {
            origin_ = at;
            band_->setGeometry(QRect(origin_, QSize()));
            band_->show();
            QToolTip::hideText();
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (band_->isVisible()) {
            band_->setGeometry(QRect(origin_, at).normalized());
            event->accept();
            return;
        }
        const QString text = owner_.readoutAt(toOwner(at));
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(event->globalPosition().toPoint(), text, viewport());
        }
        QChartView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && band_->isVisible()) {
            band_->hide();
            // The area spans the distance dragged.
            const QPoint end = event->position().toPoint();
            const QPoint corner(std::min(origin_.x(), end.x()), std::min(origin_.y(), end.y()));
            const QSize size(std::abs(end.x() - origin_.x()), std::abs(end.y() - origin_.y()));
            owner_.zoomToArea(QRect(toOwner(corner), size));
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            band_->hide();
            owner_.resetZoom();
            event->accept();
            return;
        }
        QChartView::mouseDoubleClickEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override {
        const int delta = event->angleDelta().y();
        if (delta == 0) return QChartView::wheelEvent(event);
        // One notch of the wheel: a quarter closer or farther.
        owner_.zoomAt(toOwner(event->position().toPoint()), std::pow(1.25, delta / 120.0));
        event->accept();
    }

    // Passed on to the owner, which decides what menu to show.
    void contextMenuEvent(QContextMenuEvent* event) override { event->ignore(); }

    void leaveEvent(QEvent* event) override {
        QToolTip::hideText();
        QChartView::leaveEvent(event);
    }

private:
    QPoint toOwner(const QPoint& p) const { return viewport()->mapTo(&owner_, p); }

    ChartAdapter& owner_;
    QRubberBand* band_ = nullptr;
    QPoint origin_;
};

class ChartAdapter::Impl {
public:
    QChart* chart = nullptr;
    QChartView* view = nullptr;

    // Of the drawing on screen: its axes, the series of each set (null for
    // a set without values) and the view it starts from.
    QValueAxis* xAxis = nullptr;  // a QCategoryAxis when the points are labelled
    QValueAxis* yAxis = nullptr;
    bool labelled = false;
    std::vector<QAbstractSeries*> setSeries;
    QAbstractSeries* anySeries = nullptr;
    ChartAdapter::Range full;
    int xStep = 1;
    int xMinorTicks = 0;
    int yTicks = 2;
    QString yFormat;
    double yAnchor = 0, yInterval = 0;

    // The labels of the points, and every how many points one is shown.
    QStringList labels;
    int labelStep = 1;
    // Every how many steps a tick label is shown in the full view, and the
    // width the labels need.
    int labelEvery = 1;
    double labelWidth = 0;
    bool relabelling = false;
    QString title;
    QFont font;

    // Every how many steps labels `labelWidth` wide and a gap apart are
    // shown on a plot `plotWidth` pixels wide.
    int spacingFor(double plotWidth, int step) const {
        const double gap = QFontMetricsF(font).horizontalAdvance(QStringLiteral("00"));
        return LabelEvery(plotWidth, full.xMax - full.xMin, step, labelWidth + gap);
    }

    // The full view's tick labels every `labelEvery` steps; the grid keeps
    // a line at every step.
    void applyLabelSpacing() {
        if (!xAxis) return;
        if (labelled) {
            placeLabels(static_cast<QCategoryAxis*>(xAxis), full.xMin, full.xMax, labelStep * labelEvery);
        } else {
            xAxis->setTickType(QValueAxis::TicksDynamic);
            xAxis->setTickAnchor(0);
            xAxis->setTickInterval(static_cast<double>(xStep) * labelEvery);
            xAxis->setMinorTickCount(xMinorTicks > 0 ? 2 * labelEvery - 1 : labelEvery - 1);
        }
    }

    // Spaces the labels for the plot's width as laid out now.
    void relabel() {
        if (relabelling || !xAxis || !chart) return;
        relabelling = true;
        const int every = spacingFor(chart->plotArea().width(), labelled ? labelStep : xStep);
        if (every != labelEvery && isFullView()) {
            labelEvery = every;
            applyLabelSpacing();
        }
        relabelling = false;
    }

    bool isFullView() const {
        return xAxis && xAxis->min() == full.xMin && xAxis->max() == full.xMax;
    }

    // The title in the chart's font, made smaller until it fits the width.
    void fitTitle(double width) {
        if (!chart) return;
        QFont bold = font;
        bold.setBold(true);
        const QFont f = FontToFit(bold, title, width - 8, 4.5);
        chart->setTitleFont(f);
        chart->setTitle(title.toHtmlEscaped());
    }

    // Labels of points k = 0, step, 2 step, ... that lie in [lo, hi], each at
    // its point; an axis shows [lo, hi].
    void placeLabels(QCategoryAxis* axis, double lo, double hi, int step) const {
        for (const QString& old : axis->categoriesLabels()) axis->remove(old);
        for (int k : LabelledPoints(static_cast<int>(labels.size()), step, lo, hi)) {
            // Category labels must be unique; a zero-width space keeps equal
            // texts apart without changing what is read.
            QString label = labels[k];
            while (axis->categoriesLabels().contains(label)) label += QChar(0x200B);
            axis->append(label, k + 1);
        }
        axis->setStartValue(lo);
        axis->setRange(lo, hi);
    }

    void showFull() {
        if (!xAxis || !yAxis) return;
        xAxis->setRange(full.xMin, full.xMax);
        if (!labelled) xAxis->setLabelFormat(QStringLiteral("%.0f"));
        applyLabelSpacing();
        // As a new axis has them, so the full view looks as first drawn.
        yAxis->setTickType(QValueAxis::TicksFixed);
        yAxis->setTickAnchor(yAnchor);
        yAxis->setTickInterval(yInterval);
        yAxis->setRange(full.yMin, full.yMax);
        yAxis->setTickCount(yTicks);
        yAxis->setLabelFormat(yFormat);
    }

    void showRange(const ChartAdapter::Range& r) {
        if (!xAxis || !yAxis) return;
        if (labelled) {
            placeLabels(static_cast<QCategoryAxis*>(xAxis), r.xMin, r.xMax, ZoomedLabelStep(r.xMax - r.xMin, labelStep));
        } else {
            showZoomed(xAxis, r.xMin, r.xMax, true);
        }
        showZoomed(yAxis, r.yMin, r.yMax, false);
    }

    // Adds the series of one set, with the values it spans; none for a set
    // without values.
    void addSet(const ChartModel& m, int set, const std::vector<float>& values, QList<QAbstractSeries*>& series);
    QAbstractAxis* makeXAxis(const ChartModel& m, int points, double xmin, double xmax, int step);
    void showLegend(const ChartModel& m);
    void spaceLabels(double chartWidth);
    // The drawn set nearest `at` (chart coordinates) at point k, or -1;
    // counts the drawn sets on the way.
    int nearestSet(const ChartModel& m, long long k, const QPointF& at, int& drawnSets) const;

    // Chart coordinates of a point of this widget, and back.
    QPointF toChart(const QWidget& owner, const QPoint& p) const {
        const QPoint inViewport = view->viewport()->mapFrom(&owner, p);
        return chart->mapFromScene(view->mapToScene(inViewport));
    }
    QPoint fromChart(const QWidget& owner, const QPointF& p) const {
        const QPoint inViewport = view->mapFromScene(chart->mapToScene(p));
        return view->viewport()->mapTo(&owner, inViewport);
    }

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
        xAxis = yAxis = nullptr;
        anySeries = nullptr;
        setSeries.clear();
        labelEvery = 1;
        // Labels are spaced, and the title fitted, for the plot as laid out.
        QObject::connect(c, &QChart::plotAreaChanged, c, [this] {
            relabel();
            if (!title.isEmpty()) fitTitle(chart->size().width());
        });
    }
};

ChartAdapter::ChartAdapter(QWidget* parent) : QWidget(parent), impl_(new Impl) {
    impl_->view = new ChartView(*this);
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
    impl_->title.clear();
    impl_->fresh();
}

void ChartAdapter::draw(const ChartContent& content) {
    begin();
    takeContent(content);
    render(content);
}

void ChartAdapter::takeContent(const ChartContent& content) {
    model_.setCount = static_cast<int>(content.sets.size());
    model_.pointsPerSet = content.pointsPerSet;
    model_.kind = content.kind;
    model_.xTitle = qtext(content.xTitle);
    model_.yTitle = qtext(content.yTitle);
    for (const std::string& label : content.labels) model_.labels << qtext(label);
    model_.step = content.step;
    model_.halfStep = content.halfStep;
    model_.look = content.look;
    model_.title = qtext(content.title);
    const bool named = std::any_of(content.sets.begin(), content.sets.end(), [](const ChartSet& set) { return !set.name.empty(); });
    if (named) {
        for (const ChartSet& set : content.sets) model_.setNames << qtext(set.name);
    }
    model_.dashedLast = !content.sets.empty() && content.sets.back().style == SetStyle::Theory;
    model_.values.reserve(content.values.size());
    for (const std::optional<float>& v : content.values) {
        if (v && !std::isfinite(*v)) throw std::invalid_argument("the chart cannot show a value that is not finite");
        model_.values.push_back(v ? *v : std::numeric_limits<float>::quiet_NaN());
    }
}

std::vector<float> ChartAdapter::setValues(int set) const {
    const long long P = std::max(model_.pointsPerSet, 0);
    const long long first = set * P;
    const long long size = static_cast<long long>(model_.values.size());
    if (set < 0 || set >= model_.setCount || first >= size) return {};
    const long long last = std::min(first + P, size);
    return std::vector<float>(model_.values.begin() + first, model_.values.begin() + last);
}

void ChartAdapter::Impl::addSet(const ChartModel& m, int set, const std::vector<float>& values,
                                QList<QAbstractSeries*>& series) {
    const bool histogram = m.kind == ChartKind::Histogram;
    const std::vector<QList<QPointF>> pieces = piecesOf(values, histogram);
    if (pieces.empty()) return;
    // A dashed last set stands for something other than the measured ones:
    // black, without markers, whatever the number of sets.
    const bool dashed = m.dashedLast && set == m.setCount - 1;
    QPen pen(dashed ? kDashedColour : colourOf(set));
    pen.setWidthF(ChartLineWidth);
    if (dashed) pen.setStyle(Qt::DashLine);
    const QString name = set < m.setNames.size() ? m.setNames[set] : QString();
    if (histogram) {
        series << barsOf(pieces.front(), pen, colourOf(set), name);
        setSeries[set] = series.back();
        return;
    }
    // Points marked while they stay apart; dense sets as plain lines. The
    // runs after the first carry no name, so the legend shows the set once;
    // a lone point between two gaps gets its marker.
    const bool marked = m.look.markers && std::max(m.pointsPerSet, 1) <= 50 && !dashed;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool lone = pieces.size() > 1 && pieces[i].size() == 1;
        series << lineOf(pieces[i], pen, i == 0 ? name : QString(), marked || lone);
        if (i == 0) setSeries[set] = series.back();
    }
}

QAbstractAxis* ChartAdapter::Impl::makeXAxis(const ChartModel& m, int points, double xmin, double xmax, int step) {
    if (!m.labels.isEmpty()) {
        // Labelled points: every step-th label shown at its point.
        auto* axis = new QCategoryAxis;
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        labels = m.labels.mid(0, points);
        labelStep = step;
        placeLabels(axis, xmin, xmax, step);
        return axis;
    }
    auto* axis = new QValueAxis;
    axis->setRange(xmin, xmax);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setMinorTickCount(m.halfStep > 0 && step > 1 ? 1 : 0);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

void ChartAdapter::Impl::showLegend(const ChartModel& m) {
    const bool legend = !m.setNames.isEmpty();
    chart->legend()->setVisible(legend);
    if (!legend) return;
    chart->legend()->setAlignment(Qt::AlignRight);
    // A dashed set is told apart by its line, so the legend shows lines.
    if (m.dashedLast) chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    // Only named sets appear.
    const auto markersList = chart->legend()->markers();
    for (int i = 0; i < markersList.size(); ++i) markersList[i]->setVisible(!markersList[i]->label().isEmpty());
}

// The widest tick label, for spacing them; until the chart is laid out, the
// plot is taken as wide as the chart less the vertical axis.
void ChartAdapter::Impl::spaceLabels(double chartWidth) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    if (labelled) {
        for (const QString& label : std::as_const(labels)) widest = std::max(widest, metrics.horizontalAdvance(label));
    } else {
        for (double x : {full.xMin, full.xMax}) {
            widest = std::max(widest, metrics.horizontalAdvance(QString::number(std::lround(x))));
        }
    }
    labelWidth = widest;
    labelEvery = spacingFor(std::max(1.0, chartWidth - 70.0), labelled ? labelStep : xStep);
    applyLabelSpacing();
}

void ChartAdapter::render(const ChartContent& content) {
    Impl& d = *impl_;
    QList<QAbstractSeries*> series;
    d.setSeries.assign(static_cast<std::size_t>(std::max(model_.setCount, 0)), nullptr);
    for (int set = 0; set < model_.setCount; ++set) d.addSet(model_, set, setValues(set), series);
    const ValueAxis yRange = ChartValueAxis(content);
    const HorizontalAxis x = ChartHorizontalAxis(content);

    d.font = font();
    const int P = std::max(model_.pointsPerSet, 1);
    const double xmin = x.lo, xmax = x.hi;
    const int step = x.step;
    QAbstractAxis* xAxis = d.makeXAxis(model_, P, xmin, xmax, step);
    setTitles(xAxis, model_.xTitle, font());
    QValueAxis* yAxis = valueAxisOf(yRange);
    setTitles(yAxis, model_.yTitle, font());
    for (QAbstractAxis* axis : {xAxis, static_cast<QAbstractAxis*>(yAxis)}) setGridPens(axis);
    if (!gridVisible_) {
        for (QAbstractAxis* axis : {xAxis, static_cast<QAbstractAxis*>(yAxis)}) {
            axis->setGridLineVisible(false);
            axis->setMinorGridLineVisible(false);
        }
    }
    d.chart->addAxis(xAxis, Qt::AlignBottom);
    d.chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries* s : series) {
        d.chart->addSeries(s);
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    d.showLegend(model_);

    d.xAxis = static_cast<QValueAxis*>(xAxis);
    d.yAxis = yAxis;
    d.labelled = !model_.labels.isEmpty();
    d.anySeries = series.isEmpty() ? nullptr : series.front();
    d.full = {xmin, xmax, yRange.lo, yRange.hi};
    d.xStep = step;
    d.xMinorTicks = x.minorTicks ? 1 : 0;
    d.yTicks = yRange.ticks;
    d.yFormat = qformat(yRange.form);
    d.yAnchor = yAxis->tickAnchor();
    d.yInterval = yAxis->tickInterval();
    d.spaceLabels(width());
    d.title = model_.title;
    if (!model_.title.isEmpty()) d.fitTitle(width());
    model_.drawn = true;
}

std::vector<ChartAdapter::TickLabel> ChartAdapter::shownTickLabels() const {
    std::vector<TickLabel> out;
    if (!impl_->xAxis || !impl_->chart->scene()) return out;
    // The axis draws its labels as text items just below the plot.
    const QRectF plot = impl_->chart->plotArea();
    const double band = 2.5 * QFontMetricsF(font()).height();
    for (QGraphicsItem* item : impl_->chart->scene()->items()) {
        if (!item->isVisible()) continue;
        QString text;
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) {
            text = rich->toPlainText();
        } else if (auto* plain = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
            text = plain->text();
        } else {
            continue;
        }
        const QRectF at = item->sceneBoundingRect();
        if (text.isEmpty() || at.top() < plot.bottom() || at.top() > plot.bottom() + band) continue;
        if (text == model_.xTitle) continue;
        out.push_back({text, at});
    }
    return out;
}

int ChartAdapter::labelEvery() const { return impl_->labelEvery; }

ChartAdapter::Range ChartAdapter::visibleRange() const {
    if (!impl_->xAxis || !impl_->yAxis) return {};
    return {impl_->xAxis->min(), impl_->xAxis->max(), impl_->yAxis->min(), impl_->yAxis->max()};
}

ChartAdapter::Range ChartAdapter::fullRange() const { return impl_->xAxis ? impl_->full : Range{}; }

bool ChartAdapter::isZoomed() const {
    const Range v = visibleRange();
    const Range f = fullRange();
    return v.xMin != f.xMin || v.xMax != f.xMax || v.yMin != f.yMin || v.yMax != f.yMax;
}

namespace {

// [lo, hi] of both axes kept inside the full view (core/chartaxis.h).
ChartAdapter::Range keptInside(const ChartAdapter::Range& r, const ChartAdapter::Range& f) {
    const AxisRange x = KeepInside({r.xMin, r.xMax}, {f.xMin, f.xMax});
    const AxisRange y = KeepInside({r.yMin, r.yMax}, {f.yMin, f.yMax});
    return {x.lo, x.hi, y.lo, y.hi};
}

}  // namespace

void ChartAdapter::zoomToArea(const QRect& area) {
    if (!impl_->anySeries || area.width() < 4 || area.height() < 4) return;
    const QRectF plot = impl_->chart->plotArea();
    const QPointF a = impl_->toChart(*this, area.topLeft());
    const QPointF b = impl_->toChart(*this, area.bottomRight());
    const QRectF cut = QRectF(a, b).normalized().intersected(plot);
    if (cut.isEmpty()) return;
    const QPointF low = impl_->chart->mapToValue(cut.bottomLeft(), impl_->anySeries);
    const QPointF high = impl_->chart->mapToValue(cut.topRight(), impl_->anySeries);
    impl_->showRange(keptInside({low.x(), high.x(), low.y(), high.y()}, impl_->full));
}

void ChartAdapter::zoomAt(const QPoint& pos, double factor) {
    if (!impl_->anySeries || !(factor > 0)) return;
    const QPointF at = impl_->toChart(*this, pos);
    if (!impl_->chart->plotArea().contains(at)) return;
    const QPointF v = impl_->chart->mapToValue(at, impl_->anySeries);
    Range r = visibleRange();
    r.xMin = v.x() - (v.x() - r.xMin) / factor;
    r.xMax = v.x() + (r.xMax - v.x()) / factor;
    r.yMin = v.y() - (v.y() - r.yMin) / factor;
    r.yMax = v.y() + (r.yMax - v.y()) / factor;
    const Range& f = impl_->full;
    r = keptInside(r, f);
    if (r.xMin == f.xMin && r.xMax == f.xMax && r.yMin == f.yMin && r.yMax == f.yMax) {
        impl_->showFull();
    } else {
        impl_->showRange(r);
    }
}

void ChartAdapter::resetZoom() { impl_->showFull(); }

void ChartAdapter::setGridVisible(bool visible) {
    gridVisible_ = visible;
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(impl_->xAxis), static_cast<QAbstractAxis*>(impl_->yAxis)}) {
        if (!axis) continue;
        axis->setGridLineVisible(visible);
        axis->setMinorGridLineVisible(visible);
    }
}

QRect ChartAdapter::plotArea() const {
    if (!impl_->xAxis) return {};
    const QRectF plot = impl_->chart->plotArea();
    return QRect(impl_->fromChart(*this, plot.topLeft()), impl_->fromChart(*this, plot.bottomRight()));
}

QPoint ChartAdapter::positionOf(int set, int point) const {
    const std::vector<float> v = setValues(set);
    if (set < 0 || set >= static_cast<int>(impl_->setSeries.size()) || !impl_->setSeries[set] || point < 0 ||
        point >= static_cast<int>(v.size()) || isMissing(v[point])) {
        return {-1, -1};
    }
    const QPointF at = impl_->chart->mapToPosition(QPointF(point + 1.0, v[point]), impl_->setSeries[set]);
    return impl_->fromChart(*this, at);
}

void ChartAdapter::setNumberText(std::function<QString(float)> text) { numberText_ = std::move(text); }

int ChartAdapter::Impl::nearestSet(const ChartModel& m, long long k, const QPointF& at, int& drawnSets) const {
    // The set whose point at k lies nearest the pointer; inside a bar of a
    // histogram counts as on it. Value of point k of a set, as setValues
    // lays the sets out.
    const bool histogram = m.kind == ChartKind::Histogram;
    const long long P = m.pointsPerSet;
    const long long total = static_cast<long long>(m.values.size());
    auto valueAt = [&](int set) { return m.values[static_cast<std::size_t>(set * P + k)]; };
    int best = -1;
    double bestDistance = kReadoutReach;
    drawnSets = 0;
    for (int set = 0; set < static_cast<int>(setSeries.size()); ++set) {
        if (!setSeries[set]) continue;
        ++drawnSets;
        if (set * P + k >= total || ChartAdapter::isMissing(valueAt(set))) continue;
        const double y = chart->mapToPosition(QPointF(k + 1.0, valueAt(set)), anySeries).y();
        double distance = std::fabs(y - at.y());
        if (histogram) {
            const double base = chart->mapToPosition(QPointF(k + 1.0, 0), anySeries).y();
            if (at.y() >= std::min(y, base) && at.y() <= std::max(y, base)) distance = 0;
        }
        if (distance <= bestDistance) {
            best = set;
            bestDistance = distance;
        }
    }
    return best;
}

QString ChartAdapter::readoutAt(const QPoint& pos) const {
    if (!impl_->anySeries) return {};
    const QPointF at = impl_->toChart(*this, pos);
    if (!impl_->chart->plotArea().contains(at)) return {};
    const QPointF value = impl_->chart->mapToValue(at, impl_->anySeries);
    const long long k = std::llround(value.x()) - 1;
    if (k < 0 || k >= model_.pointsPerSet) return {};
    int drawnSets = 0;
    const int best = impl_->nearestSet(model_, k, at, drawnSets);
    if (best < 0) return {};

    const float v = model_.values[static_cast<std::size_t>(best * static_cast<long long>(model_.pointsPerSet) + k)];
    QStringList lines;
    if (drawnSets > 1 || !model_.setNames.isEmpty()) {
        const QString name = best < model_.setNames.size() ? model_.setNames[best] : QString();
        lines << (name.isEmpty() ? QStringLiteral("Кривая %1").arg(best + 1) : name);
    }
    QString x;
    if (model_.labels.isEmpty()) {
        x = QString::number(k + 1);
    } else {
        x = k < model_.labels.size() ? model_.labels[k] : QStringLiteral("—");
    }
    auto titled = [](const QString& title, const QString& text) {
        return title.isEmpty() ? text : title + QStringLiteral(" = ") + text;
    };
    lines << titled(model_.xTitle, x);
    QString number;
    if (numberText_) {
        number = numberText_(v);
    } else {
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        number = russian.toString(static_cast<double>(v), 'g', 7);
    }
    lines << titled(model_.yTitle, number);
    return lines.join(QLatin1Char('\n'));
}

QImage ChartAdapter::toImage() const { return impl_->view->grab().toImage(); }

void ChartAdapter::render(QPainter& painter, const QRectF& target) const {
    impl_->view->render(&painter, target, impl_->view->viewport()->rect(), Qt::IgnoreAspectRatio);
}

}  // namespace estlab
