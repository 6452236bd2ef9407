// SPDX-License-Identifier: GPL-3.0-or-later
// The bench session without a window: when the theory curve can be drawn
// and the message when it cannot, which display each result window last
// drew across a student's actions, the coverage view kept between drawings
// and the cursor's way home, and a journal opened with its file name and
// line in the messages.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/benchsession.h"
#include "core/generator.h"
#include "core/journalfile.h"
#include "core/replay.h"
#include "core/theory.h"

namespace estlab {
namespace {

using L = BenchListId;

// A surface that keeps nothing but the cursor's read-out.
struct Quiet final : CoverageSurface {
    void clear() override {}
    void line(double, double, double, double, PaletteColour) override {}
    void circle(double, double, double, PaletteColour) override {}
    void showCoveredShare(double) override {}
    void showCursorValue(float v) override { cursor = v; }
    void showBinCount(std::int16_t) override {}
    float cursor = 0;
};

// Each case: what the student did, the points asked for, and the message
// (empty: the curve is drawn).
TEST(BenchSessionTheory, IsDrawnOrRefusedWithTheMessageOfWhatIsMissing) {
    struct Case {
        const char* what;
        std::function<void(BenchModel&)> act;
        int points;
        std::string message;
        bool noCoefficients = false;
    };
    const auto studyN = [](BenchModel& m) {
        m.chooseTask(TaskSkoVsN);
        ASSERT_TRUE(m.study().messages.empty());
    };
    const std::vector<Case> cases = {
        {"the averaging task", [](BenchModel&) {}, 16,
         "Теоретическая кривая строится в заданиях «Зависимость С.К.О. от N» и «Зависимость С.К.О. от _t»."},
        {"a uniform signal",
         [&](BenchModel& m) {
             m.choose(L::Kind, "Равн.распр.");
             m.generate();
             studyN(m);
         },
         16, "Теоретическая кривая строится для гауссова сигнала."},
        {"a new signal after the last curve",
         [&](BenchModel& m) {
             studyN(m);
             m.generate();
         },
         16,
         "Теоретическая кривая строится для сигнала, на котором получена последняя кривая: выполните "
         "вычисление с.к.о. заново."},
        {"the step task before its study",
         [](BenchModel& m) { m.chooseTask(TaskSkoVsStep); }, 32,
         "Для теоретической кривой нет точек: выполните вычисление с.к.о."},
        {"no points", studyN, 0, "Для теоретической кривой нет точек: выполните вычисление с.к.о."},
        {"no coefficient file", studyN, 16,
         "Теоретическая кривая недоступна: не удалось прочитать файл коэффициентов для времени корреляции 10.", true},
        {"the study against N", studyN, 16, ""},
    };
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("estlab-session-empty-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BenchSession session(ESTLAB_DATA_DIR);
        session.model().startUp(7, 7);
        c.act(session.model());
        const Experiment& e = session.model().experiment();
        const TheoryCurve t = TheoryCurveFor(session.state(), e.signalRun(), e.studyCurves(),
                                             c.noCoefficients ? empty : std::filesystem::path(ESTLAB_DATA_DIR),
                                             c.points);
        EXPECT_EQ(t.refusal, c.message);
        if (!c.message.empty()) {
            EXPECT_TRUE(t.values.empty());
            continue;
        }
        // The spread of the mean of n samples, one by one from the filter's
        // autocorrelation.
        const std::vector<double> rho = FilterAutocorrelation(LoadCoefficients(ESTLAB_DATA_DIR, 10));
        const double sigma = std::sqrt(SignalVariance(session.state()));
        ASSERT_EQ(t.values.size(), 16u);
        for (int n = 1; n <= 16; ++n) {
            EXPECT_NEAR(t.values[n - 1], MeanSpread(sigma, rho, n, session.state().StudyStep), 1e-5 * sigma) << n;
        }
    }
    std::filesystem::remove_all(empty);
}

// The menu item on the spread chart: refused with its message and left off,
// then on with the curve as the chart's last set, off again, and forgotten
// with the chart window.
TEST(BenchSessionTheory, SwitchedOnTheSpreadChartAndForgottenWithTheWindow) {
    BenchSession session(ESTLAB_DATA_DIR);
    session.model().startUp(7, 7);
    session.model().chooseTask(TaskSkoVsN);
    session.model().choose(L::Kind, "Равн.распр.");
    session.model().generate();
    ASSERT_TRUE(session.model().study().messages.empty());
    BenchAnswer a = session.model().chooseDisplay(ModeSko);
    ASSERT_TRUE(a.drawChart);
    session.drawChart();
    session.answered(a);
    EXPECT_EQ(session.chartDrawn(), ModeSko);
    ASSERT_TRUE(session.theoryOffered());
    EXPECT_EQ(session.switchTheory(), "Теоретическая кривая строится для гауссова сигнала.");
    EXPECT_FALSE(session.theoryShown());

    session.model().choose(L::Kind, "Гауссов");
    session.model().generate();
    a = session.model().study();
    ASSERT_TRUE(a.drawChart);
    const ChartContent measured = session.drawChart();
    session.answered(a);
    EXPECT_EQ(session.switchTheory(), "");
    ASSERT_TRUE(session.theoryShown());
    const ChartContent withTheory = *session.chartShown();
    ASSERT_EQ(withTheory.sets.size(), measured.sets.size() + 1);
    EXPECT_EQ(withTheory.sets.back().style, SetStyle::Theory);
    EXPECT_EQ(withTheory.values.size(), measured.values.size() + measured.pointsPerSet);

    // Off: the chart as it was handed over.
    EXPECT_EQ(session.switchTheory(), "");
    EXPECT_EQ(session.chartShown()->sets.size(), measured.sets.size());

    // On, then the window closed: a new window opens without it.
    session.switchTheory();
    session.model().chartClosed();
    session.answered({});
    EXPECT_FALSE(session.theoryShown());
    EXPECT_FALSE(session.chartShown());
}

// The theory curve switched is journaled ("on" true, then false) and
// replays; a line claiming it where the bench would not have drawn it (no
// chart open, the chart of another display, a spread chart whose curve
// cannot be worked out), or turning off a curve never turned on, parts
// there, with its line.
TEST(BenchSessionTheory, JournaledAndReplayedOnlyWhereTheBenchDrawsIt) {
    BenchSession session(ESTLAB_DATA_DIR);
    BenchModel& m = session.model();
    m.startUp(7, 7);
    const auto act = [&](BenchAnswer a) {
        session.answered(a);
        if (a.drawChart) session.drawChart();
    };
    // The line of the journal's last entry.
    const auto lastLine = [&] { return m.journal().entries.size() + 1; };
    const std::size_t noChart = 1;
    act(m.chooseDisplay(ModeSignal));
    const std::size_t signalChart = lastLine();
    m.chooseTask(TaskSkoVsN);
    m.choose(L::Kind, "Равн.распр.");
    act(m.generate());
    act(m.study());
    act(m.chooseDisplay(ModeSko));
    const std::size_t uniformSpread = lastLine();
    ASSERT_EQ(session.chartDrawn(), ModeSko);
    m.choose(L::Kind, "Гауссов");
    act(m.generate());
    act(m.study());
    const std::size_t before = m.journal().entries.size();
    ASSERT_EQ(session.switchTheory(), "");
    ASSERT_EQ(session.switchTheory(), "");
    ASSERT_EQ(m.journal().entries.size(), before + 2);
    EXPECT_EQ(m.journal().entries[before].action, JournalAction::Theory);
    EXPECT_TRUE(m.journal().entries[before].theoryOn);
    EXPECT_FALSE(m.journal().entries[before + 1].theoryOn);
    const std::string good = WriteJournal(m.journal());
    EXPECT_NE(good.find("{\"do\":\"theory\",\"on\":true}\n{\"do\":\"theory\",\"on\":false}"), std::string::npos);

    // Forgotten with the window, unjournaled; a refusal is not journaled.
    ASSERT_EQ(session.switchTheory(), "");
    m.chartClosed();
    session.answered({});
    EXPECT_FALSE(session.theoryShown());
    EXPECT_NE(session.switchTheory(), "");
    EXPECT_EQ(m.journal().entries.size(), before + 3);

    // `line` inserted after line `after` of the good journal.
    const auto inserted = [&](std::size_t after, const std::string& line) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < after; ++i) at = good.find('\n', at) + 1;
        return good.substr(0, at) + line + "\n" + good.substr(at);
    };
    const std::string on = "{\"do\":\"theory\",\"on\":true}";
    const std::string off = "{\"do\":\"theory\",\"on\":false}";
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::size_t> refusedAt;  // the line; none: it replays
    };
    const std::vector<Case> cases = {
        {"as written", good, std::nullopt},
        {"on again at the end", good + on + "\n", std::nullopt},
        {"on before any chart", inserted(noChart, on), noChart + 1},
        {"on over the signal's chart", inserted(signalChart, on), signalChart + 1},
        {"off over the signal's chart", inserted(signalChart, off), signalChart + 1},
        {"on over the spread chart of a uniform signal", inserted(uniformSpread, on), uniformSpread + 1},
        {"off before any on", inserted(uniformSpread, off), uniformSpread + 1},
        {"off again at the end", good + off + "\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Journal journal = ReadJournal(c.text, "t.estlab");
        BenchSession replayed(ESTLAB_DATA_DIR);
        const auto mismatch = Replay(replayed.model(), journal);
        ASSERT_EQ(mismatch.has_value(), c.refusedAt.has_value()) << (mismatch ? mismatch->what : "");
        if (mismatch) {
            EXPECT_EQ(JournalLineOf(mismatch->entry), *c.refusedAt);
            EXPECT_EQ(mismatch->what.rfind("theory: ", 0), 0u) << mismatch->what;
        } else {
            EXPECT_EQ(WriteJournal(replayed.model().journal()), c.text);
        }
    }
}

