// SPDX-License-Identifier: GPL-3.0-or-later
// The reference tests/web/check_page holds the browser edition to: the
// native bench model started on a variant, the named buttons pressed, and
// the read-outs as the bench shows them, one JSON object by object name,
// with the title of the chart last drawn ("chart"), the lab report's rows
// ("report": "parameters" and "readouts", each a list of [name, value], and
// "pictures", the displays of the open chart window's picture), the coverage window's
// title while it is open ("coverage", else null), and the controls the
// Tab key goes through, in order ("tabOrder": those that take the focus,
// by the layout's keyboard order, less those the bench has disabled).
// Usage: bench_readouts COEFFICIENT_DIR VARIANT ACTION…
// ACTION: generate, average, a display option's object name (OptSignal …),
// LIST=TEXT, an item chosen from a list (ComN=32), a task item's object
// name (menyC_K_O_n: chosen from the task menu), study (every pass runs),
// study<P (stopped by «Остановить» before pass P), curves (the check box
// «Отображать несколько графиков» switched), reset («Сброс»), chart-closed
// or coverage-closed (the window's «×»), or the coverage window's: draw=W,H (its picture drawn at W x H twips, as
// the window draws on showing), left, right, other (a key pressed in it),
// or open=FILE (a journal opened as the desktop opens it: read, replayed
// aside, and refused with the desktop's message, "refused", the bench left
// as it was; or the bench anew from it); leave (the correlation-time list
// left for another control); or a key in a list's field, handled to its end
// as the desktop's field handles it: key:LIST=TEXT (TEXT typed or pasted at
// the caret, over the selection), key:LIST:select-all, key:LIST:Backspace,
// key:LIST:Delete, key:LIST:Home, key:LIST:End. A key that changes the
// field's text is typed into the bench (the keyboard guard: its messages
// are listed in "messages"); the field then shows the text the bench left,
// the caret at its end where the bench changed it. The output also holds
// the lists' texts ("lists", by object name) and the journal ("journal", as
// saved). zoom=XLO,XHI,YLO,YHI zooms the chart last drawn into that area,
// as the chart window does (core/chartaxis.h ZoomedChartOf): "zoom" then
// holds each axis's range and labels, {"x":{"lo","hi","labels"},"y":…}.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <cstdlib>
#include <iterator>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/benchlayout.h"
#include "core/benchmodel.h"
#include "core/chartaxis.h"
#include "core/chartcontent.h"
#include "core/coveragepicture.h"
#include "core/journalfile.h"
#include "core/jsonline.h"
#include "core/messages.h"
#include "core/numtext.h"
#include "core/replay.h"
#include "core/reportcontent.h"
#include "core/session.h"
#include "core/state.h"

