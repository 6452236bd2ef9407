// SPDX-License-Identifier: GPL-3.0-or-later
// The bench behind JSON texts: a student's lab through it answers exactly
// what a BenchModel driven alongside answers (read-outs, view, charts, the
// coverage picture as the desktop's window draws it, the journal), journals
// pass between it and the core's reader both ways, a damaged journal is
// refused and changes nothing, and malformed requests are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/benchlayout.h"
#include "core/benchmodel.h"
#include "core/chartaxis.h"
#include "core/coveragepicture.h"
#include "core/dialogtexts.h"
#include "core/answerkey.h"
#include "core/journalfile.h"
#include "core/jsonline.h"
#include "core/marking.h"
#include "core/markingprofile.h"
#include "core/messages.h"
#include "core/numtext.h"
#include "core/replay.h"
#include "core/abouttext.h"
#include "core/reportcontent.h"
#include "tests/cli/json.h"
#include "web/api/benchjson.h"
#include "web/api/webbench.h"

namespace estlab {
namespace {

using clitest::Json;
using clitest::parseJson;

// ---------------------------------------------------------------- the reference

BenchAnswer none(const std::function<void()>& f) {
    // Runs a model call that returns nothing and hands back a default-made answer, so that such
    // actions pass through both() and expectAnswer like the others.
    f();
    return {};
}

// The reference: a BenchModel with what the desktop's windows do around it
// (the chart window reports its points per set, the coverage window its
// read-outs and cursor moves).
struct Reference {
    // Must stay declared before model: members are built in the order they are declared, and the
    // model's initialiser dereferences this pointer.
    std::unique_ptr<ExperimentState> state = std::make_unique<ExperimentState>();
    BenchModel model{*state, ESTLAB_DATA_DIR};
    // What the coverage window itself remembers between a drawing and the cursor keys. drawBoth
    // and keyBoth pass it on, and expectAnswer puts a fresh one here once the window is closed.
    CoverageView coverage;
    // Picture height of the last drawBoth. keyBoth steps the cursor with it because a key request
    // carries no size, so a drawing has to come first.
    double height = 0;
};

// Records a drawing and writes the read-outs to the model, as the coverage
// window does.
struct Recorder final : CoverageSurface {
    explicit Recorder(BenchModel& m) : model(m) {}
    // A clear is a single -1. The lengths tell the commands apart without a tag: 1 for a clear, 4
    // for a circle, 5 for a line.
    void clear() override { commands.push_back({-1}); }
    void line(double x1, double y1, double x2, double y2, PaletteColour c) override {
        commands.push_back({static_cast<double>(c), x1, y1, x2, y2});
    }
    void circle(double x, double y, double r, PaletteColour c) override {
        commands.push_back({static_cast<double>(c), x, y, r});
    }
    // The read-outs go into the model and not into commands, so they are compared later as part of
    // the view. The formatting has to be the window's, since expectView compares texts and not
    // numbers.
    void showCoveredShare(double p) override { model.showWindowReadout(WindowReadout::CoveredShare, formatGeneral(p)); }
    void showCursorValue(float v) override { model.showWindowReadout(WindowReadout::CursorValue, formatGeneral(v)); }
    void showBinCount(std::int16_t n) override { model.showWindowReadout(WindowReadout::BinCount, formatInt(n)); }
    BenchModel& model;
    std::vector<std::vector<double>> commands;  // colour (-1: clear), then the coordinates
};

// The drawing of an answer in the recorder's form.
std::vector<std::vector<double>> commandsOf(const Json& drawing) {
    // In the answer a command is its name, then the coordinates, then the colour. The colour moves
    // to the front and the name is dropped, so a line with coordinates 1, 2, 3, 4 and colour 5
    // becomes {5, 1, 2, 3, 4}, as Recorder stores it.
    std::vector<std::vector<double>> out;
    for (const Json& c : drawing.items) {
        if (c[0].text == "clear") {
            out.push_back({-1});
            continue;
        }
        std::vector<double> v{c[c.size() - 1].as<double>()};
        // Starts after the name and stops before the colour, which is already in place. The test
        // is written i + 1 < size, not i < size - 1, because the size is unsigned.
        for (std::size_t i = 1; i + 1 < c.size(); ++i) v.push_back(c[i].as<double>());
        out.push_back(v);
    }
    return out;
}

void expectView(const Json& v, const BenchView& ref) {
    // The loops run over the reference's arrays and look names up in the JSON by the same index,
    // so the order of the name tables must match that of the model's arrays.
    for (std::size_t i = 0; i < ref.lists.size(); ++i) {
        SCOPED_TRACE(ListControlNames[i]);
        EXPECT_EQ(v["lists"][ListControlNames[i]]["text"].text, ref.lists[i].text);
        EXPECT_EQ(v["lists"][ListControlNames[i]]["enabled"].flag, ref.lists[i].enabled);
    }
    for (std::size_t i = 0; i < ref.displayOffered.size(); ++i) {
        EXPECT_EQ(v["displaysOffered"][DisplayOptionNames[i]].flag, ref.displayOffered[i]) << DisplayOptionNames[i];
    }
    // No display is JSON null, not an empty name. The display codes count from 1 and the names
    // from 0, hence the - 1 below; the task is handled the same way.
    if (ref.display == ModeNone) {
        EXPECT_TRUE(v["display"].isNull());
    } else {
        EXPECT_EQ(v["display"].text, DisplayOptionNames[ref.display - 1]);
    }
    if (ref.task == TaskNone) {
        EXPECT_TRUE(v["task"].isNull());
    } else {
        EXPECT_EQ(v["task"].text, TaskItemNames[ref.task - 1]);
    }
    EXPECT_EQ(v["severalCurves"].flag, ref.severalCurves);
    for (std::size_t i = 0; i < ref.readouts.size(); ++i) {
        EXPECT_EQ(v["readouts"][ReadoutControlNames[i]].text, ref.readouts[i]) << ReadoutControlNames[i];
    }
    EXPECT_EQ(v["chartOpen"].flag, ref.chartOpen);
    EXPECT_EQ(v["coverageOpen"].flag, ref.coverageOpen);
    EXPECT_EQ(v["coverageTitle"].text, ref.coverageTitle);
    EXPECT_EQ(v["cursorSteps"].as<int>(), ref.cursorSteps);
}

void expectChart(const Json& c, const ChartContent& ref) {
    EXPECT_EQ(c["title"].text, ref.title);
    EXPECT_EQ(c["xTitle"].text, ref.xTitle);
    EXPECT_EQ(c["yTitle"].text, ref.yTitle);
    EXPECT_EQ(c["kind"].text, ref.kind == ChartKind::Histogram ? "histogram" : "curves");
    ASSERT_EQ(c["sets"].size(), ref.sets.size());
    for (std::size_t i = 0; i < ref.sets.size(); ++i) {
        EXPECT_EQ(c["sets"][i]["name"].text, ref.sets[i].name);
        EXPECT_EQ(c["sets"][i]["style"].text, ref.sets[i].style == SetStyle::Theory ? "theory" : "measured");
    }
    EXPECT_EQ(c["pointsPerSet"].as<int>(), ref.pointsPerSet);
    ASSERT_EQ(c["values"].size(), ref.values.size());
    for (std::size_t i = 0; i < ref.values.size(); ++i) {
        if (!ref.values[i]) {
            EXPECT_TRUE(c["values"][i].isNull()) << i;
        } else {
            // Bit for bit: the shortest text reads back to the same float.
            const float v = c["values"][i].as<float>();
            EXPECT_EQ(std::memcmp(&v, &*ref.values[i], sizeof v), 0) << i << ": " << c["values"][i].text;
        }
    }
    ASSERT_EQ(c["labels"].size(), ref.labels.size());
    for (std::size_t i = 0; i < ref.labels.size(); ++i) EXPECT_EQ(c["labels"][i].text, ref.labels[i]);
    EXPECT_EQ(c["step"].as<int>(), ref.step);
    EXPECT_EQ(c["halfStep"].as<float>(), ref.halfStep);
    EXPECT_EQ(c["markers"].flag, ref.look.markers);
    // The axes as the desktop draws them (core/chartaxis.h): the page takes
    // its ticks and their texts from here.
    const ValueAxis y = ChartValueAxis(ref);
    const std::vector<double> ticks = AxisTicks(y);
    EXPECT_EQ(c["axes"]["y"]["lo"].as<double>(), y.lo);
    EXPECT_EQ(c["axes"]["y"]["hi"].as<double>(), y.hi);
    ASSERT_EQ(c["axes"]["y"]["ticks"].size(), ticks.size());
    ASSERT_EQ(c["axes"]["y"]["labels"].size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(c["axes"]["y"]["ticks"][i].as<double>(), ticks[i]);
        EXPECT_EQ(c["axes"]["y"]["labels"][i].text, AxisLabelText(ticks[i], y.form));
    }
    const HorizontalAxis x = ChartHorizontalAxis(ref);
    EXPECT_EQ(c["axes"]["x"]["lo"].as<double>(), x.lo);
    EXPECT_EQ(c["axes"]["x"]["hi"].as<double>(), x.hi);
    EXPECT_EQ(c["axes"]["x"]["step"].as<int>(), x.step);
    EXPECT_EQ(c["axes"]["x"]["minor"].flag, x.minorTicks);
    std::vector<int> spacings;
    for (const Json& e : c["axes"]["x"]["spacings"].items) spacings.push_back(e.as<int>());
    EXPECT_EQ(spacings, LabelSpacings(x.hi - x.lo, x.step));
}

std::vector<std::string> texts(const Json& messages) {
    std::vector<std::string> out;
    // The order is kept, so comparing the result checks the order of the messages as well as their
    // words.
    for (const Json& m : messages.items) out.push_back(m.text);
    return out;
}

// Checks an answer against the reference model's answer to the same action,
// then does what the desktop's windows do with it on the reference.
void expectAnswer(const Json& a, const BenchAnswer& refAnswer, Reference& ref) {
    // A refused request ends the comparison here, with the refusal's own text in the failure,
    // since the fields compared below belong to an accepted answer.
    ASSERT_TRUE(a["ok"].flag) << a["error"].text;
    // Starts with the messages of the action itself. A failed chart drawing adds one more below,
    // which is why the list is compared near the end and not here.
    std::vector<std::string> messages;
    for (Message m : refAnswer.messages) messages.emplace_back(MessageText(m));
    EXPECT_EQ(a["closeChart"].flag, refAnswer.closeChart);
    EXPECT_EQ(a["closeCoverage"].flag, refAnswer.closeCoverage);
    EXPECT_EQ(a["drawChart"].flag, refAnswer.drawChart);
    EXPECT_EQ(a["drawCoverage"].flag, refAnswer.drawCoverage);
    // A title is present only when the action changes it; otherwise the answer must say null,
    // which is different from an empty title.
    if (refAnswer.coverageTitle) {
        EXPECT_EQ(a["coverageTitle"].text, *refAnswer.coverageTitle);
    } else {
        EXPECT_TRUE(a["coverageTitle"].isNull());
    }
    EXPECT_EQ(a["reason"].text, refAnswer.reason);
    // The web bench draws the chart within the same answer, while the model only asks for it. The
    // reference therefore draws here, before its view is compared.
    if (refAnswer.drawChart) {
        std::optional<ChartContent> chart;
        try {
            // A chart that cannot be drawn shows up as an exception in the core and as a message
            // with a null chart in the answer. Turning the one into the other here lets both be
            // compared.
            chart = ref.model.drawChart();
        } catch (const std::exception&) {
            messages.emplace_back(MessageText(Message::Drawing));
        }
        if (chart) {
            // The number of points is a read-out that the chart window writes, not the model. It
            // has to be written before expectView below, or the reference would still show the
            // earlier text.
            ref.model.showWindowReadout(WindowReadout::Points, formatInt(chart->pointsPerSet));
            expectChart(a["chart"], *chart);
        } else {
            EXPECT_TRUE(a["chart"].isNull());
        }
    } else {
        EXPECT_TRUE(a["chart"].isNull());
    }
    // A closed coverage window forgets its picture. Without this the reference would step the
    // cursor from a drawing that is gone when the window is next opened.
    if (refAnswer.closeCoverage || !ref.model.view().coverageOpen) ref.coverage = CoverageView{};
    // Compared last, with the view, because the drawing above may add a message and changes a
    // read-out.
    EXPECT_EQ(texts(a["messages"]), messages);
    expectView(a["view"], ref.model.view());
}

class WebBenchTest : public ::testing::Test {
protected:
    // The two benches run side by side: each helper below sends a request to the web bench, does
    // the same step on the reference and compares the answers. A step done on one side alone makes
    // later comparisons fail, so tests do that on purpose only where they say what should differ.
    Json call(const std::string& answer) { return parseJson(answer); }