// What each window last drew, across a lab: a chart that cannot be worked
// out keeps the display drawn before, a coverage picture keeps its display
// through a display choice of the chart.
TEST(BenchSessionDrawings, EachWindowKeepsTheDisplayItLastDrew) {
    BenchSession session(ESTLAB_DATA_DIR);
    session.model().startUp(7, 7);
    EXPECT_EQ(session.chartDrawn(), ModeNone);
    EXPECT_EQ(session.coverageDrawn(), ModeNone);

    const auto act = [&](BenchAnswer a) {
        if (a.drawChart) {
            try {
                session.drawChart();
            } catch (const std::exception&) {
            }
        }
        session.answered(a);
        return a;
    };
    ASSERT_TRUE(act(session.model().chooseDisplay(ModeSignal)).drawChart);
    EXPECT_EQ(session.chartDrawn(), ModeSignal);
    ASSERT_TRUE(act(session.model().average()).messages.empty());
    ASSERT_TRUE(act(session.model().chooseDisplay(ModeCoverage1)).drawCoverage);
    EXPECT_EQ(session.coverageDrawn(), ModeCoverage1);
    EXPECT_EQ(session.chartDrawn(), ModeSignal);
    act(session.model().chooseDisplay(ModeMean));
    EXPECT_EQ(session.chartDrawn(), ModeMean);
    EXPECT_EQ(session.coverageDrawn(), ModeCoverage1);
    // The coverage display drawn by the picture itself: another one chosen,
    // then a chart display leaves it.
    act(session.model().chooseDisplay(ModeCoverage3));
    Quiet surface;
    session.drawCoverage(6000, 3800, surface);
    EXPECT_EQ(session.coverageDrawn(), ModeCoverage3);
    EXPECT_EQ(CoverageDisplayDrawn(ModeSko, ModeCoverage3), ModeCoverage3);
    EXPECT_EQ(CoverageDisplayDrawn(ModeCoverageConfidence, ModeCoverage3), ModeCoverageConfidence);
}

