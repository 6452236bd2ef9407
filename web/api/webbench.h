// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench for a front end that passes only strings (the browser edition's
// WebAssembly binding is a thin layer over this class): requests and
// answers are JSON texts, the bench behind them is the same BenchModel
// (core/benchmodel.h) the desktop's window binds to, so no rule of the bench
// is written again in the page.
//
// Requests are one JSON object on one line (core/jsonline.h, the journal's
// own line form: what JSON.stringify writes of a flat object). The student's
// actions on the bench go through one entry point, act(), whose vocabulary
// is the journal file's: {"do":"choose","list":"ComN","text":"32"},
// {"do":"display","display":"OptS_K_O"}, {"do":"task","task":"menyC_K_O_n"},
// {"do":"average"} … (README.md, "Journals"; the controls by their object
// names, core/benchlayout.h). One dispatcher rather than a method per
// action, because the binding then stays one function whatever actions the
// bench grows, the page speaks the names the journal and the teachers'
// materials already use, and every request is checked in one place: a
// request that is not one of these objects is refused with {"ok":false,
// "error":…} and changes nothing. What is not an action of the bench has a
// method of its own: the start, the coverage window's drawing and keys,
// the journal saved and opened, the layout.
//
// Every answer that is not refused is {"ok":true, "messages":[…],
// "reason":…, "closeChart", "closeCoverage", "drawChart", "drawCoverage",
// "coverageTitle", "chart", "theory", "view"}: the messages as the program
// shows them (core/messages.h), in order; which result windows close or draw; when the
// answer draws the chart, the chart (ChartContent, null with the drawing
// message added where it cannot be worked out), having reported its points
// per set (Label14) to the bench as the chart window does; whether the
// chart's menu offers the theory curve and whether it is shown
// ({"offered","shown"}); and the whole BenchView after the action. What the
// result windows keep between answers is the bench session's
// (core/benchsession.h); this class only translates.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/benchmodel.h"
#include "core/benchsession.h"
#include "core/coveragepicture.h"
#include "core/state.h"
#include "web/api/benchjson.h"

namespace estlab {

// Asked before each pass of a study: the pass about to run (1 …) and how
// many there are; true to go on, false to stop as «Остановить» does (the
// earlier results stand).
using WebStudyProgress = std::function<bool(int pass, int passes)>;

class WebBench {
public:
    // The coefficient files are read from `coefficientDir`. No bench runs
    // until start() or openJournal().
    explicit WebBench(std::filesystem::path coefficientDir);
    ~WebBench();
    WebBench(const WebBench&) = delete;
    WebBench& operator=(const WebBench&) = delete;

    // A new bench: {"seed":S} (a whole number, or its decimal text beyond
    // 2^53) or {"variant":K} (the lab's variant, MinVariant … MaxVariant).
    std::string start(std::string_view request);

    // One action of the student (see above). Besides the journal's actions
    // ("text", "type", "choose", "leave", "generate", "average", "study",
    // "display", "task-menu", "task", "curves", "reset"): "help" (F1, «Помощь»)
    // and the result windows closed by the student, "chart-closed" and
    // "coverage-closed"; "theory", the chart menu's «Теоретическая кривая»,
    // turns the theory curve on or off on the spread chart: the answer
    // draws the chart kept with it or without it, or gives the message why
    // it cannot be turned on (refused unless the spread chart is shown).
    // {"do":"study","stopBefore":P} is a study stopped by «Остановить»
    // before its pass P (the earlier results stand): a page
    // whose study runs in a worker it cannot reach builds the bench anew
    // from the journal and stops the study there. The page has seen the
    // progress of pass P - 1, so the passes before that one ran: they only
    // draw their numbers again, and the stop is as quick as the last pass.
    std::string act(std::string_view request);

    // The coverage window draws its picture anew on {"width":W,"height":H}
    // twips, as the desktop's does on each showing: its cursor goes back to
    // the true mean. Answers the answer's members without a chart, plus
    // "drawing": the picture as commands ["clear"], ["line",x1,y1,x2,y2,c],
    // ["circle",x,y,r,c] in twips (origin top left, y down; c a palette
    // index, core/benchlayout.h PaletteRgb), and the three read-outs it
    // wrote (Label10, Label3, Label18), which the bench keeps. Refused while
    // the coverage window is not open.
    std::string drawCoverage(std::string_view request);
    // A key pressed in the coverage window: {"key":"left"}, "right" or
    // "other" (any other key: drawn again in place), or a point on the
    // picture, {"key":"to","x":X} in twips: as many left or right keys as
    // take the cursor to the half-bin under it (CoverageCursorMovesTo), each
    // journaled, the last drawing handed back. Answers as drawCoverage.
    // Refused before the picture has been drawn.
    std::string coverageKey(std::string_view request);

