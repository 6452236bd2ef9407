// SPDX-License-Identifier: GPL-3.0-or-later
// The reference tests/web/check_page holds the browser edition to: the
// native bench model started on a variant, the named buttons pressed, and
// the read-outs as the bench shows them, one JSON object by object name,
// with the title of the chart last drawn ("chart") and the lab report's
// rows ("report": "parameters" and "readouts", each a list of [name, value],
// and "pictures", the displays of the open windows' pictures).
// Usage: bench_readouts COEFFICIENT_DIR VARIANT ACTION…
// ACTION: generate, average, a display option's object name (OptSignal …),
// LIST=TEXT, an item chosen from a list (ComN=32), a task item's object
// name (menyC_K_O_n: chosen from the task menu), study (every pass runs)
// or study<P (stopped by «Остановить» before pass P)
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/benchlayout.h"
#include "core/benchmodel.h"
#include "core/chartcontent.h"
#include "core/jsonline.h"
#include "core/numtext.h"
#include "core/reportcontent.h"
#include "core/session.h"
#include "core/state.h"

int main(int argc, char** argv) {
    using namespace estlab;
    if (argc < 3) {
        std::cerr << "usage: bench_readouts COEFFICIENT_DIR VARIANT ACTION...\n";
        return 64;
    }
    const int variant = std::atoi(argv[2]);
    ExperimentState state;
    BenchModel model(state, argv[1]);
    BenchAnswer answer = model.startUp(VariantSeed(variant), variant);
    std::string chart;
    DisplayCode chartDisplay = ModeNone;
    for (int i = 3; i < argc; ++i) {
        const std::string_view action = argv[i];
        const auto* option = std::find(std::begin(DisplayOptionNames), std::end(DisplayOptionNames), action);
        const auto* task = std::find(std::begin(TaskItemNames), std::end(TaskItemNames), action);
        const std::size_t equals = action.find('=');
        const auto* list = std::find(std::begin(ListControlNames), std::end(ListControlNames), action.substr(0, equals));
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
            chartDisplay = state.DisplayMode;
        }
    }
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
    // The coverage window is left out: the page draws it only when shown.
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
    std::cout << out << "}\n";
    return 0;
}