    // One action both ways.
    void both(const std::string& request, const std::function<BenchAnswer(BenchModel&)>& action) {
        // Names the request in a failure message, as the comparisons themselves sit in shared
        // helpers and would not show which action was under way.
        SCOPED_TRACE(request);
        const Json a = call(web.act(request));
        // The action runs while the arguments are made ready, so the reference has already moved
        // on when expectAnswer looks at its view.
        expectAnswer(a, action(ref.model), ref);
    }

    // The coverage window drawn on W x H twips both ways (GistoGR::drawCoverage).
    void drawBoth(double W, double H) {
        // The sizes in this trace are rounded to six decimals by std::to_string. The request below
        // is written with AppendJsonNumber instead, so both sides draw with the same numbers.
        SCOPED_TRACE("coverage " + std::to_string(W) + " x " + std::to_string(H));
        std::string request = "{\"width\":";
        AppendJsonNumber(request, W);
        request += ",\"height\":";
        AppendJsonNumber(request, H);
        const Json a = call(web.drawCoverage(request + "}"));
        ASSERT_TRUE(a["ok"].flag) << a["error"].text;
        Recorder rec(ref.model);
        BenchAnswer refAnswer;
        // A new drawing starts with the cursor at home, whatever steps were taken before. The
        // model is told first, so that its step count fits the picture drawn next.
        ref.model.moveCoverageCursor(CursorMove::Home);
        // Kept even if the drawing below fails, for the keys that follow.
        ref.height = H;
        try {
            // If this throws, the recorder keeps the commands issued up to then, and they are
            // still compared below: a drawing that fails half-way must fail at the same place on
            // both sides.
            DrawCoveragePicture(ref.model.state(), ref.coverage, W, H, rec);
        } catch (const std::exception&) {
            refAnswer.messages.push_back(Message::Drawing);
        }
        expectAnswer(a, refAnswer, ref);
        EXPECT_EQ(commandsOf(a["drawing"]), rec.commands);
    }

    // A key in the coverage window both ways (GistoGR::stepCursor).
    void keyBoth(const char* key, CursorStep step) {
        SCOPED_TRACE(key);
        const Json a = call(web.coverageKey(std::string("{\"key\":\"") + key + "\"}"));
        ASSERT_TRUE(a["ok"].flag) << a["error"].text;
        // A key that is not an arrow leaves the model's step count alone, but it still goes
        // through StepCoverageCursor below, as the web bench's answer has to match that too.
        if (step != CursorStep::None) {
            // The step is counted before the drawing is tried, so it stays counted when the
            // drawing throws. Moving this below the try would not change that, but the order
            // follows the window's.
            ref.model.moveCoverageCursor(step == CursorStep::Right ? CursorMove::Right : CursorMove::Left);
        }
        Recorder rec(ref.model);
        BenchAnswer refAnswer;
        try {
            StepCoverageCursor(ref.model.state(), ref.coverage, ref.height, step, rec);
        } catch (const std::exception&) {
            refAnswer.messages.push_back(Message::Drawing);
        }
        expectAnswer(a, refAnswer, ref);
        EXPECT_EQ(commandsOf(a["drawing"]), rec.commands);
        // The controls named as changed by a key must be among these three. None of them is
        // required, since a step may leave a read-out as it is; the texts are compared through the
        // view.
        for (const auto& [name, shown] : a["shown"].members) {
            EXPECT_TRUE(name == "Label10" || name == "Label3" || name == "Label18") << name;
        }
    }

    void startBoth(int variant) {
        // The request carries the variant alone. The reference is given the seed worked out from
        // it by VariantSeed, so this also checks that the web bench derives the same seed.
        const Json a = call(web.start("{\"variant\":" + std::to_string(variant) + "}"));
        expectAnswer(a, ref.model.startUp(VariantSeed(variant), variant), ref);
    }

