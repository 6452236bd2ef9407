// SPDX-License-Identifier: GPL-3.0-or-later
// The chart adapter: what a drawing is given, what it puts on the chart, and
// what it looks like.

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QTest>
#include <QTextDocument>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

#include "core/chartaxis.h"
#include "core/chartlook.h"
#include "ui/platform/chart.h"

namespace estlab {
namespace {

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart = std::make_unique<ChartAdapter>();
        chart->resize(480, 320);
    }

    QChart* qchart() const { return chart->findChild<QChartView*>()->chart(); }

    // The y values of every series as drawn, one list per series.
    std::vector<std::vector<float>> drawnSets() const {
        std::vector<std::vector<float>> out;
        for (QAbstractSeries* s : qchart()->series()) {
            auto* line = qobject_cast<QLineSeries*>(s);
            if (!line) line = qobject_cast<QAreaSeries*>(s)->upperSeries();
            std::vector<float> ys;
            for (const QPointF& p : line->points()) ys.push_back(static_cast<float>(p.y()));
            out.push_back(ys);
        }
        return out;
    }

    // Category labels as the reader sees them.
    static QStringList shownLabels(QCategoryAxis* axis) {
        QStringList out;
        for (QString label : axis->categoriesLabels()) out << label.remove(QChar(0x200B));
        return out;
    }

    std::unique_ptr<ChartAdapter> chart;
};

