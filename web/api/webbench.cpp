// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/api/webbench.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/benchlayout.h"
#include "core/chartcontent.h"
#include "core/journalfile.h"
#include "core/jsonline.h"
#include "core/messages.h"
#include "core/numtext.h"
#include "core/reportcontent.h"
#include "core/session.h"
#include "web/api/benchjson.h"
#include "web/api/chartaxesjson.h"
#include "web/api/request.h"

namespace estlab {

namespace {

// A request and its refusal (web/api/request.h) under this file's names.
using Request = WebRequest;
using Refused = RequestRefused;

// ---------------------------------------------------------------- answers

// The answer's message texts, in the order to show them.
std::vector<std::string> messageTexts(const BenchAnswer& answer) {
    std::vector<std::string> texts;
    for (Message m : answer.messages) texts.emplace_back(MessageText(m));
    return texts;
}

}  // namespace

// The coverage picture as drawing commands, and the read-outs as the
// desktop's window writes them (ui/results/gistogr.cpp): each reported to
// the bench as it is written.
struct WebBench::Drawing final : CoverageSurface {
    // Keeps a reference to the model, so a Drawing must not outlive the session it was made for.
    explicit Drawing(BenchModel& model) : model_(model) {}

    // Clearing is recorded as a command like the others; what was recorded before it stays in the
    // list.
    void clear() override { commands += commands.empty() ? "[\"clear\"]" : ",[\"clear\"]"; }
    void line(double x1, double y1, double x2, double y2, PaletteColour colour) override {
        // A line the window could not draw (a cursor moved beyond any
        // number) is left out, as the window leaves it out.
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
        // The command is built in three parts: begin opens the array with the name, each number
        // brings its own leading comma, and end adds the colour and closes it, giving
        // ["line",x1,y1,x2,y2,colour].
        begin("line");
        for (double v : {x1, y1, x2, y2}) {
            commands += ',';
            AppendJsonNumber(commands, v);
        }
        end(colour);
    }
    void circle(double x, double y, double radius, PaletteColour colour) override {
        // The same rule as for a line: JSON has no spelling for NaN or infinity, so one such value
        // leaves out the whole circle rather than spoiling the answer's text.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) return;
        begin("circle");
        for (double v : {x, y, radius}) {
            commands += ',';
            AppendJsonNumber(commands, v);
        }
        end(colour);
    }
    void showCoveredShare(double percent) override { show(WindowReadout::CoveredShare, formatGeneral(percent)); }
    void showCursorValue(float value) override { show(WindowReadout::CursorValue, formatGeneral(value)); }
    void showBinCount(std::int16_t count) override { show(WindowReadout::BinCount, formatInt(count)); }