// The coverage view: a full drawing puts the cursor home on the true mean
// whatever the keys moved, the keys move it from the kept view, a picture
// without room changes nothing, and a closed window starts from a new view.
TEST(BenchSessionCoverage, TheCursorGoesHomeOnEachFullDrawingAndTheViewGoesWithTheWindow) {
    BenchSession session(ESTLAB_DATA_DIR);
    session.model().startUp(7, 7);
    session.model().average();
    const BenchAnswer a = session.model().chooseDisplay(ModeCoverageConfidence);
    ASSERT_TRUE(a.drawCoverage);
    session.answered(a);
    EXPECT_EQ(session.coverageHeight(), 0);

    Quiet surface;
    session.drawCoverage(6000, 3800, surface);
    const float home = surface.cursor;
    const float homeX = session.coverageView().CursorX;
    EXPECT_EQ(session.coverageHeight(), 3800);
    EXPECT_GT(session.coverageView().BinWidth, 0);

    session.stepCoverageCursor(CursorStep::Right, 3800, surface);
    session.stepCoverageCursor(CursorStep::Right, 3800, surface);
    EXPECT_EQ(session.model().view().cursorSteps, 2);
    EXPECT_FLOAT_EQ(session.coverageView().CursorX, homeX + session.coverageView().BinWidth);
    session.stepCoverageCursor(CursorStep::None, 3800, surface);
    EXPECT_EQ(session.model().view().cursorSteps, 2);

    // No room: refused before the cursor or the view change.
    EXPECT_ANY_THROW(session.drawCoverage(0, 3800, surface));
    EXPECT_EQ(session.model().view().cursorSteps, 2);
    EXPECT_EQ(session.coverageHeight(), 3800);

    session.drawCoverage(6000, 3800, surface);
    EXPECT_EQ(session.model().view().cursorSteps, 0);
    EXPECT_EQ(surface.cursor, home);
    EXPECT_EQ(session.coverageView().CursorX, homeX);

    session.model().coverageClosed();
    session.answered({});
    EXPECT_EQ(session.coverageHeight(), 0);
    EXPECT_EQ(session.coverageView().BinWidth, 0);
}

