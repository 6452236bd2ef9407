// SPDX-License-Identifier: GPL-3.0-or-later
// The chart on screen: zoom by mouse and wheel and back, the read-out of the
// point under the pointer, the grid switch and the dashed set.

#include <QAbstractItemView>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QLegend>
#include <QLineSeries>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "ui/platform/chart.h"

namespace estlab {
namespace {

// What the axes show: enough to tell one look from another.
struct AxisLook {
    // The bounds are compared exactly, like all the fields here: a reset has to bring back the
    // very same numbers and not merely close ones.
    double min, max;
    int tickType, tickCount;
    double tickAnchor, tickInterval;
    int minorTicks;
    QString format;
    // Stays empty for an axis without categories, so a change between the two kinds of axis shows
    // up as well when labels are present.
    QStringList categories;
    bool grid, minorGrid;
    bool operator==(const AxisLook&) const = default;
};

// GoogleTest finds this function by the argument's namespace and uses it in failure messages;
// without it a mismatch would be printed as raw bytes.
void PrintTo(const AxisLook& a, std::ostream* os) {
    *os << a.min << ".." << a.max << " type " << a.tickType << " count " << a.tickCount << " from " << a.tickAnchor << " every "
        << a.tickInterval << " minor " << a.minorTicks << " " << a.format.toStdString() << " categories "
        << a.categories.join(',').toStdString() << " grid " << a.grid << a.minorGrid;
}

// Drives a chart widget alone, without the main window. The draw helpers supply known data,
// wheel() and the mouse calls act on the viewport, and look() records the axes before and after.
class ChartZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart = std::make_unique<ChartAdapter>();
        chart->resize(600, 400);
        chart->show();
        // The plot area and the mapping of points depend on the layout of a window that is really
        // on screen, so nothing is measured before this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    }

    QChartView* view() const { return chart->findChild<QChartView*>(); }
    QWidget* viewport() const { return view()->viewport(); }
    QChart* qchart() const { return view()->chart(); }
    // Chart positions are in the widget's coordinates while mouse events need the viewport's;
    // points pass through here before they are sent.
    QPoint inViewport(QPoint p) const { return viewport()->mapFrom(chart.get(), p); }

    AxisLook look(Qt::Orientation o) const {
        // A category axis is derived from the value axis, so this cast accepts both, and the
        // labels are added below only for the former.
        auto* axis = qobject_cast<QValueAxis*>(qchart()->axes(o).front());
        AxisLook a{axis->min(),
                   axis->max(),
                   axis->tickType(),
                   axis->tickCount(),
                   axis->tickAnchor(),
                   axis->tickInterval(),
                   axis->minorTickCount(),
                   axis->labelFormat(),
                   {},
                   axis->isGridLineVisible(),
                   axis->isMinorGridLineVisible()};
        if (auto* c = qobject_cast<QCategoryAxis*>(axis)) a.categories = c->categoriesLabels();
        return a;
    }

    // Two sets of 200 points: a sine, and the same lifted by 5.
    static ChartContent curves() {
        ChartContent content;
        content.sets.resize(2);
        content.pointsPerSet = 200;
        content.step = 20;
        content.halfStep = 10;
        content.xTitle = "n";
        content.yTitle = "<x>";
        for (int set = 0; set < 2; ++set) {
            // Values are stored set after set, so point k of set 1 is at index 200 + k. Later
            // tests rely on two of them: point 40 of set 0 is sin(4), and point 0 of set 1 is 5.
            for (int k = 0; k < 200; ++k) content.values.push_back(5.0f * set + std::sin(k / 10.0f));
        }
        return content;
    }
    void drawCurves() { chart->draw(curves()); }

    // 77 points with labels "f1" .. "f76" and none on the last, every 10th shown.
    void drawLabelled() {
        ChartContent content;
        content.pointsPerSet = 77;
        content.step = 10;
        content.xTitle = "f";
        content.yTitle = "S(f)";
        // One label fewer than points: index 12 is "f13", and index 76 has none, which the
        // read-out test uses.
        for (int k = 0; k < 76; ++k) content.labels.push_back(QStringLiteral("f%1").arg(k + 1).toStdString());
        for (int k = 0; k < 77; ++k) content.values.push_back(static_cast<float>(k));
        chart->draw(content);
    }