TEST_F(ChartTest, ValuesFillTheSetsOneAfterAnother) {
    struct Case {
        const char* what;
        int sets, points, values;
        std::vector<std::vector<float>> expected;  // value k is fed as k + 0.5
    };
    const std::vector<Case> cases = {
        {"one set", 1, 4, 4, {{0.5f, 1.5f, 2.5f, 3.5f}}},
        {"three full sets", 3, 2, 6, {{0.5f, 1.5f}, {2.5f, 3.5f}, {4.5f, 5.5f}}},
        {"values beyond sets times points are ignored", 2, 3, 8, {{0.5f, 1.5f, 2.5f}, {3.5f, 4.5f, 5.5f}}},
        {"too few values: the last sets stay short or empty", 3, 4, 6,
         {{0.5f, 1.5f, 2.5f, 3.5f}, {4.5f, 5.5f}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartContent content;
        content.sets.resize(c.sets);
        content.pointsPerSet = c.points;
        for (int k = 0; k < c.values; ++k) content.values.push_back(k + 0.5f);
        chart->draw(content);

        EXPECT_EQ(chart->model().values.size(), static_cast<std::size_t>(c.values));
        std::vector<std::vector<float>> nonEmpty;
        for (int set = 0; set < c.sets; ++set) {
            EXPECT_EQ(chart->setValues(set), c.expected[set]) << "set " << set;
            if (!c.expected[set].empty()) nonEmpty.push_back(c.expected[set]);
        }
        EXPECT_TRUE(chart->setValues(c.sets).empty());
        EXPECT_EQ(drawnSets(), nonEmpty);
    }
}

// A numbered chart followed by a labelled one leaves no axis of the first on
// the screen, also while events are handled from inside a command (as during
// the study against N), where deferred deletions do not run: the scene holds
// exactly what the second drawing alone puts there.
TEST_F(ChartTest, ANewDrawingLeavesNoAxisOfTheLastOneOnScreen) {
    auto numbered = [](ChartAdapter& c) {
        ChartContent content;
        content.xTitle = "t";
        content.yTitle = "x(t)";
        content.pointsPerSet = 512;
        content.step = 50;
        for (int i = 0; i < 512; ++i) content.values.push_back(static_cast<float>(i % 40));
        c.draw(content);
    };
    auto labelled = [](ChartAdapter& c) {
        ChartContent content;
        content.xTitle = "f";
        content.yTitle = "S(f)";
        content.pointsPerSet = 77;
        content.step = 10;
        for (int k = 1; k < 77; ++k) content.labels.push_back(std::to_string(k));
        for (int k = 0; k < 77; ++k) content.values.push_back(1000.0f / (k + 1));
        c.draw(content);
    };
    // Events handled the way a command's own loop handles them.
    auto handleEvents = [] {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    chart->show();
    handleEvents();
    numbered(*chart);
    handleEvents();
    labelled(*chart);
    handleEvents();
    ChartAdapter alone;
    alone.resize(480, 320);
    alone.show();
    handleEvents();
    labelled(alone);
    handleEvents();
    auto items = [](const ChartAdapter& c) { return c.findChild<QChartView*>()->scene()->items().size(); };
    EXPECT_EQ(items(*chart), items(alone));
    EXPECT_EQ(qchart()->axes().size(), 2);
}

TEST_F(ChartTest, BeginLeavesNothingOfThePreviousDrawing) {
    ChartContent content;
    content.title = "S";
    content.sets = {{"1"}, {"2", SetStyle::Theory}};
    content.pointsPerSet = 3;
    content.look.markers = true;
    content.xTitle = "f";
    content.yTitle = "S(f)";
    content.kind = ChartKind::Histogram;
    content.labels.push_back("0,00");
    content.step = 10;
    content.halfStep = 5;
    for (int k = 0; k < 6; ++k) content.values.push_back(static_cast<float>(k));
    chart->draw(content);
    ASSERT_EQ(qchart()->series().size(), 2);
    ASSERT_TRUE(qchart()->legend()->isVisible());

    chart->begin();
    const ChartModel& m = chart->model();
    EXPECT_EQ(m.setCount, 1);
    EXPECT_EQ(m.pointsPerSet, 0);
    EXPECT_EQ(m.kind, ChartKind::Curves);
    EXPECT_TRUE(m.xTitle.isEmpty() && m.yTitle.isEmpty());
    EXPECT_TRUE(m.labels.isEmpty());
    EXPECT_EQ(m.step, 0);
    EXPECT_EQ(m.halfStep, 0.0f);
    EXPECT_TRUE(m.values.empty());
    EXPECT_FALSE(m.look.markers);
    EXPECT_TRUE(m.title.isEmpty());
    EXPECT_TRUE(m.setNames.isEmpty());
    EXPECT_FALSE(m.dashedLast);
    EXPECT_FALSE(m.drawn);
    EXPECT_TRUE(qchart()->series().isEmpty());
    EXPECT_TRUE(qchart()->axes().isEmpty());

    // Drawn empty, the chart keeps nothing either.
    chart->draw(ChartContent{});
    EXPECT_TRUE(chart->model().drawn);
    EXPECT_TRUE(qchart()->series().isEmpty());
    EXPECT_FALSE(qchart()->legend()->isVisible());
    for (QAbstractAxis* axis : qchart()->axes()) EXPECT_TRUE(axis->titleText().isEmpty());
}

// The chart leaves the items of a replaced drawing to the event loop; once
// it has run, repeated drawings keep the same number of items.
TEST_F(ChartTest, RepeatedDrawingsDoNotPileUpItems) {
    auto drawOnce = [this] {
        ChartContent content;
        content.sets.resize(2);
        content.pointsPerSet = 77;
        content.step = 10;
        for (int k = 1; k < 77; ++k) content.labels.push_back(std::to_string(k));
        for (int k = 0; k < 154; ++k) content.values.push_back(static_cast<float>(k % 7));
        content.sets = {{"1"}, {"2"}};
        chart->draw(content);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return qchart()->scene()->items().size();
    };
    const qsizetype first = drawOnce();
    for (int i = 0; i < 5; ++i) drawOnce();
    EXPECT_EQ(drawOnce(), first);
}

// The drawing stops at the value: the values before it are kept, and
// nothing is drawn.
TEST_F(ChartTest, AValueThatIsNotFiniteIsRejected) {
    const std::vector<float> finite = {1.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        ChartContent content;
        content.pointsPerSet = 4;
        for (float v : finite) content.values.push_back(v);
        content.values.push_back(bad);
        EXPECT_THROW(chart->draw(content), std::invalid_argument) << bad;
        EXPECT_EQ(chart->model().values, finite);
        EXPECT_FALSE(chart->model().drawn);
    }
    ChartContent content;
    content.pointsPerSet = 3;
    for (float v : finite) content.values.push_back(v);
    chart->draw(content);
    EXPECT_EQ(chart->model().values, finite);
}

// A point without a value is a gap: a curve breaks there (a lone point
// between two gaps keeps a marker), a histogram has no bar there, and the
// read-out finds nothing at it.
TEST_F(ChartTest, MissingPointsAreGaps) {
    const float gap = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ChartKind kind;
        std::vector<std::vector<float>> drawn;  // y of every series, in order
    };
    // Read-outs need the chart on screen.
    chart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    const std::vector<Case> cases = {
        {ChartKind::Curves, {{1}, {3, 4}, {6}, {7, 8, 9}}},
        {ChartKind::Histogram, {{0, 1, 1, 0, 0, 3, 3, 0, 0, 4, 4, 0, 0, 6, 6, 0},
                                {0, 7, 7, 0, 0, 8, 8, 0, 0, 9, 9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind == ChartKind::Curves ? "curves" : "histogram");
        ChartContent content;
        content.kind = c.kind;
        content.sets.resize(2);
        content.pointsPerSet = 6;
        for (float v : {1.0f, gap, 3.0f, 4.0f, gap, 6.0f, 7.0f, 8.0f, 9.0f}) {
            if (ChartAdapter::isMissing(v)) {
                content.values.push_back(std::nullopt);
            } else {
                content.values.push_back(v);
            }
        }
        chart->draw(content);
        EXPECT_EQ(drawnSets(), c.drawn);
        EXPECT_TRUE(ChartAdapter::isMissing(chart->setValues(0)[1]));
        EXPECT_EQ(chart->positionOf(0, 1), QPoint(-1, -1));

        // Where point 1 of set 0 would lie, between its points 0 and 2 (far
        // from set 1's point there, whose bar would count as under it).
        const QPoint before = chart->positionOf(0, 0), after = chart->positionOf(0, 2);
        ASSERT_NE(before, QPoint(-1, -1));
        if (c.kind == ChartKind::Curves) {
            EXPECT_TRUE(chart->readoutAt(QPoint((before.x() + after.x()) / 2, (before.y() + after.y()) / 2)).isEmpty());
        }
        EXPECT_FALSE(chart->readoutAt(after).isEmpty());
    }
    // The lone points keep their markers; the runs of several do not.
    ChartContent content;
    content.pointsPerSet = 5;
    for (float v : {1.0f, gap, 3.0f, 4.0f, gap}) {
        if (ChartAdapter::isMissing(v)) {
            content.values.push_back(std::nullopt);
        } else {
            content.values.push_back(v);
        }
    }
    chart->draw(content);
    const auto series = qchart()->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_TRUE(qobject_cast<QLineSeries*>(series[0])->pointsVisible());
    EXPECT_FALSE(qobject_cast<QLineSeries*>(series[1])->pointsVisible());
}

TEST_F(ChartTest, LabelledPointsShowEveryStepthLabelAtItsPoint) {
    struct Case {
        const char* what;
        ChartKind kind;
        int points, step, labelCount;
        std::function<QString(int)> label;  // label of point k
        QStringList shown;
        std::vector<double> at;  // x of each shown label
    };
    auto histogramLabels = [](int k) { return QString::number(k - 50); };
    auto spectrumLabels = [](int k) { return QStringLiteral("f%1").arg(k + 1); };
    const std::vector<Case> cases = {
        {"100 bins, step 10", ChartKind::Histogram, 100, 10, 100, histogramLabels,
         {"-50", "-40", "-30", "-20", "-10", "0", "10", "20", "30", "40"},
         {1, 11, 21, 31, 41, 51, 61, 71, 81, 91}},
        // The last point has no label.
        {"77 points, 76 labels, step 10", ChartKind::Curves, 77, 10, 76, spectrumLabels,
         {"f1", "f11", "f21", "f31", "f41", "f51", "f61", "f71"},
         {1, 11, 21, 31, 41, 51, 61, 71}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartContent content;
        content.kind = c.kind;
        content.pointsPerSet = c.points;
        content.step = c.step;
        for (int k = 0; k < c.labelCount; ++k) content.labels.push_back(c.label(k).toStdString());
        for (int k = 0; k < c.points; ++k) content.values.push_back(1.0f);
        chart->draw(content);

        QCategoryAxis* axis = nullptr;
        for (QAbstractAxis* a : qchart()->axes(Qt::Horizontal)) axis = qobject_cast<QCategoryAxis*>(a);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(shownLabels(axis), c.shown);
        std::vector<double> at;
        for (const QString& label : axis->categoriesLabels()) at.push_back(axis->endValue(label));
        EXPECT_EQ(at, c.at);
    }
}

TEST_F(ChartTest, EqualLabelsStayApartAndReadTheSame) {
    ChartContent content;
    content.pointsPerSet = 4;
    content.step = 1;
    for (const char* label : {"0,00", "0,00", "0,01", "0,01"}) content.labels.push_back(label);
    for (int k = 0; k < 4; ++k) content.values.push_back(1.0f);
    chart->draw(content);
    auto* axis = qobject_cast<QCategoryAxis*>(qchart()->axes(Qt::Horizontal).front());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->count(), 4);
    EXPECT_EQ(shownLabels(axis), (QStringList{"0,00", "0,00", "0,01", "0,01"}));
}

TEST_F(ChartTest, AxisTitlesKeepAngleBrackets) {
    ChartContent content;
    content.xTitle = "n";
        content.yTitle = "<x>";
    content.pointsPerSet = 2;
    content.values.push_back(1.0f);
    content.values.push_back(2.0f);
    chart->draw(content);
    // The chart reads titles as rich text; what it shows must be "<x>".
    QAbstractAxis* y = qchart()->axes(Qt::Vertical).front();
    QTextDocument doc;
    doc.setHtml(y->titleText());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("<x>"));
}

// The vertical axis's labels as the chart shows them, from the bottom: the
// text items left of the plot beside its height (the rotated title aside).
QStringList shownValueLabels(QChart* chart) {
    const QRectF plot = chart->plotArea();
    std::vector<std::pair<double, QString>> found;
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (!item->isVisible() || item->rotation() != 0) continue;
        QString text;
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) {
            text = rich->toPlainText();
        } else if (auto* plain = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
            text = plain->text();
        } else {
            continue;
        }
        const QRectF at = item->sceneBoundingRect();
        if (text.isEmpty() || at.right() > plot.left() + 1 || at.center().y() < plot.top() - at.height() ||
            at.center().y() > plot.bottom() + at.height()) {
            continue;
        }
        found.emplace_back(at.center().y(), text);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    for (const auto& f : found) out << f.second;
    return out;
}

// The desktop writes the ticks of core/chartaxis.h itself (through the
// toolkit's own number formatting): both must read the same, or the page,
// which takes core's texts, would label a chart otherwise.
TEST_F(ChartTest, TheValueAxisShowsTheTicksAndTextsOfTheAxisRule) {
    chart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    struct Case {
        const char* what;
        std::vector<float> values;
        ChartKind kind;
    };
    const std::vector<Case> cases = {
        {"0 to 1", {0, 0.4f, 1}, ChartKind::Curves},
        {"across zero", {-3, 7, 2}, ChartKind::Curves},
        {"far from zero", {8, 10, 9}, ChartKind::Curves},
        {"a histogram", {8, 10, 9}, ChartKind::Histogram},
        {"a flat set", {5, 5, 5}, ChartKind::Curves},
        {"small spreads", {0.0012f, 0.0031f, 0.002f}, ChartKind::Curves},
        {"ten millions", {0, 2e7f, 1e7f}, ChartKind::Curves},
        {"tiny", {0, 2e-5f, 1e-5f}, ChartKind::Curves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartContent content;
        content.kind = c.kind;
        content.pointsPerSet = static_cast<int>(c.values.size());
        for (float v : c.values) content.values.push_back(v);
        chart->draw(content);
        QCoreApplication::processEvents();
        const ValueAxis axis = ChartValueAxis(content);
        QStringList expected;
        for (double v : AxisTicks(axis)) expected << QString::fromStdString(AxisLabelText(v, axis.form));
        EXPECT_EQ(shownValueLabels(qchart()), expected);
    }
}

// Share of the image's pixels within a small distance of the colour.
double shareOfColour(const QImage& image, QColor colour) {
    long hits = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40) {
                ++hits;
            }
        }
    }
    return static_cast<double>(hits) / (image.width() * image.height());
}

