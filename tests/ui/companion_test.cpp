// SPDX-License-Identifier: GPL-3.0-or-later
// The window and estlab-cli run the same bench: the same seed and the same
// presses through the main window and through the companion, and the
// window's journal replayed by the companion, give the same read-outs, as
// the window shows them, and the same arrays, bit for bit. An
// answer key made with estlab-cli is what the student's window shows.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "core/journalfile.h"
#include "core/numtext.h"
#include "core/session.h"
#include "tests/cli/json.h"
#include "tests/cli/process.h"
#include "tests/ui/window_fixture.h"
#include "ui/platform/chart.h"
#include "ui/results/grform.h"

namespace estlab {
namespace {

using clitest::Json;

// The class adds two helpers to the window fixture: one compares a dumped JSON array with a state
// buffer, the other turns a printed number into the text a label should hold. The first test
// drives a window, then runs the companion twice, once with matching arguments and once on the
// window's saved journal, and puts both outputs through one check. The second goes the other way,
// from a journal saved by the companion to a window opened on it. Arrays are read from the shared
// state object, read-outs from the label texts, so the window must still be open while they are
// compared.
class CompanionTest : public MainWindowTest {
protected:
    template <typename T, std::size_t Size>
    static void expectSameArray(const Json& dumped, const CheckedBuffer<T, Size>& shown, const char* what) {
        // An empty dump would skip the loop below and pass without comparing anything, so it is
        // refused here.
        ASSERT_GT(dumped.size(), 0u) << what;
        // The dump's length sets the range: buffer entries past the end of the dump are not
        // compared.
        for (std::size_t i = 0; i < dumped.size(); ++i) {
            // The element is read in the buffer's own type and compared with ==, with no
            // tolerance, so a NaN on either side fails. ASSERT leaves the helper at the first
            // mismatch but does not end the calling test.
            ASSERT_EQ(dumped[i].as<T>(), shown[static_cast<std::int64_t>(i)]) << what << " [" << i << "]";
        }
    }

