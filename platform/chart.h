#pragma once
// The chart of the chart window, driven by a small set of operations: a
// drawing begins empty, gets its sets, titles, kind, labels, steps and
// values, and is drawn at the end. Values fill the sets one after another.
// Qt Charts stays behind this class; tests read the drawing's model.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

namespace estlab {

enum class ChartKind { Curves = 6, Histogram = 4 };

// Everything a drawing has been given.
struct ChartModel {
    int setCount = 1;
    int pointsPerSet = 0;
    ChartKind kind = ChartKind::Curves;
    QString xTitle, yTitle;
    QStringList labels;  // labels of points 0, 1, ... in order
    int step = 0;        // labelled points and grid lines every `step` points
    float halfStep = 0;  // minor ticks
    std::vector<float> values;
    std::map<int, int> presentation;  // the remaining numbered look settings
    QStringList setNames;             // legend entries; none means no legend
    bool dashedLast = false;          // the last set drawn dashed
    bool drawn = false;
};

class ChartAdapter : public QWidget {
    Q_OBJECT

public:
    explicit ChartAdapter(QWidget* parent = nullptr);
    ~ChartAdapter() override;

    // Starts a drawing: nothing of the previous one is left.
    void begin();
    void setSetCount(int sets);
    void setPointsPerSet(int points);
    void setPresentation(int id, int value);
    void setAxisTitles(const QString& x, const QString& y);
    void setKind(ChartKind kind);
    void addLabel(const QString& label);
    void setStep(int step);
    void setHalfStep(float halfStep);
    // Throws std::invalid_argument for a value the chart cannot show (not
    // finite).
    void addValue(float value);
    void setSetNames(const QStringList& names, bool dashedLast = false);
    // Builds the series from the model and shows them.
    void draw();

    const ChartModel& model() const { return model_; }
    // The point-by-point values of set `set` as drawn.
    std::vector<float> setValues(int set) const;

private:
    class Impl;
    Impl* impl_;
    ChartModel model_;
};

}  // namespace estlab