TEST_F(ChartTest, RenderShowsEachSetInItsOwnColour) {
    const QColor first(0, 90, 200), second(220, 50, 32);
    chart->show();
    ChartContent empty;
    empty.pointsPerSet = 64;
    chart->draw(empty);
    const QImage blank = chart->grab().toImage();
    EXPECT_LT(shareOfColour(blank, first), 1e-4);

    ChartContent two;
    two.sets.resize(2);
    two.pointsPerSet = 64;
    for (int k = 0; k < 64; ++k) two.values.push_back(std::sin(k / 5.0f));
    for (int k = 0; k < 64; ++k) two.values.push_back(2 + std::cos(k / 5.0f));
    chart->draw(two);
    const QImage drawn = chart->grab().toImage();
    EXPECT_GT(shareOfColour(drawn, first), 2e-3);
    EXPECT_GT(shareOfColour(drawn, second), 2e-3);

    // The next drawing starts clean: one set leaves no second colour.
    ChartContent one;
    one.pointsPerSet = 64;
    for (int k = 0; k < 64; ++k) one.values.push_back(std::sin(k / 5.0f));
    chart->draw(one);
    const QImage redrawn = chart->grab().toImage();
    EXPECT_GT(shareOfColour(redrawn, first), 2e-3);
    EXPECT_LT(shareOfColour(redrawn, second), 1e-4);
}

