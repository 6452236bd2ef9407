// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON texts WebBench answers with (web/api/webbench.h says what each
// holds): the members of an object, the refusal, the messages, the chart,
// the bench's view, the lab report, the about window's texts and the
// window's layout. Written with core/jsonline.h's strings and numbers; each
// function that takes `out` appends to it, an object's member after a comma
// unless it is the first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/benchmodel.h"
#include "core/chartcontent.h"
#include "core/jsonline.h"
#include "core/reportcontent.h"

namespace estlab {

// "name": of a member, after a comma unless `out` opens an object or array.
void JsonKey(std::string& out, std::string_view name);
void JsonBoolean(std::string& out, std::string_view name, bool value);
void JsonText(std::string& out, std::string_view name, std::string_view value);
template <typename T>
void JsonNumber(std::string& out, std::string_view name, T value) {
    JsonKey(out, name);
    AppendJsonNumber(out, value);
}

// {"ok":false,"error":why}: a request refused.
std::string RefusalJson(const std::string& why);
// "messages":[…] in order.
void AppendMessagesJson(std::string& out, const std::vector<std::string>& messages);

// How an answer carries the chart's values: as JSON numbers ("values",
// an empty point null), or apart from the text ("valueCount" only, the
// values handed over as floats, ChartValuesOf): a page's chart of 30 720
// points is then no longer 300 KB of number text to write and read.
enum class ChartValuesForm { Json, Apart };
// The chart as an object: title, axis titles, kind, sets, points per set,
// its values in `form`, labels, grid step and markers.
void AppendChartJson(std::string& out, const ChartContent& chart, ChartValuesForm form);
// The chart's values as the floats they are, an empty point NaN.
std::vector<float> ChartValuesOf(const ChartContent& chart);

// "view":{…}: the whole BenchView, lists and read-outs by object name.
void AppendViewJson(std::string& out, const BenchView& view);

// "name":[{"name":…,"value":…}…]: the report's rows.
void AppendRowsJson(std::string& out, std::string_view name, const std::vector<NamedText>& rows);

// A picture of the lab report as the page lays it out: the window it is
// of ("chart" or "coverage"), the display it drew (an option's object
// name) and its title as the report names it.
struct ReportPictureText {
    std::string window;
    std::string display;
    std::string title;
};
// {"ok":true,"program","variant","parameters","readouts","pictures","texts"}:
// the lab report's rows, its pictures and its fixed texts.
std::string ReportJson(const ReportContent& content, const std::vector<ReportPictureText>& pictures);

// {"ok":true,"title","lab","version","performers","licence","variant",
// "button"}: the about window's texts for the bench of `variant`.
std::string AboutJson(std::optional<int> variant);

// The main window's layout (core/benchlayout.h): containers, controls,
// colours, palette, menus, scale.
std::string LayoutJson();

}  // namespace estlab