    void drawHistogram() {
        ChartContent content;
        content.kind = ChartKind::Histogram;
        content.pointsPerSet = 100;
        content.step = 10;
        content.xTitle = "x";
        content.yTitle = "W(x)";
        for (int k = 0; k < 100; ++k) {
            // Labels run from -50 to 49, so bar 50 is "0" and bar 60 is "10". All bars have the
            // same height, and only the label tells them apart.
            content.labels.push_back(std::to_string(k - 50));
            content.values.push_back(0.5f);
        }
        chart->draw(content);
    }

    // A delta of 120 is one notch of an ordinary wheel and multiples are several notches in one
    // event. The pixel delta is left empty, so only the angle says how far to zoom.
    void wheel(QPoint at, int delta) {
        const QPoint p = inViewport(at);
        QWheelEvent e(p, viewport()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &e);
    }

    // The value under a pixel of the chart widget.
    QPointF valueAt(QPoint p) const {
        // The point goes from widget to viewport, scene and chart, and then through the present
        // axes. After a zoom the same pixel gives another value, so a test that needs the old one
        // has to ask before zooming.
        return qchart()->mapToValue(qchart()->mapFromScene(view()->mapToScene(inViewport(p))),
                                    qchart()->series().front());
    }

    std::unique_ptr<ChartAdapter> chart;
};

TEST_F(ChartZoomTest, RubberBandShowsTheDraggedAreaAndADoubleClickGoesBack) {
    drawCurves();
    const AxisLook fullX = look(Qt::Horizontal), fullY = look(Qt::Vertical);
    const ChartAdapter::Range full = chart->fullRange();
    EXPECT_FALSE(chart->isZoomed());
    // Points are numbered from 1 on the axis, so 200 points span 1 to 200 and not 0 to 199.
    EXPECT_EQ(full.xMin, 1);
    EXPECT_EQ(full.xMax, 200);

    const QRect plot = chart->plotArea();
    ASSERT_FALSE(plot.isEmpty());
    const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
    const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() * 3 / 4);
    // Read before the drag, while the axes still show the full view.
    const QPointF a = valueAt(from), b = valueAt(to);

    QTest::mousePress(viewport(), Qt::LeftButton, {}, inViewport(from));
    QTest::mouseMove(viewport(), inViewport(to));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, inViewport(to));

    ASSERT_TRUE(chart->isZoomed());
    const ChartAdapter::Range r = chart->visibleRange();
    // The value one pixel covers: on a plot 500 pixels wide (200 - 1) / 500 is about 0.4, so the
    // margin of two pixels is about 0.8.
    const double pixelX = (full.xMax - full.xMin) / plot.width(), pixelY = (full.yMax - full.yMin) / plot.height();
    EXPECT_NEAR(r.xMin, a.x(), 2 * pixelX);
    EXPECT_NEAR(r.xMax, b.x(), 2 * pixelX);
    // Pixels count downwards and values upwards, so the upper corner of the drag gives the largest
    // y.
    EXPECT_NEAR(r.yMax, a.y(), 2 * pixelY);
    EXPECT_NEAR(r.yMin, b.y(), 2 * pixelY);
    // Zoomed labels keep round values with the decimals they need.
    EXPECT_EQ(qobject_cast<QValueAxis*>(qchart()->axes(Qt::Horizontal).front())->labelFormat(), "%.0f");

    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, inViewport(plot.center()));
    EXPECT_FALSE(chart->isZoomed());
    EXPECT_EQ(look(Qt::Horizontal), fullX);
    EXPECT_EQ(look(Qt::Vertical), fullY);
}

