// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart of the chart window: renders a chart's content (core/chartcontent.h)
// and keeps what it was given as its model, which the read-outs and the
// exported data read. Qt Charts stays behind this class; tests read the
// drawing's model.
//
// On screen the reader may zoom into a drawing (a rectangle dragged with the
// left button, the wheel about the pointer; a double click goes back) and
// read the point under the pointer in a tooltip. Every drawing starts from
// the full view.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <functional>
#include <vector>

#include "core/chartcontent.h"

class QPainter;

namespace estlab {

// Everything a drawing has been given.
struct ChartModel {
    int setCount = 1;
    int pointsPerSet = 0;
    ChartKind kind = ChartKind::Curves;
    QString xTitle, yTitle;
    QStringList labels;  // labels of points 0, 1, ... in order
    int step = 0;        // labelled points and grid lines every `step` points
    float halfStep = 0;  // minor ticks
    std::vector<float> values;        // NaN for a point without a value
    ChartLook look;
    QStringList setNames;             // legend entries; none means no legend
    QString title;
    bool dashedLast = false;          // the last set drawn dashed
    bool drawn = false;
};

class ChartAdapter : public QWidget {
    Q_OBJECT

public:
    explicit ChartAdapter(QWidget* parent = nullptr);
    ~ChartAdapter() override;

    // Clears the chart: nothing of the previous drawing is left.
    void begin();
    // Draws `content` from a clear chart. Throws std::invalid_argument at the
    // first value the chart cannot show (not finite); the model then keeps
    // the values before it and nothing is drawn. A point without a value is
    // drawn as nothing: a curve's line breaks at it, a histogram has no bar
    // there, and neither the read-out nor the exported data gives a number
    // for it. The title is shown above the plot in a font small enough to
    // be read whole.
    void draw(const ChartContent& content);
    static bool isMissing(float value) { return std::isnan(value); }

    const ChartModel& model() const { return model_; }
    // The point-by-point values of set `set` as drawn.
    std::vector<float> setValues(int set) const;

    // The part of the chart in view, in chart units (point k lies at x = k + 1).
    struct Range {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    };
    Range visibleRange() const;
    // The view a drawing starts from.
    Range fullRange() const;
    bool isZoomed() const;
    // Shows the part of the chart under `area` (pixels of this widget), cut
    // to the full view. Areas narrower or lower than 4 pixels are ignored, so
    // a click is no zoom.
    void zoomToArea(const QRect& area);
    // Zooms about the point under `pos` by `factor` (above 1 closer, below 1
    // farther, never beyond the full view).
    void zoomAt(const QPoint& pos, double factor);
    void resetZoom();

    // Grid lines on (the default) or off, for this drawing and the next ones.
    void setGridVisible(bool visible);
    bool gridVisible() const { return gridVisible_; }

    // The plot area and the place of a point, in pixels of this widget;
    // an empty rectangle or (-1, -1) before a drawing.
    QRect plotArea() const;
    QPoint positionOf(int set, int point) const;

    // The read-out of the point nearest to `pos` (pixels of this widget):
    // its set when the chart has several, the x label and the value, one a
    // line. Empty when no point lies within a few pixels.
    QString readoutAt(const QPoint& pos) const;
    // How the read-out writes a value.
    void setNumberText(std::function<QString(float)> text);

    // The horizontal axis's tick labels as they are on screen (elided ones
    // included), with where they lie in the scene of the chart.
    struct TickLabel {
        QString text;
        QRectF place;
    };
    std::vector<TickLabel> shownTickLabels() const;
    // Every how many steps of the drawing a tick label is shown, so that
    // labels never crowd (1 when every step has room).
    int labelEvery() const;

    // The chart as it is on screen, and drawn onto any painter (for vector
    // pictures) into `target`.
    QImage toImage() const;
    void render(QPainter& painter, const QRectF& target) const;

private:
    // The model of `content`, its values checked one by one as they are taken.
    void takeContent(const ChartContent& content);
    // Builds the series from the model and the axes of `content`
    // (core/chartaxis.h) and shows them.
    void render(const ChartContent& content);

    class Impl;
    Impl* impl_;
    ChartModel model_;
    bool gridVisible_ = true;
    std::function<QString(float)> numberText_;
};

}  // namespace estlab