    // The argument's type picks the overload, so the type given to as<> at the call decides how
    // many digits are expected. Reading a float field as double would change the text.
    static std::string shownAs(float v) { return formatGeneral(v); }
    // The window shows the double read-outs at 7 digits; the companion
    // prints them whole.
    static std::string shownAs(double v) { return formatGeneral7(v); }
};

// One scenario written twice: presses and args must describe the same actions, and a change to one
// needs the matching change to the other.
struct Case {
    const char* name;
    std::uint64_t seed;
    std::function<void(const MainControls&)> presses;  // in the window
    std::vector<std::string> args;                                      // the same for estlab-cli
    std::vector<const char*> arrays;                                    // dumped and compared
    bool variant = false;  // the seed given as the lab's variant
};

TEST_F(CompanionTest, TheSamePressesGiveTheSameReadoutsAndArrays) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto press = [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    const std::vector<Case> cases = {
        {"averaging right after start",
         2024,
         [&](const MainControls& c) { press(c.averageButton); },
         {"average"},
         {"signal", "estimates", "running-means", "estimate-histogram"}},
        {"N 64, M 128, step 4, beta 0,98, then the study against the step",
         7,
         [&](const MainControls& c) {
             // The lists are set by position, the arguments by value: position 6 of N goes with
             // 64, position 7 of M with 128, and position 1 of the step and beta lists with 4 and
             // 0,98.
             choose(c.nList, 6);
             choose(c.mList, 7);
             choose(c.stepList, 1);
             choose(c.betaList, 1);
             press(c.averageButton);
             // The companion's single word study-step covers two actions here, choosing the task
             // and then pressing the study button.
             c.stepTaskItem->trigger();
             press(c.studyButton);
         },
         {"--n", "64", "--m", "128", "--step", "4", "--beta", "0,98", "average", "study-step"},
         {"estimates", "averaged", "study"}},
        {"tau 100, a new signal, M 512, both spectra shown",
         11,
         [&](const MainControls& c) {
             choose(c.correlationTimeList, 2);
             press(c.generateButton);
             // M is chosen after the generation here, while the arguments name it before generate.
             // The signals can only agree if M has no influence on generating them.
             choose(c.mList, 9);
             press(c.averageButton);
             QTest::mouseClick(c.spectrumOption, Qt::LeftButton);
         },
         {"--tau", "100", "--m", "512", "generate", "average", "spectrum"},
         {"signal", "estimates", "running-variances", "spectrum"}},
        {"tau 30, then the study against N",
         99,
         [&](const MainControls& c) {
             choose(c.correlationTimeList, 1);
             press(c.generateButton);
             press(c.averageButton);
             c.nTaskItem->trigger();
             press(c.studyButton);
         },
         {"--tau", "30", "generate", "average", "study-n"},
         {"signal", "estimates", "study"}},
        {"variant 23, averaging right after start",
         23,
         [&](const MainControls& c) { press(c.averageButton); },
         {"average"},
         {"signal", "estimates"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new state, so no arrays of the case before can stand in for results
        // this run failed to produce.
        state = std::make_unique<ExperimentState>();
        open(ESTLAB_DATA_DIR, c.variant ? VariantSeed(static_cast<int>(c.seed)) : c.seed);
        c.presses(ui());
        ASSERT_EQ(texts(), QStringList{});

        // The names become one comma-separated argument; the tau 30 case gives
        // "signal,estimates,study".
        std::string dumps;
        for (const char* a : c.arrays) {
            if (!dumps.empty()) dumps += ',';
            dumps += a;
        }
        // The window and the companion, on what each shows of the run.
        auto expectSame = [&](const clitest::Outcome& o) {
            // The exit status comes first, so a failed run reports its error output instead of a
            // parsing error. A failed ASSERT leaves only this lambda, and the test goes on to the
            // next check.
            ASSERT_EQ(o.status, 0) << o.err;
            const Json j = clitest::parseJson(o.out);

            EXPECT_EQ(j["true_mean"].as<float>(), state->TrueMean);
            const Json& r = j["readouts"];
            EXPECT_EQ(ui().meanReadout->text().toStdString(), shownAs(r["grand_mean"].as<float>()));
            EXPECT_EQ(ui().skoReadout->text().toStdString(), shownAs(r["sko"].as<float>()));
            EXPECT_EQ(ui().halfWidthReadout->text().toStdString(), shownAs(r["half_width"].as<float>()));
            EXPECT_EQ(ui().varianceReadout->text().toStdString(), shownAs(r["variance_estimate"].as<double>()));
            EXPECT_EQ(ui().varianceOfVarianceReadout->text().toStdString(),
                      shownAs(r["variance_of_variance"].as<double>()));

            // Each name needs a branch below: a name without one would be dumped but not compared.
            for (const char* a : c.arrays) {
                const std::string name = a;
                if (name == "signal") expectSameArray(j[a], state->SignalBuffer, a);
                if (name == "averaged") expectSameArray(j[a], state->AveragedSignal, a);
                if (name == "estimates") expectSameArray(j[a], state->MeanEstimates, a);
                if (name == "running-means") expectSameArray(j[a], state->RunningMeans, a);
                if (name == "estimate-histogram") expectSameArray(j[a], state->EstimateHistogram, a);
                if (name == "running-variances") {
                    // Entries the block rule skips are null in the dump.
                    for (std::size_t i = 0; i < j[a].size(); ++i) {
                        if (!j[a][i].isNull()) {
                            // Nulls keep their place in the dump, so i is the same index on both
                            // sides.
                            ASSERT_EQ(j[a][i].as<float>(), state->RunningVariances[static_cast<std::int64_t>(i)])
                                << i;
                        }
                    }
                }
                if (name == "study") expectSameArray(j[a], state->StudyResults, a);
                // The bins the chart window drew.
                if (name == "spectrum") {
                    ASSERT_NE(window->graphWindow(), nullptr);
                    const std::vector<float> drawn = window->graphWindow()->chartAdapter()->setValues(0);
                    // The drawn values are a vector with a length of its own, so the sizes must
                    // match before the elements are compared.
                    ASSERT_EQ(j[a].size(), drawn.size());
                    for (std::size_t i = 0; i < drawn.size(); ++i) ASSERT_EQ(j[a][i].as<float>(), drawn[i]) << i;
                }
            }
        };

        // The same presses given to the companion.
        std::vector<std::string> args = {c.variant ? "--variant" : "--seed", std::to_string(c.seed)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--dump", dumps});
        {
            // The inner block ends this trace label before the journal check sets its own.
            SCOPED_TRACE("the same presses");
            expectSame(clitest::runCli(args));
        }

        // The window's journal replayed by the companion.
        const QString journal = folder.filePath(QStringLiteral("window.estlab"));
        QFile out(journal);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string bytes = WriteJournal(window->model().journal());
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // Closing flushes the file, which must be complete before another process reads it.
        out.close();
        {
            SCOPED_TRACE("the window's journal");
            // No seed and no commands are passed, so the journal alone has to supply both.
            expectSame(clitest::runCli({"--open", journal.toStdString(), "--dump", dumps}));
        }
        // The window works on the state object by reference, so it goes before the next case
        // replaces that object.
        window.reset();
    }
}

// A journal the companion saved opens in the window as the bench it ran:
// the read-outs the companion printed and its arrays.
TEST_F(CompanionTest, AJournalOfTheCompanionOpensInTheWindow) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath(QStringLiteral("cli.estlab")).toStdString();
    const clitest::Outcome o = clitest::runCli({"--variant", "31", "--n", "64", "--m", "128", "--beta", "0,98",
                                                "--save", file, "average", "study-n", "--dump", "estimates,study"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Json j = clitest::parseJson(o.out);

    // Nothing in these options mentions 31, so the variant expected below can only come from the
    // journal.
    window = std::make_unique<MainWindow>(
        *state, StartupOptions{0, ESTLAB_DATA_DIR, std::nullopt, std::make_shared<Journal>(ReadJournalFile(file))});
    window->show();
    EXPECT_EQ(window->variant(), std::optional<int>(31));
    EXPECT_EQ(state->TrueMean, j["true_mean"].as<float>());
    const Json& r = j["readouts"];
    EXPECT_EQ(ui().meanReadout->text().toStdString(), shownAs(r["grand_mean"].as<float>()));
    EXPECT_EQ(ui().halfWidthReadout->text().toStdString(), shownAs(r["half_width"].as<float>()));
    EXPECT_EQ(ui().varianceReadout->text().toStdString(), shownAs(r["variance_estimate"].as<double>()));
    // The controls must show the journal's choices too, although nothing was pressed in this
    // window: 64 and 0,98 from the options, and the N task from study-n.
    EXPECT_EQ(ui().nList->currentText(), QStringLiteral("64"));
    EXPECT_EQ(ui().betaList->currentText(), QStringLiteral("0,98"));
    EXPECT_TRUE(ui().nTaskItem->isChecked());
    EXPECT_TRUE(ui().spreadOption->isEnabled());
    expectSameArray(j["estimates"], state->MeanEstimates, "estimates");
    expectSameArray(j["study"], state->StudyResults, "study");
    EXPECT_EQ(texts(), QStringList{});
}

}  // namespace
}  // namespace estlab