// A journal opened: the messages name the file and the line where it could
// not be read or parted from what it recorded; one that replays is the bench
// anew, its windows shown as it left them.
TEST(BenchSessionJournal, OpensOrSaysWhichFileAndLine) {
    BenchSession made(ESTLAB_DATA_DIR);
    made.model().startUp(3, 3);
    made.model().generate();
    made.model().average();
    made.model().chooseDisplay(ModeCoverage1);
    const std::string good = WriteJournal(made.model().journal());
    // The averaging (entry 1, the third line) recorded another SKO.
    const std::size_t sko = good.find("\"sko\":");
    ASSERT_NE(sko, std::string::npos);
    const std::string edited = good.substr(0, sko + 6) + "1" + good.substr(sko + 6);

    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not a journal", "hello\n",
         "Опыт не открыт: файл «урок.estlab», строка 1, повреждён, обрезан, записан более новой версией программы "
         "или не является опытом."},
        {"an unknown action on line 5", good + "{\"do\":\"jump\"}\n",
         "Опыт не открыт: файл «урок.estlab», строка 5, повреждён, обрезан, записан более новой версией программы "
         "или не является опытом."},
        {"a number edited", edited,
         "Опыт не открыт: в файле «урок.estlab» (строка 3) записаны не те результаты, которые даёт повторение "
         "опыта: файл изменён или записан с другими файлами коэффициентов."},
        {"as it was written", good, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalOpening o = BenchSession::OpenJournal([&] { return ReadJournal(c.text, "урок.estlab"); },
                                                     "урок.estlab", ESTLAB_DATA_DIR);
        EXPECT_EQ(o.refusal, c.message);
        EXPECT_EQ(o.session != nullptr, c.message.empty());
        EXPECT_EQ(o.journal != nullptr, c.message.empty());
        if (!o.session) continue;
        EXPECT_EQ(o.session->model().view(), made.model().view());
        const BenchAnswer shown = o.session->reopenedWindows();
        EXPECT_TRUE(shown.drawCoverage);
        EXPECT_FALSE(shown.drawChart);
        EXPECT_EQ(shown.coverageTitle, made.model().view().coverageTitle);
    }
    EXPECT_EQ(JournalFileName(std::nullopt), "опыт.estlab");
    EXPECT_EQ(JournalFileName(12), "опыт-вариант-12.estlab");
    EXPECT_EQ(ReportPictureTitle("   ГРАФИКИ", "Оценки с.к.о."), "ГРАФИКИ — «Оценки с.к.о.»");
    EXPECT_EQ(ReportPictureTitle("  ", ""), "");
}

}  // namespace
}  // namespace estlab