    // The journal as the file «Сохранить опыт…» writes: {"ok":true,
    // "name":…, "journal":…, "ranCommand":…} (the name the desktop
    // proposes; ranCommand: whether it holds «Запуск», «Усреднение» or
    // «Вычисление с.к.о.», the journals worth keeping for «Вернуть последний
    // опыт», as the desktop keeps them), or the message of a journal that
    // cannot be saved.
    std::string saveJournal() const;
    // {"name":"work.estlab","text":…}: the journal read and replayed aside;
    // refused with the desktop's message (the name in it), the bench left as
    // it was; else the bench anew from it, its result windows shown as the
    // desktop shows them (drawChart, drawCoverage).
    std::string openJournal(std::string_view request);
    // «Вернуть последний опыт»: the journal the page kept last, as
    // openJournal takes it, or {} when it keeps none (answered with the
    // desktop's message that there is no saved experiment).
    std::string restoreJournal(std::string_view request);

    // «Экспорт данных (CSV)…» of the chart's menu, {"date":"dd.MM.yyyy
    // HH:mm"} (the page's clock): {"ok":true,"name":"график.csv","csv":…},
    // the file as the desktop writes it (core/benchsession.h ChartCsvOf,
    // the byte-order mark first). Refused while no chart is shown.
    std::string chartCsv(std::string_view request) const;

    // A zoom of the chart shown, {"xLo","xHi","yLo","yHi"} (the area the
    // student chose, in the chart's values): {"ok":true,"zoom":{"x":{"lo",
    // "hi","ticks","labels"},"y":{…}}}, the range kept inside the full view
    // and its ticks and labels as the desktop draws that zoom
    // (core/chartaxis.h ZoomedChartOf). Refused while no chart is shown.
    std::string zoom(std::string_view request) const;

    // The lab report of the menu «Печать» (core/reportcontent.h): {"ok":true,
    // "program":…, "variant":… (the number, or "без варианта"),
    // "parameters":[{"name":…,"value":…}…], "readouts":[…] likewise,
    // "pictures":[{"window":"chart"|"coverage","display":…,"title":…}…]}:
    // the pictures of the open result windows, the chart's first, each
    // with the display it last drew (an option's object name) and its
    // title as the report names it (the window's title and «caption»);
    // "texts": the report's fixed texts (core/reportcontent.h).
    // Refused before the start.
    std::string report() const;

    // The texts of the about window «О программе» (core/abouttext.h):
    // {"ok":true,"title","lab","version","performers","licence","variant",
    // "button"}, the variant that of the bench running (none before the
    // start).
    std::string about() const;

    // The main window's layout (core/benchlayout.h) for the page to build its
    // controls from: containers, controls, colours, palette, menus, scale.
    static std::string layout();
    // The scale the bench is shown at in an area of {"width":W,"height":H}
    // logical pixels at {"dpi":D}, with what the page adds around the bench
    // ({"frameWidth","titleHeight","menuHeight"}, as core/benchlayout.h's
    // BenchFrame): {"ok":true,"dpi":…,"fill":…,"total":…} by BenchScaleToFit,
    // the desktop's rule.
    static std::string scale(std::string_view request);

    // Whether answers carry the chart's values apart from their text: the
    // chart then holds "valueCount" in place of "values" (web/api/benchjson.h,
    // ChartValuesForm), and takeChartValues() hands them over, for a front
    // end that takes floats whole.
    void setChartValuesApart(bool apart) { valuesForm_ = apart ? ChartValuesForm::Apart : ChartValuesForm::Json; }
    // The values of the chart the last answer drew, when they go apart (an
    // empty point NaN), handed over once: none after that, nor when the
    // answer drew no chart.
    std::vector<float> takeChartValues() { return std::exchange(chartValues_, {}); }

    // Asked between a study's passes; none: every pass runs.
    void setStudyProgress(WebStudyProgress progress) { progress_ = std::move(progress); }

    // The bench behind the answers; null before the start.
    const BenchModel* model() const { return session_ ? &session_->model() : nullptr; }

private:
    struct Drawing;
    // `message` (a message of the session's, such as the theory curve's
    // refusal) is shown after the answer's; `keptChart`: the chart the
    // window keeps is drawn again as it stands.
    std::string answerJson(const BenchAnswer& answer, std::string_view message = {}, bool keptChart = false);
    std::string coverageAnswer(const BenchAnswer& answer, const Drawing& drawing);

    std::filesystem::path coefficientDir_;
    // The bench and what its result windows keep (core/benchsession.h).
    std::unique_ptr<BenchSession> session_;
    WebStudyProgress progress_;
    ChartValuesForm valuesForm_ = ChartValuesForm::Json;
    std::vector<float> chartValues_;
};

}  // namespace estlab