    // The commands separated by commas, without the brackets around the list; coverageAnswer puts
    // those on.
    std::string commands;
    // The read-outs in the order they were written, kept as text for the answer's "shown" object.
    std::vector<std::pair<WindowReadout, std::string>> shown;
    bool failed = false;

private:
    // Leaves the command's array open: each call must be followed by the numbers and then by end,
    // or the text is not valid JSON.
    void begin(const char* op) {
        if (!commands.empty()) commands += ',';
        commands += "[\"";
        commands += op;
        commands += '"';
    }
    void end(PaletteColour colour) {
        commands += ',';
        // The colour travels as the enum's number, so a change to the order of PaletteColour
        // changes what the reader of the commands gets.
        AppendJsonNumber(commands, static_cast<int>(colour));
        commands += ']';
    }
    void show(WindowReadout r, std::string text) {
        // The model must be given the text first, since the next line moves it away. Because the
        // model has it at once, the view that answerJson writes after the drawing is taken from a
        // bench that was already told of it.
        model_.showWindowReadout(r, text);
        shown.emplace_back(r, std::move(text));
    }
    BenchModel& model_;
};

// The directory is kept because each new session needs it, both in start and when openJournal
// replays a journal.
WebBench::WebBench(std::filesystem::path coefficientDir) : coefficientDir_(std::move(coefficientDir)) {}

// Defined here, where core/session.h has made BenchSession a complete type, which the pointer that
// owns the session needs to delete it.
WebBench::~WebBench() = default;

// Needs a session: callers check for one or have just made it. The chart is worked out before any
// JSON is written, because its failure adds a message and its points per set go back to the bench,
// while the messages come first in the answer and the view last. `message` is a ready text shown
// after the answer's own; `keptChart` asks for the chart already shown, and counts only when the
// answer does not ask for a new one.
std::string WebBench::answerJson(const BenchAnswer& answer, std::string_view message, bool keptChart) {
    std::vector<std::string> messages = messageTexts(answer);
    if (!message.empty()) messages.emplace_back(message);
    // The chart window draws as the desktop's does (GrForm::drawGraph): the
    // chart as the bench hands it, its points per set then written on the
    // bench; a chart that cannot be worked out shows the drawing message.
    std::optional<ChartContent> chart;
    if (answer.drawChart) {
        try {
            chart = session_->drawChart();
        } catch (const std::exception&) {
            messages.emplace_back(MessageText(Message::Drawing));
        }
        // Only a chart that was worked out reports its points per set; after a failure the bench
        // is not told of any.
        if (chart) session_->chartPointsShown(chart->pointsPerSet);
    } else if (keptChart) {
        // A new look at the chart the window keeps (the theory curve on or
        // off): drawn again as it stands, not worked out anew.
        chart = session_->chartShown();
        if (chart) session_->chartPointsShown(chart->pointsPerSet);
    }
    session_->answered(answer);

    std::string out = "{";
    JsonBoolean(out, "ok", true);
    AppendMessagesJson(out, messages);
    JsonText(out, "reason", answer.reason);
    JsonBoolean(out, "closeChart", answer.closeChart);
    JsonBoolean(out, "closeCoverage", answer.closeCoverage);
    // A new chart that failed still answers true here, with "chart" null and a message, while a
    // kept chart answers true only if there is one.
    JsonBoolean(out, "drawChart", answer.drawChart || (keptChart && chart));
    JsonBoolean(out, "drawCoverage", answer.drawCoverage);
    JsonKey(out, "coverageTitle");
    if (answer.coverageTitle) {
        AppendJsonString(out, *answer.coverageTitle);
    } else {
        out += "null";
    }
    JsonKey(out, "chart");
    // Emptied for each answer, so that the values of an earlier chart are not left beside an
    // answer that has no chart or carries its values in the text.
    chartValues_.clear();
    if (chart) {
        if (valuesForm_ == ChartValuesForm::Apart) chartValues_ = ChartValuesOf(*chart);
        AppendChartJson(out, *chart, valuesForm_);
    } else {
        out += "null";
    }
    // The title normally travels inside the chart object. When the chart could not be worked out
    // there is no such object, so the title of the current display is sent by itself.
    if (answer.drawChart && !chart) JsonText(out, "chartTitle", ChartTitle(session_->state().DisplayMode));
    JsonKey(out, "theory");
    out += '{';
    // Being offered by the session is not enough: there must also be a chart to draw the curve on.
    JsonBoolean(out, "offered", session_->theoryOffered() && session_->chartShown().has_value());
    JsonBoolean(out, "shown", session_->theoryShown());
    out += '}';
    AppendViewJson(out, session_->model().view());
    // The closing brace must stay the last character: coverageAnswer and openJournal take it off
    // to add members of their own.
    return out + "}";
}

std::string WebBench::start(std::string_view request) {
    try {
        const Request r(request);
        r.onlyKeys({"seed", "variant"});
        std::uint64_t seed = 0;
        std::optional<int> variant;
        // The two exclude each other because a variant brings its own seed, worked out below.
        if (r.find("seed") && r.find("variant")) throw Refused("\"seed\" and \"variant\" are given both");
        if (r.find("variant")) {
            variant = r.integer<int>("variant", MinVariant, MaxVariant);
            seed = VariantSeed(*variant);
        } else {
            // The whole 64-bit range is allowed, so a large seed should come as decimal text:
            // 9007199254740993 held as a JavaScript number becomes 9007199254740992, which is
            // another seed.
            seed = r.integer<std::uint64_t>("seed", 0, std::numeric_limits<std::uint64_t>::max());
        }
        // By now the request has been read in full, so a refused one leaves the running bench as
        // it was. The old session is destroyed before the new one is made.
        session_.reset();
        session_ = std::make_unique<BenchSession>(coefficientDir_);
        return answerJson(session_->model().startUp(seed, variant));
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

// Carries out one action named by "do". Each branch checks which keys it allows before it touches
// the model, so a request with a stray key changes nothing. Branches that have nothing to say
// leave `answer` empty, and all but "theory" end in the same answerJson call, which sends the
// bench's view back even then.
std::string WebBench::act(std::string_view request) {
    try {
        const Request r(request);
        if (!session_) throw Refused("no bench: start one first");
        BenchModel& model = session_->model();
        const std::string& action = r.string("do");
        BenchAnswer answer;
        // The name's position in ListControlNames is taken as the BenchListId, so the two must
        // keep the same order.
        const auto list = [&] { return static_cast<BenchListId>(r.named("list", ListControlNames, "list")); };
        if (action == "text" || action == "type" || action == "choose") {
            r.onlyKeys({"do", "list", "text"});
            const BenchListId id = list();
            const std::string& value = r.string("text");
            // The length is counted in UTF-8 bytes, not characters: 100 Cyrillic letters count as
            // 200. A text of exactly the limit is accepted.
            if (value.size() > MaxJournalTextBytes) {
                throw Refused("\"text\" is longer than " + std::to_string(MaxJournalTextBytes) + " bytes");
            }
            if (action == "text") {
                model.setText(id, value);
            } else if (action == "type") {
                answer = model.type(id, value);
            } else {
                answer = model.choose(id, value);
            }
        } else if (action == "leave") {
            r.onlyKeys({"do", "list"});
            // The list's name is looked up first, so an unknown name gets the complaint about
            // names and a known but different list gets this one.
            if (list() != BenchListId::CorrelationTime) throw Refused("only ComTkorr is left with \"leave\"");
            model.leaveCorrelationTimeList();
        } else if (action == "display") {
            r.onlyKeys({"do", "display"});
            // The lookup counts from 0 and the display codes from 1, so the first name, at index
            // 0, becomes code 1. The report goes the other way with display - 1.
            answer = model.chooseDisplay(
                static_cast<DisplayCode>(r.named("display", DisplayOptionNames, "display") + 1));
        } else if (action == "task") {
            r.onlyKeys({"do", "task"});
            // Task codes also start at 1, hence the same shift from the name's index.
            model.chooseTask(static_cast<TaskCode>(r.named("task", TaskItemNames, "task") + 1));
        } else if (action == "study") {
            r.onlyKeys({"do", "stopBefore"});
            // A study stopped as «Остановить» stops it before pass P: the
            // page, which cannot reach a study running in its worker, builds
            // the bench anew from the journal and stops the study there.
            const int stopBefore = r.find("stopBefore") ? r.integer<int>("stopBefore", 1, std::numeric_limits<int>::max())
                                                        : 0;
            // The page saw the progress of pass P - 1: the passes before it
            // ran, and need only draw their numbers again.
            answer = model.study(
                [this, stopBefore](int pass, int passes) {
                    // With "stopBefore" 5 the study is told 4 as its second argument, and pass 5
                    // is answered with Discard before progress_ is asked. Without "stopBefore" the
                    // second argument is 0 and progress_ alone decides.
                    if (pass == stopBefore) return PassAnswer::Discard;
                    // Without a progress callback the study runs on; with one, a false from it
                    // discards the study.
                    return !progress_ || progress_(pass, passes) ? PassAnswer::Go : PassAnswer::Discard;
                },
                stopBefore > 0 ? stopBefore - 1 : 0);
        } else {
            // The remaining actions take no arguments. This check comes before the name is
            // compared, so an unknown action with extra keys is refused for its keys first.
            r.onlyKeys({"do"});
            if (action == "generate") {
                answer = model.generate();
            } else if (action == "average") {
                answer = model.average();
            } else if (action == "task-menu") {
                model.openTaskMenu();
            } else if (action == "curves") {
                model.switchCurves();
            } else if (action == "reset") {
                answer = model.reset();
            } else if (action == "help") {
                // Help only puts a message into the answer; the model is not called.
                answer.messages.push_back(Message::NoHelp);
            } else if (action == "theory") {
                // «Теоретическая кривая» of the chart's menu.
                if (!model.view().chartOpen || !session_->theoryOffered() || !session_->chartShown()) {
                    throw Refused("the theory curve is offered on the spread chart only");
                }
                // A refusal from the session is not a refused request: its text goes out as a
                // message in an answer with "ok" true, and no chart is sent. An empty text means
                // the curve was switched, and then the kept chart is sent again.
                const std::string refusal = session_->switchTheory();
                return answerJson({}, refusal, refusal.empty());
            } else if (action == "chart-closed") {
                model.chartClosed();
            } else if (action == "coverage-closed") {
                model.coverageClosed();
            } else {
                throw Refused("unknown action " + QuotedForMessage(action));
            }
        }
        return answerJson(answer);
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

// Extends the common answer with the drawing's commands and read-outs. The drawing must be
// finished before this call, since answerJson writes the view and the read-outs have to reach the
// model before that.
std::string WebBench::coverageAnswer(const BenchAnswer& answer, const Drawing& drawing) {
    std::string out = answerJson(answer);
    out.pop_back();  // the closing brace
    JsonKey(out, "drawing");
    out += '[';
    out += drawing.commands;
    out += ']';
    JsonKey(out, "shown");
    out += '{';
    for (const auto& [readout, shown] : drawing.shown) {
        // The member's name is the control's name, found by turning the window's read-out into the
        // bench's read-out and using that as an index.
        JsonText(out, ReadoutControlNames[static_cast<std::size_t>(ReadoutOf(readout))], shown);
    }
    out += '}';
    return out + "}";
}

std::string WebBench::drawCoverage(std::string_view request) {
    try {
        const Request r(request);
        r.onlyKeys({"width", "height"});
        const double W = r.real("width");
        const double H = r.real("height");
        if (!session_ || !session_->model().view().coverageOpen) throw Refused("the coverage window is not open");
        // A picture without room is the drawing's failure; otherwise the
        // cursor goes home and everything is drawn.
        BenchAnswer answer;
        // Made outside the try block so that it outlives a failure: commands recorded before the
        // exception are still sent, along with the message.
        Drawing drawing(session_->model());
        try {
            session_->drawCoverage(W, H, drawing);
        } catch (const std::exception&) {
            answer.messages.push_back(Message::Drawing);
        }
        return coverageAnswer(answer, drawing);
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

// Turns one key, or one point on the picture, into a number of cursor steps and answers with the
// last picture drawn. The step and the count are settled before the loop, so a refused request has
// not moved the cursor.
std::string WebBench::coverageKey(std::string_view request) {
    try {
        const Request r(request);
        const std::string& name = r.string("key");
        // Only "to" has a position, so an "x" sent with another key is refused instead of ignored.
        if (name == "to") {
            r.onlyKeys({"key", "x"});
        } else {
            r.onlyKeys({"key"});
        }
        CursorStep step = CursorStep::None;
        // A point on the picture ("to", x in twips) is as many arrow keys as
        // take the cursor to the half-bin under it, each one journaled.
        int presses = 1;
        // "other" matches neither direction and is let through with CursorStep::None and one
        // press, so the session is still called once for it.
        if (name == "left") {
            step = CursorStep::Left;
        } else if (name == "right") {
            step = CursorStep::Right;
        } else if (name != "other" && name != "to") {
            throw Refused("unknown key " + QuotedForMessage(name));
        }
        const double x = name == "to" ? r.real("x") : 0;
        // The height is checked as well as the window because each step below draws with the
        // height the session kept, and that must be above 0.
        if (!session_ || !session_->model().view().coverageOpen || session_->coverageHeight() <= 0) {
            throw Refused("the coverage picture has not been drawn");
        }
        if (name == "to") {
            // The sign gives the direction and the size gives the number of presses: -3 means
            // three steps left, 2 means two steps right. For 0 the direction comes out as Right,
            // but with no presses it is not used.
            const int moves = CoverageCursorMovesTo(session_->coverageView(), x);
            step = moves < 0 ? CursorStep::Left : CursorStep::Right;
            presses = std::abs(moves);
        }
        BenchAnswer answer;
        std::optional<Drawing> drawing;
        for (int i = 0; i < presses; ++i) {
            // As the desktop's coverage window steps its cursor: the move
            // journaled first, then the picture drawn again from the kept
            // view; only the last drawing is handed back.
            drawing.emplace(session_->model());
            // Messages are dropped at each press just as the drawing is replaced, so a failure is
            // reported only if it happened at the last press.
            answer.messages.clear();
            try {
                session_->stepCoverageCursor(step, session_->coverageHeight(), *drawing);
            } catch (const std::exception&) {
                answer.messages.push_back(Message::Drawing);
            }
        }
        // Reached without a drawing when "to" points to where the cursor already is. The answer
        // then has an empty command list, without even a clear, and no read-outs.
        if (!drawing) drawing.emplace(session_->model());
        return coverageAnswer(answer, *drawing);
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

// Answers "ok" true even when the journal could not be written; the difference is that "journal"
// is then absent and a message takes its place.
std::string WebBench::saveJournal() const {
    if (!session_) return RefusalJson("no bench: start one first");
    const BenchModel& model = session_->model();
    const std::string name = JournalFileName(model.journal().start.variant);
    std::string out = "{";
    try {
        // The journal is written before the first member is added, so when this throws, `out`
        // still holds only the opening brace and the handler can write its own "ok" without
        // repeating it.
        const std::string bytes = WriteJournal(model.journal());
        JsonBoolean(out, "ok", true);
        JsonText(out, "name", name);
        JsonText(out, "journal", bytes);
        JsonBoolean(out, "ranCommand", HoldsCommand(model.journal()));
    } catch (const JournalError&) {
        JsonBoolean(out, "ok", true);
        AppendMessagesJson(out, {JournalNotSavedText(name)});
    }
    return out + "}";
}

// Has three outcomes: a malformed request is refused with "ok" false, a journal that does not open
// gives "ok" true with "opened" false and a message, and one that opens gives the full answer for
// the new bench with "opened" true.
std::string WebBench::openJournal(std::string_view request) {
    try {
        const Request r(request);
        r.onlyKeys({"name", "text"});
        const std::string& name = r.string("name");
        const std::string& bytes = r.string("text");
        const auto refused = [](const std::string& message) {
            std::string out = "{";
            JsonBoolean(out, "ok", true);
            AppendMessagesJson(out, {message});
            JsonBoolean(out, "opened", false);
            return out + "}";
        };
        // Read and replayed aside: the bench stays as it was unless the
        // journal replays as it recorded; then it is the bench anew.
        JournalOpening opening =
            BenchSession::OpenJournal([&] { return ReadJournal(bytes, name); }, name, coefficientDir_);
        // An opening without a session carries the reason in `refusal`. Returning here leaves
        // session_ untouched, so the user goes on with the bench they had.
        if (!opening.session) return refused(opening.refusal);
        // The replacement must come before the next calls, since both reopenedWindows and
        // answerJson work on session_.
        session_ = std::move(opening.session);
        // The result windows the journal left open show again, as on the
        // desktop.
        const BenchAnswer shown = session_->reopenedWindows();
        std::string out = answerJson(shown);
        out.pop_back();
        JsonBoolean(out, "opened", true);
        return out + "}";
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

std::string WebBench::report() const {
    if (!session_) return RefusalJson("no bench: start one first");
    const BenchModel& model = session_->model();
    const DisplayCode chartDrawn = session_->chartDrawn();
    const DisplayCode coverageDrawn = session_->coverageDrawn();
    // The pictures of the open windows, as the desktop takes them: the
    // chart's, then the coverage picture's, each of the display it drew.
    std::vector<DisplayCode> displays;
    std::vector<const char*> windows;
    // An open window counts only if it has drawn something: ModeNone has no picture, and no name
    // in DisplayOptionNames either.
    if (model.view().chartOpen && chartDrawn != ModeNone) {
        displays.push_back(chartDrawn);
        // `windows` grows in step with `displays`, so the same index tells later which window a
        // picture belongs to.
        windows.push_back("chart");
    }
    if (model.view().coverageOpen && coverageDrawn != ModeNone) {
        displays.push_back(coverageDrawn);
        windows.push_back("coverage");
    }
    const ReportContent content = ReportContentOf(model, model.journal().start.variant, displays);
    std::vector<ReportPictureText> pictures;
    // Relies on the content's pictures matching `displays` one for one and in order; otherwise
    // windows[i] would name the wrong window.
    for (std::size_t i = 0; i < content.pictures.size(); ++i) {
        const ReportContent::Picture& picture = content.pictures[i];
        const bool chart = std::string_view(windows[i]) == "chart";
        // The titles come from different places: the chart's is made from its display code, the
        // coverage picture's is the one the view holds.
        pictures.push_back({windows[i], DisplayOptionNames[picture.display - 1],
                            ReportPictureTitle(chart ? ChartTitle(picture.display) : model.view().coverageTitle,
                                               picture.caption)});
    }
    return ReportJson(content, pictures);
}

std::string WebBench::chartCsv(std::string_view request) const {
    try {
        const Request r(request);
        r.onlyKeys({"date"});
        const std::string& date = r.string("date");
        // The date is passed on as the text it came as; only its length is limited here, and 64
        // bytes exactly still pass.
        if (date.size() > 64) throw Refused("\"date\" is longer than 64 bytes");
        if (!session_ || !session_->model().view().chartOpen) throw Refused("no chart is shown");
        const std::optional<std::string> csv = session_->chartCsv(date);
        // An open chart window may still have no table to give, so the empty result gets the same
        // refusal as a closed window.
        if (!csv) throw Refused("no chart is shown");
        std::string out = "{";
        JsonBoolean(out, "ok", true);
        JsonText(out, "name", ChartCsvFileName);
        JsonText(out, "csv", *csv);
        return out + "}";
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

// Answers with the axes for the chosen ranges, without the chart's points, and works from the
// chart shown instead of working out a new one.
std::string WebBench::zoom(std::string_view request) const {
    try {
        const Request r(request);
        r.onlyKeys({"xLo", "xHi", "yLo", "yHi"});
        const AxisRange x{r.real("xLo"), r.real("xHi")};
        const AxisRange y{r.real("yLo"), r.real("yHi")};
        for (const AxisRange& range : {x, y}) {
            // Equal ends are refused too: a range from 2 to 2 has no width. Both axes are checked
            // before the session is looked at.
            if (!std::isfinite(range.lo) || !std::isfinite(range.hi) || !(range.lo < range.hi)) {
                throw Refused("a zoom's range must be finite with lo below hi");
            }
        }
        if (!session_ || !session_->model().view().chartOpen) throw Refused("no chart is shown");
        const std::optional<ChartContent> chart = session_->chartShown();
        if (!chart) throw Refused("no chart is shown");
        std::string out = "{";
        JsonBoolean(out, "ok", true);
        JsonKey(out, "zoom");
        AppendZoomedChartJson(out, ZoomedChartOf(*chart, x, y));
        return out + "}";
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

std::string WebBench::about() const {
    // The texts can be asked for before a bench exists; there is then no variant, just as for a
    // bench started from a plain seed.
    return AboutJson(session_ ? session_->model().journal().start.variant : std::nullopt);
}

std::string WebBench::restoreJournal(std::string_view request) {
    try {
        const Request r(request);
        // Either key is enough to hand the request over, and openJournal then reads it from the
        // start with its own checks. Only a request with neither means that nothing was saved.
        if (r.find("name") || r.find("text")) return openJournal(request);
        // With no key allowed, only an empty object gets the answer that there is no saved
        // journal; a misspelt key is refused.
        r.onlyKeys({});
        std::string out = "{";
        JsonBoolean(out, "ok", true);
        AppendMessagesJson(out, {std::string(NoSavedJournalText)});
        JsonBoolean(out, "opened", false);
        return out + "}";
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

// Works from the request's numbers alone, so it can be asked before a bench is started.
std::string WebBench::scale(std::string_view request) {
    try {
        const Request r(request);
        r.onlyKeys({"width", "height", "dpi", "frameWidth", "titleHeight", "menuHeight"});
        const double dpi = r.real("dpi");
        if (dpi <= 0) throw Refused("\"dpi\" must be above 0");
        // The values are given by position, so their order must follow the fields of BenchFrame.
        const BenchFrame frame{r.real("frameWidth"), r.real("titleHeight"), r.real("menuHeight")};
        const BenchScale s = BenchScaleToFit(r.real("width"), r.real("height"), dpi, frame);
        std::string out = "{";
        JsonBoolean(out, "ok", true);
        JsonNumber(out, "dpi", s.dpi);
        JsonNumber(out, "fill", s.fill);
        JsonNumber(out, "total", s.total());
        return out + "}";
    } catch (const Refused& e) {
        return RefusalJson(e.what());
    }
}

std::string WebBench::layout() { return LayoutJson(); }

}  // namespace estlab
