// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/api/chartaxesjson.h"

#include <type_traits>
#include <vector>

#include "core/chartaxis.h"
#include "core/jsonline.h"

namespace estlab {

namespace {

// Writes a chart's axes as JSON text onto the end of the caller's string, either for the chart as
// it stands or for a zoomed one. The limits, ticks and label texts come from core/chartaxis.h or
// ready made in the zoomed chart; here they are only set in order. Both writers share one array
// helper, which quotes strings, writes other elements as numbers and gives [] for an empty list.
template <typename T>
void appendArray(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        if constexpr (std::is_same_v<T, std::string>) {
            AppendJsonString(out, values[i]);
        } else {
            AppendJsonNumber(out, values[i]);
        }
    }
    out += ']';
}

}  // namespace

void AppendChartAxesJson(std::string& out, const ChartContent& content) {
    const HorizontalAxis x = ChartHorizontalAxis(content);
    out += "{\"x\":{\"lo\":";
    AppendJsonNumber(out, x.lo);
    out += ",\"hi\":";
    AppendJsonNumber(out, x.hi);
    out += ",\"step\":";
    AppendJsonNumber(out, x.step);
    out += x.minorTicks ? ",\"minor\":true" : ",\"minor\":false";
    out += ",\"spacings\":";
    // Only the span matters here, not where it starts: an axis from 10 to 30 with step 5 asks for
    // LabelSpacings(20, 5).
    appendArray(out, LabelSpacings(x.hi - x.lo, x.step));
    const ValueAxis y = ChartValueAxis(content);
    const std::vector<double> ticks = AxisTicks(y);
    std::vector<std::string> labels;
    labels.reserve(ticks.size());
    // One label per tick in the ticks' order, so labels[i] belongs to ticks[i] in the two arrays
    // written below.
    for (double v : ticks) labels.push_back(AxisLabelText(v, y.form));
    out += "},\"y\":{\"lo\":";
    AppendJsonNumber(out, y.lo);
    out += ",\"hi\":";
    AppendJsonNumber(out, y.hi);
    out += ",\"ticks\":";
    appendArray(out, ticks);
    out += ",\"labels\":";
    appendArray(out, labels);
    out += "}}";
}

void AppendZoomedChartJson(std::string& out, const ZoomedChart& zoomed) {
    const auto axis = [&out](const ZoomedAxis& a) {
        out += "{\"lo\":";
        AppendJsonNumber(out, a.lo);
        out += ",\"hi\":";
        AppendJsonNumber(out, a.hi);
        out += ",\"ticks\":";
        appendArray(out, a.ticks);
        out += ",\"labels\":";
        appendArray(out, a.labels);
        out += '}';
    };
    out += "{\"x\":";
    axis(zoomed.x);
    out += ",\"y\":";
    axis(zoomed.y);
    out += '}';
}

}  // namespace estlab