TEST_F(ChartZoomTest, ASmallDragOrOneOutsideThePlotDoesNotZoom) {
    drawCurves();
    const QRect plot = chart->plotArea();
    struct Case {
        const char* what;
        QPoint from, to;
    };
    // The first drag measures 3 by 40 pixels and the second 40 by 3, each too small in one
    // direction only. The third is large enough but begins 10 pixels outside the plot.
    const std::vector<Case> cases = {
        {"three pixels wide", plot.center(), plot.center() + QPoint(3, 40)},
        {"three pixels high", plot.center() - QPoint(60, 40), plot.center() - QPoint(20, 37)},
        {"started left of the plot", QPoint(plot.left() - 10, plot.center().y()), plot.center()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have ended zoomed by its counter-check, which would spoil this one.
        chart->resetZoom();
        QTest::mousePress(viewport(), Qt::LeftButton, {}, inViewport(c.from));
        QTest::mouseMove(viewport(), inViewport(c.to));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, inViewport(c.to));
        EXPECT_FALSE(chart->isZoomed());
        // One pixel more is a zoom: the cases above are no accident. (The
        // drag starts elsewhere, or the press would make a double click.)
        if (c.from.x() >= plot.left()) {
            const QPoint shift(12, 12);
            const QPoint d = c.to - c.from;
            // One pixel is added only to the side shorter than 4: the first drag becomes 4 by 40,
            // the second 40 by 4. This fixes the threshold at exactly four pixels.
            const QPoint further = c.to + shift + QPoint(std::abs(d.x()) < 4 ? 1 : 0, std::abs(d.y()) < 4 ? 1 : 0);
            QTest::mousePress(viewport(), Qt::LeftButton, {}, inViewport(c.from + shift));
            QTest::mouseMove(viewport(), inViewport(further));
            QTest::mouseRelease(viewport(), Qt::LeftButton, {}, inViewport(further));
            EXPECT_TRUE(chart->isZoomed());
        }
    }
}

TEST_F(ChartZoomTest, WheelZoomsAboutThePointerAndNeverBeyondTheFullView) {
    drawCurves();
    const AxisLook fullX = look(Qt::Horizontal), fullY = look(Qt::Vertical);
    const QRect plot = chart->plotArea();
    const QPoint at = plot.topLeft() + QPoint(plot.width() / 3, plot.height() / 3);
    const QPointF before = valueAt(at);

    wheel(at, 120);
    ASSERT_TRUE(chart->isZoomed());
    const ChartAdapter::Range full = chart->fullRange(), once = chart->visibleRange();
    // One notch: 1.25 times closer, the value under the pointer stays there.
    EXPECT_NEAR((full.xMax - full.xMin) / (once.xMax - once.xMin), 1.25, 1e-9);
    EXPECT_NEAR((full.yMax - full.yMin) / (once.yMax - once.yMin), 1.25, 1e-9);
    const QPointF after = valueAt(at);
    EXPECT_NEAR(after.x(), before.x(), 1e-6 * (full.xMax - full.xMin));
    EXPECT_NEAR(after.y(), before.y(), 1e-6 * (full.yMax - full.yMin));

    // Two notches in one event must work like two single ones. Together with the first the factor
    // is 1.25 cubed, about 1.95.
    wheel(at, 2 * 120);
    EXPECT_NEAR((full.xMax - full.xMin) / (chart->visibleRange().xMax - chart->visibleRange().xMin),
                std::pow(1.25, 3), 1e-9);
    // Farther out than the full view is the full view, with its own look.
    wheel(at, -10 * 120);
    EXPECT_FALSE(chart->isZoomed());
    EXPECT_EQ(look(Qt::Horizontal), fullX);
    EXPECT_EQ(look(Qt::Vertical), fullY);
}

TEST_F(ChartZoomTest, ZoomOutStaysInsideTheFullView) {
    drawCurves();
    const ChartAdapter::Range full = chart->fullRange();
    const QRect plot = chart->plotArea();
    // Close in at the left edge, then a little out near the right one: the
    // view shifts instead of leaving the data.
    wheel(plot.topLeft() + QPoint(2, plot.height() / 2), 5 * 120);
    // Five notches in and one out leave about 1.25 to the fourth, or 2.44 times, so the view is
    // still zoomed. Widening about a point at the right edge pushes most of the growth to the
    // left, where the limit has to hold.
    wheel(plot.topLeft() + QPoint(plot.width() - 2, plot.height() / 2), -120);
    const ChartAdapter::Range r = chart->visibleRange();
    EXPECT_TRUE(chart->isZoomed());
    EXPECT_GE(r.xMin, full.xMin);
    EXPECT_LE(r.xMax, full.xMax);
    EXPECT_GE(r.yMin, full.yMin);
    EXPECT_LE(r.yMax, full.yMax);
}