namespace {

// Writes the coverage picture's read-outs to the bench, as the desktop's
// coverage window does (ui/results/gistogr.cpp); draws nothing.
struct ReadoutSurface final : estlab::CoverageSurface {
    explicit ReadoutSurface(estlab::BenchModel& m) : model(m) {}
    void clear() override {}
    void line(double, double, double, double, estlab::PaletteColour) override {}
    void circle(double, double, double, estlab::PaletteColour) override {}
    void showCoveredShare(double p) override {
        model.showWindowReadout(estlab::WindowReadout::CoveredShare, estlab::formatGeneral(p));
    }
    void showCursorValue(float v) override {
        model.showWindowReadout(estlab::WindowReadout::CursorValue, estlab::formatGeneral(v));
    }
    void showBinCount(std::int16_t n) override {
        model.showWindowReadout(estlab::WindowReadout::BinCount, estlab::formatInt(n));
    }
    estlab::BenchModel& model;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace estlab;
    if (argc < 3) {
        std::cerr << "usage: bench_readouts COEFFICIENT_DIR VARIANT ACTION...\n";
        return 64;
    }
    const int variant = std::atoi(argv[2]);
    auto state = std::make_unique<ExperimentState>();
    auto bench = std::make_unique<BenchModel>(*state, argv[1]);
    BenchAnswer answer = bench->startUp(VariantSeed(variant), variant);
    std::string chart;
    std::string refused;
    CoverageView coverage;
    double coverageHeight = 0;
    DisplayCode chartDisplay = ModeNone;
    std::optional<ChartContent> drawnChart;
    std::string zoom;
    std::vector<std::string> messages;
    // The field of the list typed into last: its caret and selection
    // (Qt's line edit: a new text puts the caret at its end).
    int field = -1;
    std::size_t selStart = 0, selEnd = 0;
    for (int i = 3; i < argc; ++i) {
        BenchModel& model = *bench;
        const std::string_view action = argv[i];
        if (action.starts_with("open=")) {
            const std::filesystem::path path(action.substr(5));
            const std::string name = path.filename().string();
            Journal journal;
            try {
                journal = ReadJournalFile(path);
            } catch (const JournalError& e) {
                refused = JournalUnreadableText(name, e.line());
                continue;
            }
            auto asideState = std::make_unique<ExperimentState>();
            auto aside = std::make_unique<BenchModel>(*asideState, argv[1]);
            if (const auto mismatch = Replay(*aside, journal)) {
                // The start is line 1, entry i line i + 2.
                refused = JournalNotTrustedText(name, mismatch->entry ? *mismatch->entry + 2 : 1);
                continue;
            }
            bench = std::move(aside);
            state = std::move(asideState);
            continue;
        }
        if (action.starts_with("key:")) {
            const std::string_view rest = action.substr(4);
            const std::size_t cut = rest.find_first_of(":=");
            const auto* keyList =
                std::find(std::begin(ListControlNames), std::end(ListControlNames), rest.substr(0, cut));
            if (cut == std::string_view::npos || keyList == std::end(ListControlNames)) {
                std::cerr << "bench_readouts: unknown action " << action << '\n';
                return 64;
            }
            const int id = static_cast<int>(keyList - std::begin(ListControlNames));
            std::string text = model.view().lists[id].text;
            if (field != id) {
                field = id;
                selStart = selEnd = text.size();
            }
            const std::string_view key = rest.substr(cut + 1);
            std::string after = text;
            // Bytes stand for characters here: the tests type ASCII.
            if (rest[cut] == '=') {
                after = text.substr(0, selStart) + std::string(key) + text.substr(selEnd);
                selStart = selEnd = selStart + key.size();
            } else if (key == "select-all") {
                selStart = 0;
                selEnd = text.size();
            } else if (key == "Home" || key == "End") {
                selStart = selEnd = key == "Home" ? 0 : text.size();
            } else if (key == "Backspace" || key == "Delete") {
                if (selStart == selEnd && key == "Backspace" && selStart > 0) --selStart;
                if (selStart == selEnd && key == "Delete" && selEnd < text.size()) ++selEnd;
                after = text.substr(0, selStart) + text.substr(selEnd);
                selEnd = selStart;
            } else {
                std::cerr << "bench_readouts: unknown key " << key << '\n';
                return 64;
            }
            if (after == text) continue;
            const BenchAnswer typed = model.type(static_cast<BenchListId>(id), after);
            for (const Message m : typed.messages) messages.emplace_back(MessageText(m));
            if (model.view().lists[id].text != after) selStart = selEnd = model.view().lists[id].text.size();
            continue;
        }
        if (action == "leave") {
            model.leaveCorrelationTimeList();
            continue;
        }
        const auto* option = std::find(std::begin(DisplayOptionNames), std::end(DisplayOptionNames), action);
        const auto* task = std::find(std::begin(TaskItemNames), std::end(TaskItemNames), action);
        const std::size_t equals = action.find('=');
        const auto* list = std::find(std::begin(ListControlNames), std::end(ListControlNames), action.substr(0, equals));
        if (action.starts_with("zoom=")) {
            const std::string area(action.substr(5));
            double v[4] = {};
            const char* at = area.c_str();
            for (double& x : v) {
                char* end = nullptr;
                x = std::strtod(at, &end);
                at = *end == ',' ? end + 1 : end;
            }
            if (!drawnChart) {
                std::cerr << "bench_readouts: no chart to zoom\n";
                return 64;
            }
            const ZoomedChart z = ZoomedChartOf(*drawnChart, {v[0], v[1]}, {v[2], v[3]});
            zoom = "{";
            for (const auto& [name, axis] : {std::pair{"x", &z.x}, std::pair{"y", &z.y}}) {
                if (zoom.size() > 1) zoom += ',';
                AppendJsonString(zoom, name);
                zoom += ":{\"lo\":";
                AppendJsonNumber(zoom, axis->lo);
                zoom += ",\"hi\":";
                AppendJsonNumber(zoom, axis->hi);
                zoom += ",\"labels\":[";
                for (std::size_t k = 0; k < axis->labels.size(); ++k) {
                    if (k) zoom += ',';
                    AppendJsonString(zoom, axis->labels[k]);
                }
                zoom += "]}";
            }
            zoom += '}';
            continue;
        }
        if (action.starts_with("draw=")) {
            const std::string size(action.substr(5));
            const double W = std::atof(size.c_str());
            coverageHeight = std::atof(size.c_str() + size.find(',') + 1);
            model.moveCoverageCursor(CursorMove::Home);
            ReadoutSurface surface(model);
            DrawCoveragePicture(model.state(), coverage, W, coverageHeight, surface);
            continue;
        }
        if (action == "left" || action == "right" || action == "other") {
            const CursorStep step = action == "left"    ? CursorStep::Left
                                    : action == "right" ? CursorStep::Right
                                                        : CursorStep::None;
            if (step != CursorStep::None) {
                model.moveCoverageCursor(step == CursorStep::Right ? CursorMove::Right : CursorMove::Left);
            }
            ReadoutSurface surface(model);
            StepCoverageCursor(model.state(), coverage, coverageHeight, step, surface);
            continue;
        }
        if (equals != std::string_view::npos && list != std::end(ListControlNames)) {
            answer = model.choose(static_cast<BenchListId>(list - std::begin(ListControlNames)),
                                  std::string(action.substr(equals + 1)));
        } else if (task != std::end(TaskItemNames)) {
            model.openTaskMenu();
            model.chooseTask(static_cast<TaskCode>(task - std::begin(TaskItemNames) + 1));
            answer = {};
        } else if (action == "study") {
            answer = model.study();
        } else if (action.starts_with("study<")) {
            // Stopped by «Остановить» before pass P.
            const int stopBefore = std::atoi(std::string(action.substr(6)).c_str());
            answer = model.study([stopBefore](int pass, int) {
                return pass == stopBefore ? PassAnswer::Discard : PassAnswer::Go;
            });
        } else if (action == "curves") {
            model.switchCurves();
            answer = {};
        } else if (action == "reset") {
            answer = model.reset();
        } else if (action == "chart-closed") {
            model.chartClosed();
            answer = {};
        } else if (action == "coverage-closed") {
            model.coverageClosed();
            answer = {};
        } else if (action == "generate") {
            answer = model.generate();
        } else if (action == "average") {
            answer = model.average();
        } else if (option != std::end(DisplayOptionNames)) {
            answer = model.chooseDisplay(static_cast<DisplayCode>(option - std::begin(DisplayOptionNames) + 1));
        } else {
            std::cerr << "bench_readouts: unknown action " << action << '\n';
            return 64;
        }
        if (!answer.messages.empty()) {
            std::cerr << "bench_readouts: " << action << " answered with a message\n";
            return 1;
        }
        // The chart window draws and writes its points per set on the bench.
        if (answer.drawChart) {
            const ChartContent content = model.drawChart();
            model.showWindowReadout(WindowReadout::Points, formatInt(content.pointsPerSet));
            chart = content.title;
            drawnChart = content;
            chartDisplay = model.state().DisplayMode;
        }
    }
    const BenchModel& model = *bench;
    std::string out = "{";
    for (std::size_t i = 0; i < std::size(ReadoutControlNames); ++i) {
        if (i) out += ',';
        AppendJsonString(out, ReadoutControlNames[i]);
        out += ':';
        AppendJsonString(out, model.view().readouts[i]);
    }
    out += ',';
    AppendJsonString(out, "chart");
    out += ':';
    AppendJsonString(out, chart);
    out += ',';
    AppendJsonString(out, "coverage");
    out += ':';
    if (model.view().coverageOpen) {
        AppendJsonString(out, model.view().coverageTitle);
    } else {
        out += "null";
    }
    out += ',';
    AppendJsonString(out, "refused");
    out += ':';
    AppendJsonString(out, refused);
    // The chart window's picture; the coverage window's is left out here.
    std::vector<DisplayCode> pictures;
    if (model.view().chartOpen && chartDisplay != ModeNone) pictures.push_back(chartDisplay);
    const ReportContent report = ReportContentOf(model, variant, pictures);
    const auto rows = [&](const char* name, const std::vector<NamedText>& list) {
        out += ',';
        AppendJsonString(out, name);
        out += ":[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out += ',';
            out += '[';
            AppendJsonString(out, list[i].name);
            out += ',';
            AppendJsonString(out, list[i].value);
            out += ']';
        }
        out += ']';
    };
    out += ',';
    AppendJsonString(out, "report");
    out += ":{";
    AppendJsonString(out, "pictures");
    out += ":[";
    for (std::size_t i = 0; i < report.pictures.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, DisplayOptionNames[report.pictures[i].display - 1]);
    }
    out += ']';
    rows("parameters", report.parameters);
    rows("readouts", report.readouts);
    out += '}';
    // The Tab key's way through the window.
    std::vector<std::pair<int, const char*>> order;
    const BenchView& view = model.view();
    for (const LayoutContainer& container : BenchContainers) {
        for (const LayoutControl& c : container.controls) {
            if (!TakesFocus(c.kind)) continue;
            const auto* list = std::find_if(std::begin(ListControlNames), std::end(ListControlNames),
                                            [&](const char* n) { return std::string_view(n) == c.name; });
            const auto* option = std::find_if(std::begin(DisplayOptionNames), std::end(DisplayOptionNames),
                                              [&](const char* n) { return std::string_view(n) == c.name; });
            // The lists and options as the bench shows them, the rest as laid out.
            bool enabled = c.enabled;
            if (list != std::end(ListControlNames)) enabled = view.lists[list - std::begin(ListControlNames)].enabled;
            if (option != std::end(DisplayOptionNames)) enabled = view.displayOffered[option - std::begin(DisplayOptionNames)];
            if (enabled) order.emplace_back(c.tab, c.name);
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += ',';
    AppendJsonString(out, "messages");
    out += ":[";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, messages[i]);
    }
    out += "],";
    AppendJsonString(out, "lists");
    out += ":{";
    for (std::size_t i = 0; i < std::size(ListControlNames); ++i) {
        if (i) out += ',';
        AppendJsonString(out, ListControlNames[i]);
        out += ':';
        AppendJsonString(out, view.lists[i].text);
    }
    out += "},";
    AppendJsonString(out, "journal");
    out += ':';
    AppendJsonString(out, WriteJournal(model.journal()));
    out += ',';
    if (!zoom.empty()) {
        AppendJsonString(out, "zoom");
        out += ':' + zoom + ',';
    }
    AppendJsonString(out, "tabOrder");
    out += ":[";
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, order[i].second);
    }
    std::cout << out << "]}\n";
    return 0;
}