// Solid grid lines at the labelled ticks and dashed ones at the half steps
// between, in the grid's colour (the page draws the same, core/chartlook.h).
TEST_F(ChartTest, TheGridIsSolidAtTheTicksAndDashedAtTheHalfSteps) {
    ChartContent c;
    c.pointsPerSet = 100;
    c.step = 10;
    c.halfStep = 5;
    for (int k = 0; k < 100; ++k) c.values.push_back(std::sin(k / 5.0f));
    chart->draw(c);
    const QColor grid(ChartGridColour.r, ChartGridColour.g, ChartGridColour.b);
    auto* x = qobject_cast<QValueAxis*>(qchart()->axes(Qt::Horizontal).front());
    ASSERT_NE(x, nullptr);
    EXPECT_GE(x->minorTickCount(), 1);
    EXPECT_EQ(x->gridLinePen().style(), Qt::SolidLine);
    EXPECT_EQ(x->gridLinePen().color(), grid);
    EXPECT_EQ(x->minorGridLinePen().style(), Qt::CustomDashLine);
    EXPECT_EQ(x->minorGridLinePen().dashPattern(), (QList<qreal>{ChartGridDash, ChartGridGap}));
    EXPECT_EQ(x->minorGridLinePen().color(), grid);
    auto* y = qchart()->axes(Qt::Vertical).front();
    EXPECT_EQ(y->gridLinePen().style(), Qt::SolidLine);
    EXPECT_EQ(y->gridLinePen().color(), grid);
}

}  // namespace
}  // namespace estlab