    WebBench web{ESTLAB_DATA_DIR};
    Reference ref;
};

TEST_F(WebBenchTest, AStudentsLabAnswersWhatTheBenchModelAnswers) {
    startBoth(5);
    // Each line below gives one action twice, as the page's request and as the model's call. The
    // control name and the code in a line have to mean the same thing, or the two benches part
    // from there on.
    both(R"({"do":"choose","list":"ComN","text":"32"})", [](BenchModel& m) { return m.choose(BenchListId::N, "32"); });
    both(R"({"do":"choose","list":"ComBeta","text":"0,98"})",
         [](BenchModel& m) { return m.choose(BenchListId::Beta, "0,98"); });
    both(R"({"do":"average"})", [](BenchModel& m) { return m.average(); });
    both(R"({"do":"display","display":"OptYsred"})", [](BenchModel& m) { return m.chooseDisplay(ModeMean); });
    both(R"({"do":"display","display":"OptSignal"})", [](BenchModel& m) { return m.chooseDisplay(ModeSignal); });
    both(R"({"do":"display","display":"OptSpectr"})", [](BenchModel& m) { return m.chooseDisplay(ModeSpectrum); });
    both(R"({"do":"display","display":"OptGistoGR"})",
         [](BenchModel& m) { return m.chooseDisplay(ModeCoverageConfidence); });
    // Follows the choice of a coverage display, and the keys follow it: a key is refused while
    // nothing has been drawn.
    drawBoth(6015, 3870);
    keyBoth("left", CursorStep::Left);
    keyBoth("left", CursorStep::Left);
    keyBoth("right", CursorStep::Right);
    keyBoth("other", CursorStep::None);
    drawBoth(9000, 2500);  // resized: the cursor goes home
    both(R"({"do":"display","display":"Option2"})", [](BenchModel& m) { return m.chooseDisplay(ModeCoverage3); });
    drawBoth(6015, 3870);
    keyBoth("right", CursorStep::Right);
    // The keyboard guard, help, the task and its study with several curves.
    both(R"({"do":"type","list":"ComM","text":"1x"})", [](BenchModel& m) { return m.type(BenchListId::M, "1x"); });
    both(R"({"do":"help"})", [](BenchModel&) {
        BenchAnswer a;
        a.messages.push_back(Message::NoHelp);
        return a;
    });
    // Opening the menu, choosing a task and switching the curves return nothing from the model, so
    // they are wrapped in none().
    both(R"({"do":"task-menu"})", [](BenchModel& m) { return none([&] { m.openTaskMenu(); }); });
    both(R"({"do":"task","task":"menyC_K_O_n"})", [](BenchModel& m) { return none([&] { m.chooseTask(TaskSkoVsN); }); });
    both(R"({"do":"choose","list":"ComM","text":"64"})", [](BenchModel& m) { return m.choose(BenchListId::M, "64"); });
    both(R"({"do":"study"})", [](BenchModel& m) { return m.study(); });
    both(R"({"do":"display","display":"OptS_K_O"})", [](BenchModel& m) { return m.chooseDisplay(ModeSko); });
    both(R"({"do":"curves"})", [](BenchModel& m) { return none([&] { m.switchCurves(); }); });
    both(R"({"do":"choose","list":"ComTysred","text":"4"})",
         [](BenchModel& m) { return m.choose(BenchListId::Step, "4"); });
    both(R"({"do":"study"})", [](BenchModel& m) { return m.study(); });
    both(R"({"do":"choose","list":"ComTkorr","text":"30"})",
         [](BenchModel& m) { return m.choose(BenchListId::CorrelationTime, "30"); });
    both(R"({"do":"leave","list":"ComTkorr"})", [](BenchModel& m) { return none([&] { m.leaveCorrelationTimeList(); }); });
    both(R"({"do":"generate"})", [](BenchModel& m) { return m.generate(); });
    both(R"({"do":"chart-closed"})", [](BenchModel& m) { return none([&] { m.chartClosed(); }); });
    both(R"({"do":"reset"})", [](BenchModel& m) { return m.reset(); });
    both(R"({"do":"display","display":"OptTrust"})", [](BenchModel& m) { return m.chooseDisplay(ModeConfidence); });

    // Everything the bench kept, bit for bit: the same journal.
    EXPECT_EQ(web.model()->journal(), ref.model.journal());
    EXPECT_EQ(web.model()->view(), ref.model.view());
}

TEST_F(WebBenchTest, CoverageReadOutsAreTheWindowsForEachPictureSize) {
    startBoth(12);
    // The averaging comes first so that there are results for the picture and its read-outs to
    // show.
    both(R"({"do":"average"})", [](BenchModel& m) { return m.average(); });
    both(R"({"do":"display","display":"OptGisExp"})", [](BenchModel& m) { return m.chooseDisplay(ModeCoverage1); });
    // The desktop's window at scale 1 and 1,5, a wide and a narrow one, and
    // one too small for a bin.
    for (const auto& [W, H] : std::vector<std::pair<double, double>>{
             {6015, 3870}, {9022.5, 5805}, {14000, 2000}, {900, 6000}, {30, 30}}) {
        drawBoth(W, H);
        // One step right and two left end one step to the left of home. The next size must undo
        // this, as drawBoth expects the cursor back at home.
        keyBoth("right", CursorStep::Right);
        keyBoth("left", CursorStep::Left);
        keyBoth("left", CursorStep::Left);
    }
    // A cursor moved far off the picture fails the drawing with the message,
    // as it does in the window.
    for (int i = 0; i < 80; ++i) keyBoth("left", CursorStep::Left);
    // The read-out keeps a text although the last steps went off the picture; a failed drawing
    // does not blank it.
    EXPECT_FALSE(ref.model.view().readouts[static_cast<std::size_t>(ReadoutId::CoveredShare)].empty());
    // No room: the drawing's message, and the cursor stays where it was.
    const int steps = ref.model.view().cursorSteps;
    const Json a = call(web.drawCoverage(R"({"width":6015,"height":0})"));
    // The request is well formed, so the answer is still ok. A drawing that cannot be made is told
    // to the student as a message, not to the page as an error.
    ASSERT_TRUE(a["ok"].flag);
    EXPECT_EQ(texts(a["messages"]), std::vector<std::string>{std::string(MessageText(Message::Drawing))});
    EXPECT_EQ(a["view"]["cursorSteps"].as<int>(), steps);
    EXPECT_EQ(web.model()->journal(), ref.model.journal());
}

// A point on the picture is the arrow keys that take the cursor to the
// half-bin under it: the same journal, read-outs and last drawing, from the
// cursor's place, at both ends and off the picture.
TEST_F(WebBenchTest, APointOnTheCoveragePictureIsTheArrowKeysToIt) {
    startBoth(7);
    both(R"({"do":"average"})", [](BenchModel& m) { return m.average(); });
    both(R"({"do":"display","display":"OptGisExp"})", [](BenchModel& m) { return m.chooseDisplay(ModeCoverage1); });
    drawBoth(6015, 3870);
    for (const double x : {4000.0, 1234.0, 1234.0, -50000.0, 6015.0, 1e300, 2992.5}) {
        SCOPED_TRACE(x);
        std::string request = R"({"key":"to","x":)";
        AppendJsonNumber(request, x);
        const Json a = call(web.coverageKey(request + "}"));
        ASSERT_TRUE(a["ok"].flag) << a["error"].text;
        const int moves = CoverageCursorMovesTo(ref.coverage, x);
        const CursorStep step = moves < 0 ? CursorStep::Left : CursorStep::Right;
        std::optional<Recorder> rec;
        BenchAnswer refAnswer;
        for (int i = 0; i < std::abs(moves); ++i) {
            ref.model.moveCoverageCursor(step == CursorStep::Right ? CursorMove::Right : CursorMove::Left);
            rec.emplace(ref.model);
            refAnswer.messages.clear();
            try {
                StepCoverageCursor(ref.model.state(), ref.coverage, ref.height, step, *rec);
            } catch (const std::exception&) {
                refAnswer.messages.push_back(Message::Drawing);
            }
        }
        expectAnswer(a, refAnswer, ref);
        if (rec) {
            EXPECT_EQ(commandsOf(a["drawing"]), rec->commands);
        }
        EXPECT_TRUE(texts(a["messages"]).empty());
        EXPECT_EQ(web.model()->journal(), ref.model.journal());
    }
    EXPECT_EQ(web.model()->view(), ref.model.view());
}

TEST_F(WebBenchTest, AStudyStoppedByItsProgressIsTheStoppedStudyOfTheBench) {
    startBoth(3);
    both(R"({"do":"task","task":"menyC_K_O_n"})", [](BenchModel& m) { return none([&] { m.chooseTask(TaskSkoVsN); }); });
    std::vector<std::pair<int, int>> asked;
    // Returning false stops the study. The callback holds asked by reference and stays set on the
    // bench, so no study may run after this test's body has ended.
    web.setStudyProgress([&](int pass, int passes) {
        asked.emplace_back(pass, passes);
        return pass < 3;
    });
    both(R"({"do":"study"})", [](BenchModel& m) {
        // The same rule in the core's terms: passes 1 and 2 go ahead and the question about pass 3
        // is answered with a stop.
        return m.study([](int pass, int) { return pass < 3 ? PassAnswer::Go : PassAnswer::Discard; });
    });
    // Asked about passes 1, 2 and 3 and not again after the refusal. The last answer's pass count
    // is above 3, so the study really was cut short and did not just end there.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked.back().first, 3);
    EXPECT_GT(asked.back().second, 3);
    ASSERT_FALSE(web.model()->journal().entries.empty());
    EXPECT_EQ(web.model()->journal().entries.back().end, JournalStudyEnd::Stopped);
    EXPECT_EQ(web.model()->journal(), ref.model.journal());
}

// A study stopped before pass P is the same bench, byte for byte, as the one
// whose progress said stop when P was about to run; a stop beyond the last
// pass lets the study end as it would.
struct StopCase {
    // The task's name as the page sends it; code below is the same task for the reference, and the
    // two must agree.
    const char* task;
    TaskCode code;
    // Passes count from 1, and the named pass is the first that does not run: 1 stops before
    // anything has run.
    int stopBefore;
};
class WebBenchStopTest : public WebBenchTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WebBenchStopTest, AStudyStoppedBeforeAPassIsTheBenchWhoseStopCameThen) {
    const auto [task, code, stopBefore] = GetParam();
    startBoth(3);
    // An earlier study, whose results must stand.
    both(std::string(R"({"do":"task","task":")") + task + R"("})",
         [code = code](BenchModel& m) { return none([&] { m.chooseTask(code); }); });
    both(R"({"do":"study"})", [](BenchModel& m) { return m.study(); });
    both(std::string(R"({"do":"study","stopBefore":)") + std::to_string(stopBefore) + "}",
         [stop = stopBefore](BenchModel& m) {
             // The progress is asked before each pass. With 33 no pass has that number, so the
             // answer stays Go and the study runs to its end.
             return m.study([stop](int pass, int) { return pass == stop ? PassAnswer::Discard : PassAnswer::Go; });
         });
    // The studies here have 32 passes, so a stop at 33 comes too late and the study is done. This
    // holds only while the start-up N is 32 and nothing above changes it.
    const bool ran = stopBefore > 32;
    ASSERT_FALSE(web.model()->journal().entries.empty());
    EXPECT_EQ(web.model()->journal().entries.back().end, ran ? JournalStudyEnd::Done : JournalStudyEnd::Stopped);
    // A stop before pass 5 leaves 4 passes in the journal, before pass 1 none, and before pass 17
    // it leaves 16. For 33 the whole 32 are counted.
    EXPECT_EQ(web.model()->journal().entries.back().passes, ran ? 32 : stopBefore - 1);
    EXPECT_EQ(web.model()->journal(), ref.model.journal());
    // After a stop these are still the results of the first study, on both sides alike.
    EXPECT_TRUE(web.model()->state().StudyResults == ref.model.state().StudyResults);
    // A copy, so that drawing from it does not move the web bench's own generator. Equal next
    // numbers mean that both benches stand at the same place in the random sequence, and later
    // averagings will agree too.
    UniformRandom webNext = web.model()->state().Random;
    EXPECT_EQ(webNext.next(), ref.model.state().Random.next());
}

// N is 32 at the start-up: both studies run 32 passes.
INSTANTIATE_TEST_SUITE_P(Passes, WebBenchStopTest,
                         ::testing::Values(StopCase{"menyC_K_O_n", TaskSkoVsN, 1}, StopCase{"menyC_K_O_n", TaskSkoVsN, 5},
                                           StopCase{"menyC_K_O_time", TaskSkoVsStep, 17},
                                           StopCase{"menyC_K_O_time", TaskSkoVsStep, 33}));

TEST_F(WebBenchTest, AStopBeforeNoPassIsRefused) {
    startBoth(3);
    // Zero, a negative number and a fraction name no pass; the last request misspells the key.
    // Each must be refused before a study begins, which the equal journals below confirm.
    for (const char* bad : {R"({"do":"study","stopBefore":0})", R"({"do":"study","stopBefore":-3})",
                            R"({"do":"study","stopBefore":1.5})", R"({"do":"study","stop":2})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(call(web.act(bad))["ok"].flag);
    }
    EXPECT_EQ(web.model()->journal(), ref.model.journal());
}

// ---------------------------------------------------------------- journals

TEST_F(WebBenchTest, AJournalSavedHereReadsAndReplaysInTheCore) {
    startBoth(7);
    both(R"({"do":"average"})", [](BenchModel& m) { return m.average(); });
    both(R"({"do":"display","display":"OptYsred"})", [](BenchModel& m) { return m.chooseDisplay(ModeMean); });
    // In the raw request the backslash sequences are JSON escapes for the web bench to decode; in
    // the call below the compiler decodes the same ones. Cyrillic, a character of four UTF-8
    // bytes, control characters, a quote and a backslash thus all pass through the journal.
    both(R"({"do":"type","list":"ComN","text":"Гауссов 😀 \t\n\"\\"})",
         [](BenchModel& m) { return m.type(BenchListId::N, "Гауссов 😀 \t\n\"\\"); });
    const Json saved = call(web.saveJournal());
    ASSERT_TRUE(saved["ok"].flag);
    EXPECT_EQ(saved["name"].text, "опыт-вариант-7.estlab");
    // The journal travels as a JSON string, and unpacking it must give exactly the bytes that the
    // core would write to a file.
    EXPECT_EQ(saved["journal"].text, WriteJournal(ref.model.journal()));
    const Journal read = ReadJournal(saved["journal"].text, "x.estlab");
    EXPECT_EQ(read, web.model()->journal());
    // A bench that has seen nothing yet, so whatever it shows after the replay comes from the
    // journal alone.
    auto state = std::make_unique<ExperimentState>();
    BenchModel replayed(*state, ESTLAB_DATA_DIR);
    // An empty result is the good outcome: the replay met no line that it could not confirm.
    EXPECT_FALSE(Replay(replayed, read).has_value());
    EXPECT_EQ(replayed.view(), web.model()->view());
}

// A journal's text as a request's string.
std::string openRequest(const std::string& name, const std::string& journal) {
    std::string out = "{\"name\":";
    // The journal holds quotes and line breaks, which a JSON string may contain only in escaped
    // form, so it cannot simply be pasted in.
    AppendJsonString(out, name);
    out += ",\"text\":";
    AppendJsonString(out, journal);
    return out + "}";
}

TEST_F(WebBenchTest, AJournalOfTheCoreOpensHereAsTheDesktopOpensIt) {
    Reference other;
    // The seed is given as 11 directly, not through VariantSeed: the journal must bring back the
    // seed that was used, not one worked out again from the variant.
    other.model.startUp(11, 11);
    other.model.average();
    other.model.chooseDisplay(ModeCoverageConfidence);
    // Leaves the cursor one step off home in the journal, so that the opened view differs from
    // that of a fresh picture.
    other.model.moveCoverageCursor(CursorMove::Right);
    // Another bench runs here; the journal replaces it.
    startBoth(2);
    const Json a = call(web.openJournal(openRequest("chosen.estlab", WriteJournal(other.model.journal()))));
    ASSERT_TRUE(a["ok"].flag) << a["error"].text;
    EXPECT_TRUE(a["opened"].flag);
    EXPECT_TRUE(a["messages"].items.empty());
    // The coverage window shows again, drawn anew.
    EXPECT_TRUE(a["drawCoverage"].flag);
    EXPECT_EQ(a["coverageTitle"].text, CoverageConfidenceTitle);
    EXPECT_FALSE(a["drawChart"].flag);
    // Compared before any drawing, while the cursor step from the journal still stands.
    expectView(a["view"], other.model.view());
    EXPECT_EQ(web.model()->journal(), other.model.journal());
    // And it goes on as the bench it replays.
    const Json drawn = call(web.drawCoverage(R"({"width":6015,"height":3870})"));
    ASSERT_TRUE(drawn["ok"].flag);
    // The replayed step is gone, because a drawing brings the cursor home.
    EXPECT_EQ(drawn["view"]["cursorSteps"].as<int>(), 0);
}

TEST_F(WebBenchTest, ADamagedJournalIsRefusedWithItsMessageAndChangesNothing) {
    Reference other;
    other.model.startUp(4, 4);
    other.model.average();
    const std::string good = WriteJournal(other.model.journal());
    std::string edited = good;
    // The averaging's SKO changed: the file reads, but does not replay.
    const std::size_t sko = edited.find("\"sko\":");
    ASSERT_NE(sko, std::string::npos);
    // (Built up rather than inserted into: GCC 12 warns falsely on insert.)
    edited = good.substr(0, sko + 6);
    edited += '1';
    edited += good.substr(sko + 6);

    // Variant 4's journal said to be variant 5's.
    std::string otherVariant = good;
    const std::size_t variant = otherVariant.find("\"variant\":4");
    ASSERT_NE(variant, std::string::npos);
    otherVariant.replace(variant, 11, "\"variant\":5");
    // A green share of the coverage picture that no drawing of it shows
    // (about 68 % of the intervals of one SKO cover the true mean).
    Reference covered;
    covered.model.startUp(4, 4);
    covered.model.average();
    covered.model.chooseDisplay(ModeCoverage1);
    covered.model.showWindowReadout(WindowReadout::CoveredShare, "98,4375");

    startBoth(9);
    both(R"({"do":"average"})", [](BenchModel& m) { return m.average(); });
    const Journal before = web.model()->journal();
    const BenchView viewBefore = web.model()->view();
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not a journal", "hello\n", JournalUnreadableText("bad.estlab", 1)},
        {"empty", "", JournalUnreadableText("bad.estlab", 0)},
        {"cut short", good.substr(0, good.size() - 5), JournalUnreadableText("bad.estlab", 2)},
        {"an unknown action", good + "{\"do\":\"jump\"}\n", JournalUnreadableText("bad.estlab", 3)},
        {"a number edited", edited, JournalNotTrustedText("bad.estlab", 2)},
        {"another variant", otherVariant, JournalNotTrustedText("bad.estlab", 1)},
        {"a green share edited", WriteJournal(covered.model.journal()), JournalNotTrustedText("bad.estlab", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json a = call(web.openJournal(openRequest("bad.estlab", c.text)));
        ASSERT_TRUE(a["ok"].flag) << a["error"].text;
        EXPECT_FALSE(a["opened"].flag);
        EXPECT_EQ(texts(a["messages"]), std::vector<std::string>{c.message});
        EXPECT_EQ(web.model()->journal(), before);
        EXPECT_EQ(web.model()->view(), viewBefore);
    }
}

// «Теоретическая кривая» of the chart's menu: refused where the spread chart
// is not shown, its message where the curve cannot be drawn (left off), the
// kept chart with the theory set as its last when it can, the chart as
// handed over when it is turned off; a study drawn after keeps it on.
// A zoom is of the chart shown: refused before one is, and for an area that
// is no range; answered inside the full view.
TEST_F(WebBenchTest, AZoomIsRefusedWithoutAChartOrARange) {
    startBoth(7);
    const char* area = R"({"xLo":3.2,"xHi":7.9,"yLo":-1,"yHi":1})";
    EXPECT_FALSE(call(web.zoom(area))["ok"].flag);
    call(web.act(R"({"do":"display","display":"OptSignal"})"));
    for (const char* request : {R"({"xLo":7.9,"xHi":3.2,"yLo":-1,"yHi":1})", R"({"xLo":3,"xHi":3,"yLo":-1,"yHi":1})",
                                R"({"xLo":3.2,"xHi":7.9,"yLo":-1})", R"({"xLo":3.2,"xHi":7.9,"yLo":-1,"yHi":"1"})",
                                R"({"xLo":3.2,"xHi":7.9,"yLo":-1,"yHi":1,"z":0})", R"({"xLo":-1e999,"xHi":7.9,"yLo":-1,"yHi":1})"}) {
        SCOPED_TRACE(request);
        EXPECT_FALSE(call(web.zoom(request))["ok"].flag);
    }
    const Json z = call(web.zoom(R"({"xLo":-50,"xHi":-40,"yLo":-1,"yHi":1})"));
    ASSERT_TRUE(z["ok"].flag) << z["error"].text;
    EXPECT_EQ(z["zoom"]["x"]["lo"].as<double>(), 1);
    EXPECT_EQ(z["zoom"]["x"]["hi"].as<double>(), 11);
    // A tick every 2 points over 10 of them.
    ASSERT_EQ(z["zoom"]["x"]["labels"].size(), 5u);
    EXPECT_EQ(z["zoom"]["x"]["labels"][0].text, "2");
    EXPECT_EQ(z["zoom"]["x"]["labels"][4].text, "10");
    call(web.act(R"({"do":"chart-closed"})"));
    EXPECT_FALSE(call(web.zoom(area))["ok"].flag);
}

TEST_F(WebBenchTest, TheTheoryCurveIsSwitchedOnTheSpreadChartWithTheDesktopsMessages) {
    startBoth(7);
    EXPECT_FALSE(call(web.act(R"({"do":"theory"})"))["ok"].flag);
    EXPECT_FALSE(call(web.chartCsv(R"({"date":"03.01.2027 10:05"})"))["ok"].flag);
    both(R"({"do":"display","display":"OptSignal"})", [](BenchModel& m) { return m.chooseDisplay(ModeSignal); });
    Json a = call(web.act(R"({"do":"display","display":"OptSignal"})"));
    EXPECT_FALSE(a["theory"]["offered"].flag);
    EXPECT_FALSE(call(web.act(R"({"do":"theory"})"))["ok"].flag);

    call(web.act(R"({"do":"task","task":"menyC_K_O_n"})"));
    call(web.act(R"({"do":"generate"})"));
    call(web.act(R"({"do":"study"})"));
    a = call(web.act(R"({"do":"display","display":"OptS_K_O"})"));
    ASSERT_TRUE(a["drawChart"].flag);
    ASSERT_TRUE(a["theory"]["offered"].flag);
    EXPECT_FALSE(a["theory"]["shown"].flag);
    const std::size_t measuredSets = a["chart"]["sets"].size();
    const std::size_t measuredValues = a["chart"]["values"].size();
    const int points = a["chart"]["pointsPerSet"].as<int>();

    a = call(web.act(R"({"do":"theory"})"));
    ASSERT_TRUE(a["ok"].flag) << a["error"].text;
    EXPECT_TRUE(texts(a["messages"]).empty());
    EXPECT_TRUE(a["drawChart"].flag);
    EXPECT_TRUE(a["theory"]["shown"].flag);
    ASSERT_EQ(a["chart"]["sets"].size(), measuredSets + 1);
    EXPECT_EQ(a["chart"]["sets"][measuredSets]["style"].text, "theory");
    // «Экспорт данных (CSV)…»: the desktop's file of the chart as shown,
    // dated by the page's clock.
    const Json csv = call(web.chartCsv(R"({"date":"03.01.2027 10:05"})"));
    ASSERT_TRUE(csv["ok"].flag) << csv["error"].text;
    EXPECT_EQ(csv["name"].text, "график.csv");
    EXPECT_EQ(csv["csv"].text.rfind("\xEF\xBB\xBF# Программа: estlab ", 0), 0u);
    EXPECT_NE(csv["csv"].text.find("\r\n# Дата: 03.01.2027 10:05\r\n"), std::string::npos);
    EXPECT_NE(csv["csv"].text.find(" (Теория)\r\n1;"), std::string::npos);
    EXPECT_FALSE(call(web.chartCsv(R"({"date":3})"))["ok"].flag);
    EXPECT_EQ(a["chart"]["values"].size(), measuredValues + static_cast<std::size_t>(points));

    a = call(web.act(R"({"do":"study"})"));
    EXPECT_TRUE(a["theory"]["shown"].flag);
    EXPECT_EQ(a["chart"]["sets"][a["chart"]["sets"].size() - 1]["style"].text, "theory");

    a = call(web.act(R"({"do":"theory"})"));
    EXPECT_FALSE(a["theory"]["shown"].flag);
    for (const Json& set : a["chart"]["sets"].items) EXPECT_EQ(set["style"].text, "measured");

    // A new signal: the last curve was measured on another one.
    call(web.act(R"({"do":"generate"})"));
    a = call(web.act(R"({"do":"theory"})"));
    ASSERT_TRUE(a["ok"].flag) << a["error"].text;
    EXPECT_EQ(texts(a["messages"]),
              std::vector<std::string>{"Теоретическая кривая строится для сигнала, на котором получена последняя "
                                       "кривая: выполните вычисление с.к.о. заново."});
    EXPECT_FALSE(a["drawChart"].flag);
    EXPECT_FALSE(a["theory"]["shown"].flag);
}

// The page's «Теоретическая кривая» is written in its journal: the journal
// replays and marks a theory step done on that line; without the line the
// step is missing, and the line moved onto the signal's chart before it is
// refused there, with its line.
TEST_F(WebBenchTest, TheTheoryCurveIsJournaledAndMarkedDone) {
    call(web.start(R"({"variant":7})"));
    call(web.act(R"({"do":"display","display":"OptSignal"})"));
    call(web.act(R"({"do":"task","task":"menyC_K_O_n"})"));
    call(web.act(R"({"do":"study"})"));
    call(web.act(R"({"do":"display","display":"OptS_K_O"})"));
    const Json on = call(web.act(R"({"do":"theory"})"));
    ASSERT_TRUE(on["theory"]["shown"].flag);
    const std::string journal = call(web.saveJournal())["journal"].text;
    // The page writes the chart's points after it, as after every drawing.
    const std::size_t at = journal.find("{\"do\":\"theory\",\"on\":true,\"shown\":{\"Label14\":\"16\"}}\n");
    ASSERT_NE(at, std::string::npos) << journal;
    const std::string line = journal.substr(at, journal.find('\n', at) + 1 - at);
    const auto lineAt = [&](std::size_t pos) {
        return static_cast<std::size_t>(std::count(journal.begin(), journal.begin() + pos, '\n')) + 1;
    };
    const std::size_t theoryLine = lineAt(at);
    const std::size_t signal = journal.find("{\"do\":\"display\",\"display\":\"OptSignal\"");
    ASSERT_NE(signal, std::string::npos);
    const std::size_t signalLine = lineAt(signal);
    std::string without = journal;
    without.erase(at, line.size());
    std::string onTheSignal = without;
    onTheSignal.insert(onTheSignal.find('\n', signal) + 1, "{\"do\":\"theory\",\"on\":true}\n");

    const MarkingProfile profile = ReadMarkingProfile(
        "theory option=OptS_K_O task=n | теоретическая кривая\n"
        "theory option=OptS_K_O task=step | теоретическая кривая от шага\n",
        "p.profile");
    std::map<int, AnswerKeyRow> keys;
    const AnswerKeyParameters p;
    const KeyOfVariant keyOf = [&](int variant) -> const AnswerKeyRow& {
        auto it = keys.find(variant);
        if (it == keys.end()) it = keys.emplace(variant, ComputeAnswerKeyRow(variant, p, ESTLAB_DATA_DIR)).first;
        return it->second;
    };
    const auto markOf = [&](const std::string& bytes) {
        return MarkJournal("lab.estlab", bytes, p, keyOf, ESTLAB_DATA_DIR, profile);
    };
    const MarkedFile done = markOf(journal);
    ASSERT_EQ(done.refused, "");
    EXPECT_EQ(done.steps[0].status, StepStatus::Done);
    EXPECT_EQ(done.steps[0].lines, std::vector<std::size_t>{theoryLine});
    // A curve against N is no curve against the step.
    EXPECT_EQ(done.steps[1].status, StepStatus::Missing);

    const MarkedFile missing = markOf(without);
    ASSERT_EQ(missing.refused, "");
    EXPECT_EQ(missing.steps[0].status, StepStatus::Missing);
    EXPECT_TRUE(missing.steps[0].lines.empty());

    const MarkedFile refused = markOf(onTheSignal);
    EXPECT_EQ(refused.refused.rfind("lab.estlab: line " + std::to_string(signalLine + 1) + ": theory: ", 0), 0u)
        << refused.refused;
    EXPECT_TRUE(refused.steps.empty());
}

// ---------------------------------------------------------------- the report and the about window

std::vector<NamedText> rowsOf(const Json& rows) {
    std::vector<NamedText> out;
    // Keeps the order of the rows, which the report's comparison therefore checks as well.
    for (const Json& r : rows.items) out.push_back({r["name"].text, r["value"].text});
    return out;
}

struct ShownPicture {
    std::string window, display, title;
    // Compares all three texts, so a picture from the right window with the wrong display or title
    // still fails.
    friend bool operator==(const ShownPicture&, const ShownPicture&) = default;
};
std::vector<ShownPicture> picturesOf(const Json& pictures) {
    std::vector<ShownPicture> out;
    for (const Json& p : pictures.items) out.push_back({p["window"].text, p["display"].text, p["title"].text});
    return out;
}

// The report of variant 7 as the bench model words it, with the pictures of
// the windows open: the chart's display kept through a refused choice, the
// coverage picture's once the chart has closed.
TEST_F(WebBenchTest, TheReportIsTheBenchModelsWithThePicturesOfTheOpenWindows) {
    // Before a start there is no experiment to report, and the request is refused, not answered
    // with an empty report.
    EXPECT_FALSE(call(web.report())["ok"].flag);
    startBoth(7);
    // One stage of the lab: act moves both benches on, displays tells the reference which pictures
    // are open, and pictures is what the web bench must list.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<DisplayCode> displays;  // of the pictures the report holds
        std::vector<ShownPicture> pictures;
    };
    const std::string meanTitle = ChartTitle(ModeMean) + " — «Среднее»";
    // The stages run in this order on one pair of benches, each building on the one before.
    // Leaving one out changes what the later ones find open.
    const std::vector<Step> steps = {
        {"started", [] {}, {}, {}},
        {"averaged", [&] { both(R"({"do":"average"})", [](BenchModel& m) { return m.average(); }); }, {}, {}},
        {"the mean's chart",
         [&] { both(R"({"do":"display","display":"OptYsred"})", [](BenchModel& m) { return m.chooseDisplay(ModeMean); }); },
         {ModeMean},
         {{"chart", "OptYsred", meanTitle}}},
        {"the spread chart refused before a study",
         [&] { both(R"({"do":"display","display":"OptS_K_O"})", [](BenchModel& m) { return m.chooseDisplay(ModeSko); }); },
         {ModeMean},
         {{"chart", "OptYsred", meanTitle}}},
        {"the coverage picture",
         [&] {
             both(R"({"do":"display","display":"OptGisExp"})",
                  [](BenchModel& m) { return m.chooseDisplay(ModeCoverage1); });
             drawBoth(6015, 3870);
         },
         {ModeCoverage1},
         {{"coverage", "OptGisExp", std::string(CoverageSkoTitle) + " — «1 * C.K.O.»"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const Json r = call(web.report());
        ASSERT_TRUE(r["ok"].flag) << r["error"].text;
        // The expected report is built from the step's own list of displays, not from the web
        // bench's answer, so a wrongly tracked window cannot confirm itself.
        const ReportContent expected = ReportContentOf(ref.model, 7, step.displays);
        EXPECT_EQ(r["program"].text, expected.program);
        EXPECT_EQ(r["variant"].text, "7");
        EXPECT_EQ(rowsOf(r["parameters"]), expected.parameters);
        EXPECT_EQ(rowsOf(r["readouts"]), expected.readouts);
        EXPECT_EQ(picturesOf(r["pictures"]), step.pictures);
    }
    // After an averaging every read-out but the chart's points is written.
    const std::vector<NamedText> readouts = rowsOf(call(web.report())["readouts"]);
    ASSERT_EQ(readouts.size(), 7u);
    EXPECT_NE(readouts[0].value, "—");
    // The first row is the mean, with the same text as the bench's own read-out: the report must
    // not format the number anew.
    EXPECT_EQ(readouts[0].value, ref.model.view().readouts[static_cast<std::size_t>(ReadoutId::Mean)]);
}

TEST_F(WebBenchTest, TheAboutWindowsTextsNameTheVariantRunning) {
    const auto expectAbout = [](const Json& a, const char* variant) {
        // A failed ASSERT leaves this lambda alone; the calls after it still run.
        ASSERT_TRUE(a["ok"].flag);
        EXPECT_EQ(a["title"].text, "О лабораторной установке");
        EXPECT_EQ(a["lab"].text, AboutLabText);
        EXPECT_EQ(a["version"].text, "Версия 3.02          2001 г.");
        EXPECT_EQ(a["performers"].text, AboutPerformersText);
        EXPECT_EQ(a["licence"].text, AboutLicenceText);
        EXPECT_EQ(a["variant"].text, variant);
        EXPECT_EQ(a["button"].text, "OK");
    };
    // Unlike the report, this window can be opened before a start, and then says that there is no
    // variant.
    expectAbout(call(web.about()), "Вариант:\nбез варианта");
    startBoth(7);
    expectAbout(call(web.about()), "Вариант:\n7");
    // A start from a bare seed must clear the variant 7 of the run before. The reference is not
    // restarted here, so the two benches are not compared after this.
    ASSERT_TRUE(call(web.start(R"({"seed":5})"))["ok"].flag);
    expectAbout(call(web.about()), "Вариант:\nбез варианта");
}

// The page keeps a journal for «Вернуть последний опыт» only once it holds
// a command, as the desktop keeps its files; and brings it back as a journal
// opened, or says there is none.
TEST_F(WebBenchTest, AJournalIsKeptOnceItHoldsACommandAndComesBackByRestore) {
    startBoth(6);
    // A bench that has just started can be saved, but is not yet marked as worth keeping.
    EXPECT_FALSE(call(web.saveJournal())["ranCommand"].flag);
    both(R"({"do":"choose","list":"ComN","text":"32"})", [](BenchModel& m) { return m.choose(BenchListId::N, "32"); });
    // Choosing in a list does not count as a command; the generation below does, and the mark then
    // stays on.
    EXPECT_FALSE(call(web.saveJournal())["ranCommand"].flag);
    both(R"({"do":"generate"})", [](BenchModel& m) { return m.generate(); });
    EXPECT_TRUE(call(web.saveJournal())["ranCommand"].flag);
    both(R"({"do":"display","display":"OptSignal"})", [](BenchModel& m) { return m.chooseDisplay(ModeSignal); });
    const Json kept = call(web.saveJournal());
    EXPECT_TRUE(kept["ranCommand"].flag);

    // Nothing kept: the desktop's message, and the bench as it was.
    const Journal before = web.model()->journal();
    // With neither name nor text the request means that nothing was kept. It is well formed, so ok
    // is true and opened is false. The variable hides the function none() for the rest of this
    // test.
    const Json none = call(web.restoreJournal("{}"));
    ASSERT_TRUE(none["ok"].flag) << none["error"].text;
    EXPECT_FALSE(none["opened"].flag);
    EXPECT_EQ(texts(none["messages"]), std::vector<std::string>{std::string(NoSavedJournalText)});
    EXPECT_EQ(web.model()->journal(), before);
    // An unknown key is an error, and is not taken for the empty request above.
    EXPECT_FALSE(call(web.restoreJournal(R"({"file":"x"})"))["ok"].flag);

    // The kept journal replaces another bench.
    WebBench other(ESTLAB_DATA_DIR);
    // Variant 1 runs here first, so that the restored journal has another bench to replace.
    ASSERT_TRUE(call(other.start(R"({"variant":1})"))["ok"].flag);
    const Json back = call(other.restoreJournal(openRequest("kept.estlab", kept["journal"].text)));
    ASSERT_TRUE(back["ok"].flag) << back["error"].text;
    EXPECT_TRUE(back["opened"].flag);
    // The last display chosen was a chart, so the page is asked to draw it again.
    EXPECT_TRUE(back["drawChart"].flag);
    EXPECT_EQ(other.model()->journal(), web.model()->journal());
    EXPECT_EQ(other.model()->view(), web.model()->view());
}

// The page's scale: the desktop's rule for the page's area and what the
// page puts around the bench.
TEST(WebBenchScale, FitsTheBenchToTheAreaByTheDesktopsRule) {
    struct Case {
        // The total is the screen's own factor times the fill: at 192 dpi it is 192 / 96 = 2 times
        // a fill of 1.
        double width, height, dpi, total;
    };
    // The bench is 799 x 559 pixels at the designed size; the page's frame
    // below adds 18 across and 42 + 22 (the menu bar, growing) down.
    const Case cases[] = {
        {1024, 768, 96, 1.2},   // (768 - 42) / 581 = 1.2496: twentieths, floored
        {1920, 1080, 96, 1.5},  // 1.786: halves from 1.5 on
        {3840, 2160, 96, 3.5},  // 3.645
        {640, 480, 96, 1},      // too small: never below 1, the page scrolls
        {1024, 768, 192, 2},    // a screen of twice the DPI: 2 x 1 (it does not fit beyond)
    };
    // At 1024 x 768 the height decides: the width would allow (1024 - 18) / 799 = 1.259, the
    // height 1.2496. Counted in twentieths that is 24.99, floored to 24, which gives 1.2.
    for (const Case& c : cases) {
        std::string request = "{\"width\":";
        AppendJsonNumber(request, c.width);
        request += ",\"height\":";
        AppendJsonNumber(request, c.height);
        request += ",\"dpi\":";
        AppendJsonNumber(request, c.dpi);
        request += R"(,"frameWidth":18,"titleHeight":42,"menuHeight":22})";
        SCOPED_TRACE(request);
        const Json a = parseJson(WebBench::scale(request));
        ASSERT_TRUE(a["ok"].flag) << a["error"].text;
        // A tolerance is needed against the decimal written in the table, as 1.2 has no exact
        // binary form. Against the core's own result below the numbers must be equal, since they
        // pass through the JSON unchanged.
        EXPECT_NEAR(a["total"].as<double>(), c.total, 1e-9);
        const BenchScale ref = BenchScaleToFit(c.width, c.height, c.dpi, BenchFrame{18, 42, 22});
        EXPECT_EQ(a["total"].as<double>(), ref.total());
        EXPECT_EQ(a["fill"].as<double>(), ref.fill);
    }
    // A DPI of zero gives no scale, and a request without the frame's sizes is incomplete; both
    // are refused.
    EXPECT_FALSE(parseJson(WebBench::scale(R"({"width":800,"height":600,"dpi":0,"frameWidth":0,"titleHeight":0,"menuHeight":0})"))["ok"].flag);
    EXPECT_FALSE(parseJson(WebBench::scale(R"({"width":800,"height":600})"))["ok"].flag);
}

// ---------------------------------------------------------------- refusals

TEST_F(WebBenchTest, MalformedRequestsAreRefusedAndChangeNothing) {
    // Before a start, every action is refused.
    EXPECT_FALSE(call(web.act(R"({"do":"average"})"))["ok"].flag);
    EXPECT_FALSE(call(web.saveJournal())["ok"].flag);
    startBoth(1);
    both(R"({"do":"display","display":"OptGistoGR"})",
         [](BenchModel& m) { return m.chooseDisplay(ModeCoverageConfidence); });
    const Journal before = web.model()->journal();
    const BenchView viewBefore = web.model()->view();

    struct Case {
        const char* what;
        std::function<std::string(WebBench&)> call;
    };
    const auto act = [](std::string r) { return [r](WebBench& w) { return w.act(r); }; };
    const std::string deep(200000, '[');
    const std::vector<Case> cases = {
        {"empty", act("")},
        {"no object", act("[1]")},
        {"null", act("null")},
        {"cut short", act(R"({"do":"average")")},
        {"text after it", act(R"({"do":"average"} {})")},
        {"a newline inside", act("{\"do\":\n\"average\"}")},
        {"not UTF-8", act("{\"do\":\"\xff\"}")},
        {"a lone surrogate", act(R"({"do":"\udc00"})")},
        {"nested deep", act(R"({"do":)" + deep)},
        {"no action", act(R"({"list":"ComN"})")},
        {"an action of no string", act(R"({"do":1})")},
        {"an unknown action", act(R"({"do":"jump"})")},
        {"an unknown key", act(R"({"do":"average","fast":true})")},
        {"an unknown list", act(R"({"do":"choose","list":"ComX","text":"1"})")},
        {"a list's text of no string", act(R"({"do":"choose","list":"ComN","text":32})")},
        {"a missing text", act(R"({"do":"type","list":"ComN"})")},
        {"another list left", act(R"({"do":"leave","list":"ComN"})")},
        {"an unknown display", act(R"({"do":"display","display":"OptNone"})")},
        {"an unknown task", act(R"({"do":"task","task":"menyHelp"})")},
        {"a duplicate key", act(R"({"do":"average","do":"reset"})")},
        {"a start without seed", [](WebBench& w) { return w.start("{}"); }},
        {"a variant beyond the list", [](WebBench& w) { return w.start(R"({"variant":10000})"); }},
        {"a negative seed", [](WebBench& w) { return w.start(R"({"seed":-1})"); }},
        {"a seed beyond 64 bits", [](WebBench& w) { return w.start(R"({"seed":"18446744073709551616"})"); }},
        {"a fractional seed", [](WebBench& w) { return w.start(R"({"seed":1.5})"); }},
        {"a seed and a variant", [](WebBench& w) { return w.start(R"({"seed":1,"variant":1})"); }},
        {"a picture of no number", [](WebBench& w) { return w.drawCoverage(R"({"width":"6015","height":3870})"); }},
        {"a picture beyond any number", [](WebBench& w) { return w.drawCoverage(R"({"width":1e999,"height":3870})"); }},
        {"a key before the drawing", [](WebBench& w) { return w.coverageKey(R"({"key":"left"})"); }},
        {"an unknown key name", [](WebBench& w) { return w.coverageKey(R"({"key":"up"})"); }},
        {"a point without its x", [](WebBench& w) { return w.coverageKey(R"({"key":"to"})"); }},
        {"a point of no number", [](WebBench& w) { return w.coverageKey(R"({"key":"to","x":"1"})"); }},
        {"an arrow with an x", [](WebBench& w) { return w.coverageKey(R"({"key":"left","x":1})"); }},
        {"a journal without its text", [](WebBench& w) { return w.openJournal(R"({"name":"a.estlab"})"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = c.call(web);
        const Json a = call(answer);
        EXPECT_FALSE(a["ok"].flag) << answer;
        EXPECT_FALSE(a["error"].text.empty());
        EXPECT_EQ(web.model()->journal(), before);
        EXPECT_EQ(web.model()->view(), viewBefore);
    }
}

TEST(WebBenchLayout, NamesEveryControlTheBenchSpeaksOfWithItsKind) {
    // The layout is asked of the class, without a bench, so the page can build its window before
    // anything has started.
    const Json layout = parseJson(WebBench::layout());
    std::vector<std::pair<std::string, std::string>> controls;  // name, kind
    for (const Json& container : layout["containers"].items) {
        // Gathers the controls of all containers into one flat list, as the checks below look for
        // a name wherever it sits.
        for (const Json& c : container["controls"].items) controls.emplace_back(c["name"].text, c["kind"].text);
    }
    const auto kindOf = [&](const std::string& name) {
        std::string kind;
        // Counted, not just found: a name used twice would leave the page unsure which control an
        // answer speaks of. A missing name gives 0 and an empty kind.
        int found = 0;
        for (const auto& [n, k] : controls) {
            if (n == name) {
                kind = k;
                ++found;
            }
        }
        EXPECT_EQ(found, 1) << name;
        return kind;
    };
    for (const char* name : ListControlNames) EXPECT_EQ(kindOf(name), "combo") << name;
    for (const char* name : DisplayOptionNames) EXPECT_EQ(kindOf(name), "option") << name;
    for (const char* name : ReadoutControlNames) EXPECT_EQ(kindOf(name), "readout") << name;
    // Each container but the window is a control of an earlier one.
    for (const Json& container : layout["containers"].items) {
        // The window itself has a null name and is no control. Each other container must be found
        // exactly once among the controls.
        if (!container["name"].isNull()) {
            EXPECT_FALSE(kindOf(container["name"].text).empty());
        }
    }
    std::vector<std::string> menuItems;
    for (const Json& menu : layout["menus"].items) {
        for (const Json& item : menu["items"].items) {
            // An entry of a menu may be null and then has no name to collect.
            if (!item.isNull()) menuItems.push_back(item["name"].text);
        }
    }
    for (const char* task : TaskItemNames) {
        EXPECT_NE(std::find(menuItems.begin(), menuItems.end(), task), menuItems.end()) << task;
    }
    EXPECT_EQ(layout["menus"][0]["title"].text, "Задания");
}

// The page's progress dialog speaks the desktop's words: the line it puts
// together after the study button's caption is the desktop's line.
TEST(WebBenchLayout, GivesTheDialogsTheDesktopsTexts) {
    const Json dialogs = parseJson(WebBench::layout())["dialogs"];
    EXPECT_EQ(dialogs["title"].text, "Лабораторная работа");
    EXPECT_EQ(dialogs["stop"].text, "Остановить");
    const Json& parts = dialogs["passLine"];
    ASSERT_EQ(parts.size(), 3u);
    const std::string what = "Вычисление с.к.о.";
    EXPECT_EQ(what + parts[0].text + "3" + parts[1].text + "64" + parts[2].text, "Вычисление с.к.о.: проход 3 из 64");
    EXPECT_EQ(what + parts[0].text + "3" + parts[1].text + "64" + parts[2].text, PassLine(what, 3, 64));
    EXPECT_EQ(what + dialogs["stopping"].text, "Вычисление с.к.о.: остановка…");
}

// The page names its lists and read-outs and orders its elements from the
// layout: each caption a label of the layout, none for the true mean, and
// each container's reading order every one of its controls once.
TEST(WebBenchLayout, CarriesTheCaptionsTheHiddenReadOutAndTheReadingOrder) {
    const Json layout = parseJson(WebBench::layout());
    EXPECT_EQ(layout["hiddenReadout"].text, "Label21");
    std::map<std::string, std::string> kinds, captions;
    for (const Json& container : layout["containers"].items) {
        std::vector<int> order = container["readingOrder"].numbers<int>();
        std::sort(order.begin(), order.end());
        std::vector<int> all(container["controls"].size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        EXPECT_EQ(order, all);
        for (const Json& c : container["controls"].items) {
            kinds[c["name"].text] = c["kind"].text;
            if (c.has("caption")) captions[c["name"].text] = c["caption"].text;
        }
    }
    for (const char* name : ListControlNames) EXPECT_EQ(kinds[captions[name]], "label") << name;
    for (const char* name : ReadoutControlNames) {
        if (std::string_view(name) == "Label21") {
            EXPECT_EQ(captions.count(name), 0u);
        } else {
            EXPECT_EQ(kinds[captions[name]], "label") << name;
        }
    }
    EXPECT_EQ(captions["ComBeta"], "Label5");
    EXPECT_EQ(captions["FRM1Label4"], "FRM1Label8");
    // The colours of the controls that have their own.
    std::map<std::string, std::vector<int>> textColours, fieldColours;
    for (const Json& container : layout["containers"].items) {
        for (const Json& c : container["controls"].items) {
            if (c.has("textColour")) textColours[c["name"].text] = c["textColour"].numbers<int>();
            if (c.has("fieldColour")) fieldColours[c["name"].text] = c["fieldColour"].numbers<int>();
            // A display option's small panel, as the table pairs them.
            const char* panel = OptionPanelOf(c["name"].text);
            EXPECT_EQ(c.has("panel"), panel != nullptr) << c["name"].text;
            if (panel) {
                EXPECT_EQ(c["panel"].text, panel);
            }
        }
    }
    EXPECT_EQ(textColours, (std::map<std::string, std::vector<int>>{{"Label19", {0, 0, 64}}}));
    EXPECT_EQ(fieldColours, (std::map<std::string, std::vector<int>>{{"ComN", {255, 255, 255}}}));
}

// The page fills each list's drop-down from the layout: every item chosen
// there is one the bench takes as it stands (the list then shows it, and no
// message), and the kinds are the kind list's own.
TEST(WebBenchLayout, ListItemsAreTheOnesTheBenchTakes) {
    const Json layout = parseJson(WebBench::layout());
    // Counts the combo boxes met, so that a layout without them cannot pass by leaving the loops
    // empty. The last line wants one for each list name.
    int lists = 0;
    for (const Json& container : layout["containers"].items) {
        for (const Json& c : container["controls"].items) {
            if (c["kind"].text != "combo") continue;
            ++lists;
            const std::string name = c["name"].text;
            ASSERT_FALSE(c["items"].items.empty()) << name;
            // The signal kinds are compared with the core's table by their first text and their
            // number, and are not sent to a bench one by one.
            if (name == "ComSignal") {
                EXPECT_EQ(c["items"][0].text, KindGaussianText);
                EXPECT_EQ(c["items"].size(), std::size(SignalKindItems));
                continue;
            }
            for (const Json& item : c["items"].items) {
                // A new bench for each item, so that no choice made before can affect whether this
                // one is accepted.
                WebBench web(ESTLAB_DATA_DIR);
                ASSERT_TRUE(parseJson(web.start(R"({"seed":5})"))["ok"].flag);
                // The item's text is put in without escaping, which works as long as no item holds
                // a quote or a backslash.
                std::string request = R"({"do":"choose","list":")";
                request += name;
                request += R"(","text":")";
                request += item.text;
                request += R"("})";
                const Json answer = parseJson(web.act(request));
                ASSERT_TRUE(answer["ok"].flag) << request;
                // An accepted request is not enough: a text that the bench turns down may still
                // answer ok with a message. No message and the same text in the list together show
                // that the item was taken as it stands.
                EXPECT_TRUE(answer["messages"].items.empty()) << request;
                EXPECT_EQ(answer["view"]["lists"][name]["text"].text, item.text) << request;
            }
        }
    }
    EXPECT_EQ(lists, static_cast<int>(std::size(ListControlNames)));
}

// A page's bench hands a chart's values over as floats beside the answer's
// text: each answer is the one with the values as JSON numbers but for
// "values", which becomes their count, and the floats are those numbers bit
// for bit (an empty point NaN), handed over once; an answer without a chart
// hands none.
TEST(WebBenchChartValues, ApartAreTheJsonNumbersAsFloatsHandedOverOnce) {
    WebBench numbers(ESTLAB_DATA_DIR);
    WebBench apart(ESTLAB_DATA_DIR);
    apart.setChartValuesApart(true);
    std::size_t charts = 0;
    std::size_t emptyPoints = 0;
    const auto same = [&](const std::string& withNumbers, const std::string& withValuesApart) {
        SCOPED_TRACE(withNumbers.substr(0, 120));
        std::vector<float> values = apart.takeChartValues();
        EXPECT_TRUE(apart.takeChartValues().empty());
        const Json a = parseJson(withNumbers);
        ASSERT_TRUE(a["ok"].flag);
        if (!a.has("chart") || a["chart"].isNull()) {
            EXPECT_EQ(withValuesApart, withNumbers);
            EXPECT_TRUE(values.empty());
            return;
        }
        ++charts;
        const std::size_t from = withNumbers.find("\"values\":[");
        ASSERT_NE(from, std::string::npos);
        const std::size_t to = withNumbers.find(']', from);
        const Json& expected = a["chart"]["values"];
        EXPECT_EQ(withValuesApart, withNumbers.substr(0, from) + "\"valueCount\":" + std::to_string(expected.size()) +
                                       withNumbers.substr(to + 1));
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (expected[i].isNull()) {
                ++emptyPoints;
                EXPECT_TRUE(std::isnan(values[i])) << i;
            } else {
                const float v = expected[i].as<float>();
                EXPECT_EQ(std::memcmp(&v, &values[i], sizeof v), 0) << i << ": " << values[i];
            }
        }
    };
    same(numbers.start(R"({"variant":5})"), apart.start(R"({"variant":5})"));
    for (const char* request :
         {R"({"do":"average"})", R"({"do":"display","display":"OptYsred"})", R"({"do":"display","display":"OptSignal"})",
          R"({"do":"display","display":"OptSpectr"})", R"({"do":"display","display":"OptGistoGR"})",
          R"({"do":"task-menu"})", R"({"do":"task","task":"menyC_K_O_n"})",
          R"({"do":"choose","list":"ComM","text":"64"})", R"({"do":"study"})",
          R"({"do":"display","display":"OptS_K_O"})", R"({"do":"theory"})", R"({"do":"curves"})",
          R"({"do":"choose","list":"ComTysred","text":"4"})", R"({"do":"study"})",
          R"({"do":"choose","list":"ComN","text":"512"})", R"({"do":"study"})", R"({"do":"generate"})"}) {
        same(numbers.act(request), apart.act(request));
    }
    // A journal opened with its chart shown hands the chart over too.
    const Json saved = parseJson(numbers.saveJournal());
    std::string open = "{";
    JsonText(open, "name", saved["name"].text);
    JsonText(open, "text", saved["journal"].text);
    open += "}";
    same(numbers.openJournal(open), apart.openJournal(open));
    EXPECT_GE(charts, 6u);
    EXPECT_GT(emptyPoints, 0u);
}

}  // namespace
}  // namespace estlab