TEST_F(ChartZoomTest, EveryDrawingStartsFromTheFullViewWithItsOwnLook) {
    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    const std::vector<Case> cases = {
        {"curves", [this] { drawCurves(); }},
        {"labelled points", [this] { drawLabelled(); }},
        {"histogram", [this] { drawHistogram(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.draw();
        const AxisLook x = look(Qt::Horizontal), y = look(Qt::Vertical);
        chart->zoomAt(chart->plotArea().center(), 4);
        ASSERT_TRUE(chart->isZoomed());
        // The zoomed look has to differ, or the comparisons after the reset would hold even if
        // nothing had been zoomed.
        EXPECT_NE(look(Qt::Horizontal), x);

        chart->resetZoom();
        EXPECT_EQ(look(Qt::Horizontal), x);
        EXPECT_EQ(look(Qt::Vertical), y);

        chart->zoomAt(chart->plotArea().center(), 4);
        // Drawn again while still zoomed: the new drawing must drop the zoom by itself, without a
        // reset.
        c.draw();
        EXPECT_FALSE(chart->isZoomed());
        EXPECT_EQ(look(Qt::Horizontal), x);
        EXPECT_EQ(look(Qt::Vertical), y);
    }
}

TEST_F(ChartZoomTest, ZoomedLabelledPointsShowTheirLabelsCloserTogether) {
    drawLabelled();
    // The axis is fetched anew at each use, so an axis object replaced during the zoom would not
    // leave a stale pointer.
    auto axis = [this] { return qobject_cast<QCategoryAxis*>(qchart()->axes(Qt::Horizontal).front()); };
    ASSERT_NE(axis(), nullptr);
    // About 20 of the 77 points in view: a label every 5 points, only those in view.
    chart->zoomAt(chart->plotArea().center(), 77.0 / 20);
    const ChartAdapter::Range r = chart->visibleRange();
    QStringList expected;
    for (int k = 0; k < 76; k += 5) {
        // Point k stands at k + 1 on the axis and is labelled with that number. A view from about
        // 29 to 49 expects f31, f36, f41 and f46.
        if (k + 1 >= r.xMin && k + 1 <= r.xMax) expected << QStringLiteral("f%1").arg(k + 1);
    }
    // Guards the comparison below from passing with two empty or nearly empty lists.
    ASSERT_GE(expected.size(), 3);
    EXPECT_EQ(axis()->categoriesLabels(), expected);
    for (const QString& label : axis()->categoriesLabels()) {
        // A category's end value is where its label stands, so "f41" must end at 41; a label put
        // at another point would be caught here.
        EXPECT_EQ(axis()->endValue(label), label.mid(1).toDouble()) << label.toStdString();
    }
}

TEST_F(ChartZoomTest, ReadOutNamesTheSetTheLabelAndTheValue) {
    struct Case {
        const char* what;
        std::function<void()> draw;
        int set, point;
        QPoint offset;  // from the point, in pixels
        QString readout;
    };
    auto named = [this] {
        ChartContent content = curves();
        content.sets = {{"Измерение"}, {"Теория", SetStyle::Theory}};
        chart->draw(content);
    };
    // Offsets of 3 and 4 pixels from a curve still read the point, while 20 pixels give an empty
    // text. A bar is read anywhere inside, even 40 pixels below its top. A missing label is shown
    // as a dash.
    const std::vector<Case> cases = {
        {"first of two sets", [this] { drawCurves(); }, 0, 40, {0, 3}, "Кривая 1\nn = 41\n<x> = " +
                                                                       QLocale(QLocale::Russian).toString(std::sin(4.0f), 'g', 7)},
        {"second of two sets", [this] { drawCurves(); }, 1, 0, {0, -4}, "Кривая 2\nn = 1\n<x> = 5"},
        {"named sets", named, 1, 0, {0, 0}, "Теория\nn = 1\n<x> = 5"},
        {"too far from the line", [this] { drawCurves(); }, 0, 40, {0, 20}, ""},
        {"labelled point", [this] { drawLabelled(); }, 0, 12, {0, 0}, "f = f13\nS(f) = 12"},
        {"last point has no label", [this] { drawLabelled(); }, 0, 76, {-1, 0}, "f = —\nS(f) = 76"},
        {"inside a bar", [this] { drawHistogram(); }, 0, 50, {0, 40}, "x = 0\nW(x) = 0,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.draw();
        const QPoint p = chart->positionOf(c.set, c.point);
        // (-1, -1) means that the point has no position on screen; adding an offset to it would
        // test an unrelated place.
        ASSERT_NE(p, QPoint(-1, -1));
        EXPECT_EQ(chart->readoutAt(p + c.offset).toStdString(), c.readout.toStdString());
    }
    drawCurves();
    EXPECT_TRUE(chart->readoutAt(chart->plotArea().topLeft() - QPoint(5, 5)).isEmpty());

    // The window's own number form is used when it is given.
    chart->setNumberText([](float v) { return QStringLiteral("[%1]").arg(v); });
    // Only the value goes through the given function; the point number keeps its plain form.
    EXPECT_EQ(chart->readoutAt(chart->positionOf(1, 0)), "Кривая 2\nn = 1\n<x> = [5]");
}

TEST_F(ChartZoomTest, TheReadOutFollowsThePointerAsATooltip) {
    drawHistogram();
    auto moveTo = [this](QPoint p) {
        const QPoint at = inViewport(p);
        // Sent with no button held, so the movement counts as hovering and not as a drag that
        // would zoom.
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    };
    moveTo(chart->positionOf(0, 50) + QPoint(0, 30));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "x = 0\nW(x) = 0,5");
    moveTo(chart->positionOf(0, 60) + QPoint(0, 30));
    // No wait here: the tooltip is already open, and its text has to change with the movement
    // itself.
    EXPECT_EQ(QToolTip::text(), "x = 10\nW(x) = 0,5");
    moveTo(chart->plotArea().topLeft() - QPoint(3, 3));
    // A tooltip may take a moment to disappear, so its end is waited for.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

TEST_F(ChartZoomTest, GridSwitchHoldsForLaterDrawings) {
    drawCurves();
    // The grid is on by default, as it has always been drawn.
    EXPECT_TRUE(chart->gridVisible());
    EXPECT_TRUE(look(Qt::Horizontal).grid && look(Qt::Vertical).grid);
    const AxisLook withGridX = look(Qt::Horizontal), withGridY = look(Qt::Vertical);

    chart->setGridVisible(false);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        EXPECT_FALSE(look(o).grid);
        EXPECT_FALSE(look(o).minorGrid);
    }
    // A different kind of drawing with new axes, so the switch has to be kept by the chart and not
    // by the axes it was first applied to.
    drawLabelled();
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) EXPECT_FALSE(look(o).grid);

    chart->setGridVisible(true);
    drawCurves();
    // Compared with the looks from the start, so switching the grid off and on must also restore
    // the ticks, minor lines and labels.
    EXPECT_EQ(look(Qt::Horizontal), withGridX);
    EXPECT_EQ(look(Qt::Vertical), withGridY);
}

TEST_F(ChartZoomTest, TheDashedLastSetIsABlackLineWithoutMarkers) {
    ChartContent content;
    content.sets = {{"1"}, {"2"}, {"Теория", SetStyle::Theory}};
    content.pointsPerSet = 32;
    content.look.markers = true;  // markers on the sets
    // 96 values for three sets of 32; the remainder gives each set the same rise from 0 to 31, so
    // the lines can differ only in style.
    for (int k = 0; k < 96; ++k) content.values.push_back(static_cast<float>(k % 32));
    chart->draw(content);
    const auto series = qchart()->series();
    ASSERT_EQ(series.size(), 3);
    for (int set = 0; set < 3; ++set) {
        auto* line = qobject_cast<QLineSeries*>(series[set]);
        ASSERT_NE(line, nullptr);
        const bool last = set == 2;
        EXPECT_EQ(line->pen().style(), last ? Qt::DashLine : Qt::SolidLine) << set;
        // Markers are asked for the whole chart, yet the theory set must stay without them.
        EXPECT_EQ(line->pointsVisible(), !last) << set;
        if (last) {
            EXPECT_EQ(line->pen().color(), QColor(0, 0, 0));
        }
    }
    // The legend takes its samples from the series, so that the dashed line can be told from the
    // solid ones there too.
    EXPECT_EQ(qchart()->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
}

}  // namespace
}  // namespace estlab
