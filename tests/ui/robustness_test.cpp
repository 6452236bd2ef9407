// SPDX-License-Identifier: GPL-3.0-or-later
// Bad texts in every parameter list and damaged coefficient files, through
// the real window handlers: each command ends with its own result or one of
// its fixed messages, and nothing computed before is lost.

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "tests/ui/fixed_messages.h"
#include "core/generator.h"
#include "tests/ui/invariants.h"
#include "core/numtext.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

namespace fs = std::filesystem;

// What a command may end with: its own result, one of its messages, or
// (where the random start decides) either.
enum Outcome : unsigned {
    Ok = 1,
    Gen = 2,      // the generation message
    Avg = 4,      // the averaging message
    Large = 8,    // M*N above 30720
    Sko = 16,     // the study message
};

QString messageOf(Outcome o) {
    switch (o) {
        case Gen: return kGeneration;
        case Avg: return kAveraging;
        case Large: return kTooLarge;
        case Sko: return kStudy;
        default: return {};
    }
}

// Whether the messages of one command match one of the allowed outcomes.
bool matches(const QStringList& messages, unsigned allowed) {
    for (Outcome o : {Ok, Gen, Avg, Large, Sko}) {
        if (!(allowed & o)) continue;
        if (o == Ok ? messages.isEmpty() : messages == QStringList{messageOf(o)}) return true;
    }
    return false;
}

// The lists' texts every case starts from: all of them good, M small enough
// that N = 1000 still averages and N = 32767 keeps the study against N short.
struct BaseTexts {
    QString n = QStringLiteral(" 16"), m = QStringLiteral("4"), step = QStringLiteral(" 1"),
            beta = QStringLiteral("0,8"), tau = QStringLiteral("10");
};

const QString kLong(10000, QLatin1Char('1'));
const QString kWithNul = QStringLiteral("16") + QChar(u'\0');
const QString kWithControl = QChar(u'\x1b') + QStringLiteral("16");

// The typed texts. `bad16` marks the texts that are no number or lie outside
// the 16-bit range; readsAsFloat picks those the confidence probability
// still reads as a 32-bit float.
struct Text {
    QString text;
    const char* name;
    bool bad16;
};
const Text kTexts[] = {
    {QString(), "empty", true},
    {QStringLiteral(" "), "blank", true},
    {QStringLiteral("abc"), "abc", true},
    {QStringLiteral("1e3"), "1e3", false},
    {QStringLiteral("-1"), "-1", false},
    {QStringLiteral("0"), "0", false},
    {QStringLiteral("1,5"), "1,5", false},
    {QStringLiteral("2.5"), "2.5", false},
    {QStringLiteral("32767"), "32767", false},
    {QStringLiteral("32768"), "32768", true},
    {QStringLiteral("-32769"), "-32769", true},
    {QStringLiteral("99999999999"), "99999999999", true},
    {QStringLiteral("NaN"), "NaN", true},
    {QStringLiteral("inf"), "inf", true},
    {QStringLiteral("0x10"), "0x10", true},
    {kLong, "10000 digits", true},
    {kWithNul, "16 NUL", true},
    {kWithControl, "ESC 16", true},
};
bool readsAsFloat(const QString& t) {
    return t == QStringLiteral("32768") || t == QStringLiteral("-32769") || t == QStringLiteral("99999999999");
}

// Expected outcomes of "Запуск", "Усреднение" and the studies of tasks 2
// and 3 for one list and one text, worked out from the rules of each
// command with the other lists at their base texts.
struct Expected {
    unsigned gen, avg, study2, study3;
};

Expected expectedFor(const QString& list, const Text& t) {
    const QString& x = t.text;
    if (list == QLatin1String("ComBeta")) {
        // Only the averaging reads it, as a float; a factor of zero or below
        // (these texts are the factor itself) gives no interval.
        const bool notPositive =
            x == QLatin1String("0") || x == QLatin1String("-1") || x == QLatin1String("-32769");
        return {Ok, (t.bad16 && !readsAsFloat(x)) || notPositive ? Avg : Ok, Ok, Ok};
    }
    if (t.bad16) {
        if (list == QLatin1String("ComN") || list == QLatin1String("ComM")) return {Ok, Avg, Sko, Sko};
        if (list == QLatin1String("ComTysred")) return {Ok, Avg, Sko, Ok};  // the step study does not read it
        return {Gen, Ok, Sko, Sko};                                           // ComTkorr
    }
    const bool zero = x == QLatin1String("0"), minusOne = x == QLatin1String("-1"),
               large = x == QLatin1String("32767");
    if (list == QLatin1String("ComN") || list == QLatin1String("ComM")) {
        // Fewer than one sample or realization is refused by every command.
        if (zero || minusOne) return {Ok, Avg, Sko, Sko};
        // N = 32767: M*N too large; the study against N runs past the end of its results.
        if (large && list == QLatin1String("ComN")) return {Ok, Large, Sko, Ok};
        if (large) return {Ok, Large, Sko, Sko};  // more realizations than the study keeps
        return {Ok, Ok, Ok, Ok};
    }
    if (list == QLatin1String("ComTysred")) {
        if (minusOne) return {Ok, Avg, Ok | Sko, Ok};  // against N a start near 0 steps below the buffer
        if (large) return {Ok, Ok, Sko, Ok};           // one wrap per step cannot keep up with 32767
        return {Ok, Ok, Ok, Ok};
    }
    // ComTkorr: no coefficient file for any of these, so every generation fails.
    if (minusOne) return {Gen, Ok, Ok, Ok | Sko};  // against the step a start near 0 goes below it
    if (large) return {Gen, Ok, Sko, Sko};
    return {Gen, Ok, Ok, Ok};
}

// The display choices whose drawing fails (with its message) after the
// commands of a case; every other choice shows its window. The results
// keep the sizes of the runs that made them, whatever was refused since, so
// only 10 times a correlation time of 32767 samples is beyond a buffer.
QString expectedDrawingFailures(const QString& list, const QString& text, bool) {
    if (list == QLatin1String("ComTkorr") && text == QLatin1String("32767")) {
        return QStringLiteral("OptSignal OptSigYsr");
    }
    return {};
}

bool isCoverage(std::int16_t mode) {
    return mode == ModeCoverageConfidence || mode == ModeCoverage1 || mode == ModeCoverage2 ||
           mode == ModeCoverage3;
}

class RobustnessTest : public MainWindowTest {
protected:
    QComboBox* list(const QString& name) const {
        for (QComboBox* box : ui().lists()) {
            if (box->objectName() == name) return box;
        }
        return nullptr;
    }

    void setBase(const BaseTexts& b) {
        ui().nList->setEditText(b.n);
        ui().mList->setEditText(b.m);
        ui().stepList->setEditText(b.step);
        ui().betaList->setEditText(b.beta);
        ui().correlationTimeList->setEditText(b.tau);
    }

    // Runs one action and hands back the messages it showed; every rule of
    // the bench must hold afterwards.
    template <typename Action>
    QStringList step(const char* what, Action&& action) {
        shown.clear();
        action();
        const QStringList messages = texts();
        const std::string broken = rules->check(messages);
        EXPECT_EQ(broken, "") << "after " << what;
        expectNormalPointer();
        return messages;
    }

    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // "Запуск": a failure keeps the last good signal, a success replaces it.
    void generate(unsigned expected, const std::string& label) {
        const auto before = std::make_unique<CheckedBuffer<float, LongBuffer>>(state->SignalBuffer);
        const AveragingSnapshot averaging(*window);
        const QStringList m = step("Запуск", [&] { click(ui().generateButton); });
        EXPECT_TRUE(matches(m, expected)) << label << " Запуск: " << m.join(u'|').toStdString();
        if (m.contains(kGeneration)) {
            EXPECT_TRUE(state->SignalBuffer == *before) << label << ": the failed generation changed the signal";
        } else {
            EXPECT_FALSE(state->SignalBuffer == *before) << label;
            EXPECT_NEAR(peakAroundMean(*state), 44.0f, 1e-4f) << label;
        }
        EXPECT_EQ(averaging.differenceFrom(*window), "") << label << ": the generation touched the averaging";
    }

    // "Усреднение": a refused or failed run keeps the last good results and
    // their read-outs; a good one shows its own.
    void average(unsigned expected, const std::string& label) {
        const AveragingSnapshot before(*window);
        const QStringList m = step("Усреднение", [&] { click(ui().averageButton); });
        EXPECT_TRUE(matches(m, expected)) << label << " Усреднение: " << m.join(u'|').toStdString();
        if (!m.isEmpty()) {
            EXPECT_EQ(before.differenceFrom(*window), "") << label << ": a failed averaging lost the last results";
        } else {
            EXPECT_EQ(ui().skoReadout->text().toStdString(), formatGeneral(state->EstimateSko)) << label;
            EXPECT_EQ(ui().meanReadout->text().toStdString(), formatGeneral(state->GrandMean)) << label;
        }
    }

    void study(unsigned expected, const std::string& label) {
        const QStringList m = step("Вычисление с.к.о.", [&] { click(ui().studyButton); });
        EXPECT_TRUE(matches(m, expected)) << label << " Вычисление с.к.о.: " << m.join(u'|').toStdString();
        EXPECT_EQ(state->StudyReady, 1) << label;
        EXPECT_TRUE(ui().spreadOption->isEnabled()) << label;
    }

    // Every display choice, all of them enabled: the chosen window opens, or
    // the choice refuses or its drawing fails with one message.
    QStringList allDisplays(const std::string& label) {
        QStringList failures;
        std::int16_t code = 0;  // the options come in the order of their display codes, 1 to 13
        for (QRadioButton* option : ui().options()) {
            ++code;
            option->setEnabled(true);
            const QStringList m = step("a display choice", [&] { click(option); });
            const std::string where = label + " " + option->objectName().toStdString();
            EXPECT_EQ(state->DisplayMode, code) << where << ": a choice stores its code, refused or not";
            EXPECT_LE(m.size(), 1) << where << ": " << m.join(u'|').toStdString();
            if (m.isEmpty()) {
                if (isCoverage(state->DisplayMode)) {
                    EXPECT_TRUE(window->coverageWindow() && window->coverageWindow()->isVisible()) << where;
                } else {
                    EXPECT_TRUE(window->graphWindow() && window->graphWindow()->isVisible()) << where;
                }
            } else if (m.front() == kTooFewPoints) {
                EXPECT_LE(state->PointCount, 1) << where;
            } else {
                EXPECT_EQ(m.front(), kDrawing) << where;
                failures << option->objectName();
            }
        }
        return failures;
    }

    std::unique_ptr<Invariants> rules;
};

// Every list with every bad text, through "Запуск", "Усреднение" and
// "Вычисление с.к.о." in tasks 2 and 3, and every display choice.
TEST_F(RobustnessTest, BadTextsInEveryListThroughEveryCommand) {
    open();
    rules = std::make_unique<Invariants>(*window);
    const BaseTexts base;
    QElapsedTimer clock;
    qint64 slowestMs = 0;
    std::string slowestCase;

    for (const char* name : {"ComN", "ComM", "ComTysred", "ComTkorr", "ComBeta"}) {
        QComboBox* box = list(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        for (const Text& t : kTexts) {
            const std::string label = std::string(name) + " = \"" + t.name + "\"";
            SCOPED_TRACE(label);
            clock.start();
            const Expected e = expectedFor(QString::fromLatin1(name), t);

            // A good signal and a good averaging to lose; the spectrum chart
            // open, whose count no typed value changes, so that the commands
            // refresh nothing that could fail.
            setBase(base);
            ASSERT_TRUE(step("setup", [&] {
                            click(ui().generateButton);
                            click(ui().averageButton);
                            click(ui().spectrumOption);
                        }).isEmpty());

            box->setEditText(t.text);
            ASSERT_EQ(box->currentText(), t.text);
            for (QAction* task : {ui().nTaskItem, ui().stepTaskItem}) {
                const bool againstN = task == ui().nTaskItem;
                const std::string where = label + (againstN ? " task 2" : " task 3");
                task->trigger();
                if (state->DisplayMode != ModeSpectrum) click(ui().spectrumOption);
                generate(e.gen, where);
                average(e.avg, where);
                study(againstN ? e.study2 : e.study3, where);
                EXPECT_EQ(allDisplays(where).join(u' ').toStdString(),
                          expectedDrawingFailures(box->objectName(), t.text, againstN).toStdString())
                    << where << ": the displays whose drawing failed";
            }
            const qint64 ms = clock.elapsed();
            if (ms > slowestMs) {
                slowestMs = ms;
                slowestCase = label;
            }
        }
    }
    std::cout << "Slowest case: " << slowestCase << ", " << slowestMs << " ms\n";
}

// A display choice whose drawing fails says so once, also when the window it
// opens is new and its activation arrives afterwards.
TEST_F(RobustnessTest, AFailedDrawingIsReportedOncePerChoice) {
    open();
    click(ui().averageButton);
    ASSERT_EQ(window->model().hasAveraged(), true);
    struct Case {
        const char* m;
        QRadioButton* option;
    };
    const MainControls& c = ui();
    for (Case k : {Case{"0", c.coverageConfidenceOption}, Case{"0", c.coverage3Option}, Case{"32767", c.coverage1Option},
                   Case{"32767", c.coverage2Option}, Case{"32767", c.varianceOption}}) {
        for (bool loaded : {false, true}) {
            SCOPED_TRACE(std::string("M = ") + k.m + " " + k.option->objectName().toStdString() +
                         (loaded ? ", window already open" : ", window loaded by the choice"));
            ui().mList->setEditText(QStringLiteral("256"));
            click(ui().averageButton);
            window->unloadGraphWindow();
            window->unloadCoverageWindow();
            if (loaded) click(k.option == c.varianceOption ? c.varianceOption : c.coverage1Option);
            // Sizes of the run shown that its buffers cannot hold: no
            // realization, or more than there are places for.
            state->AveragedRealizationCount = std::atoi(k.m);
            state->VarianceRealizationCount = std::atoi(k.m);
            shown.clear();
            k.option->setEnabled(true);
            click(k.option);
            EXPECT_EQ(texts().join(u'|').toStdString(), kDrawing.toStdString()) << "at once";
            QTest::qWait(50);  // the activation and the repaints of the window just shown
            EXPECT_EQ(texts().join(u'|').toStdString(), kDrawing.toStdString()) << "after the window's events";
            expectNormalPointer();
        }
    }
}

// Typed texts reach the commands too: each key shows the guard message, the
// text stays in N, M and the confidence probability, and the correlation
// time and the step go back to "1".
TEST_F(RobustnessTest, TypedTextsThroughTheCommands) {
    open();
    rules = std::make_unique<Invariants>(*window);
    click(ui().averageButton);
    ASSERT_EQ(window->model().hasAveraged(), true);
    struct Case {
        QComboBox* box;
        const char* keys;
        QString textAfter;
        unsigned gen, avg;
    };
    const MainControls& c = ui();
    const Case cases[] = {
        {c.nList, "abc", QStringLiteral("abc"), Ok, Avg},
        {c.nList, "32767", QStringLiteral("32767"), Ok, Large},
        {c.mList, "0", QStringLiteral("0"), Ok, Avg},
        {c.mList, "2,5", QStringLiteral("2,5"), Ok, Ok},
        {c.betaList, "NaN", QStringLiteral("NaN"), Ok, Avg},
        {c.betaList, "1e3", QStringLiteral("1e3"), Ok, Ok},
        {c.correlationTimeList, "99999", QStringLiteral("1"), Gen, Ok},
        {c.stepList, "-5", QStringLiteral("1"), Ok, Ok},
    };
    for (const Case& k : cases) {
        const std::string label = k.box->objectName().toStdString() + " typed \"" + k.keys + "\"";
        SCOPED_TRACE(label);
        setBase(BaseTexts{});
        ui().mList->setEditText(QStringLiteral("256"));
        ASSERT_TRUE(step("setup", [&] {
                        click(ui().generateButton);
                        click(ui().averageButton);
                    }).isEmpty());
        k.box->setFocus(Qt::OtherFocusReason);
        const QStringList guard = step("typing", [&] {
            QTest::keyClick(k.box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(k.box, QString::fromLatin1(k.keys));
        });
        EXPECT_EQ(guard, QStringList(QList<QString>(std::strlen(k.keys), kKeyboard)));
        EXPECT_EQ(k.box->currentText(), k.textAfter);
        generate(k.gen, label);
        average(k.avg, label);
    }
}

// The coefficient files damaged while the program runs: "Запуск" shows the
// generation message and keeps the signal it had; once the file is whole
// again, "Запуск" works again.
class CoefficientFileTest : public RobustnessTest {
protected:
    void SetUp() override {
        RobustnessTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        dir = fs::path(folder.path().toStdString());
        for (const char* name : {"5", "10", "30", "50", "100"}) {
            fs::copy_file(fs::path(ESTLAB_DATA_DIR) / name, dir / name);
        }
        file = dir / "10";  // the file of the start-up correlation time
        std::ifstream in(file, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 100u);
    }

    ~CoefficientFileTest() override {
        testDone = true;
        if (watchdog.joinable()) watchdog.join();
    }

    void write(const std::string& content) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }

    void repair() {
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        fs::remove_all(file);
        write(whole);
    }

    // "Запуск" with the damaged file, then with the file repaired. With
    // `readAs`, the damaged run opens files as that user id.
    void expectGenerationFailsAndRecovers(const std::string& label, std::optional<uid_t> readAs = {}) {
        click(ui().averageButton);
        ASSERT_TRUE(shown.empty());
        const AveragingSnapshot averaging(*window);
        const auto before = std::make_unique<CheckedBuffer<float, LongBuffer>>(state->SignalBuffer);
        const QStringList m = step("Запуск", [&] {
            // setfsuid/setfsgid change whose permissions this thread's file
            // opens are checked against, nothing else.
            const int previousGroup = readAs ? setfsgid(*readAs) : -1;
            const int previous = readAs ? setfsuid(*readAs) : -1;
            click(ui().generateButton);
            if (readAs) {
                setfsuid(static_cast<uid_t>(previous));
                setfsgid(static_cast<gid_t>(previousGroup));
            }
        });
        EXPECT_EQ(m, QStringList{kGeneration}) << label;
        EXPECT_TRUE(shown.front().busy) << label << ": the pointer comes back after the message";
        EXPECT_TRUE(state->SignalBuffer == *before) << label << ": the previous signal was lost";
        EXPECT_EQ(averaging.differenceFrom(*window), "") << label;
        EXPECT_EQ(state->CorrelationTime, 10) << label;

        repair();
        EXPECT_TRUE(step("Запуск", [&] { click(ui().generateButton); }).isEmpty()) << label << ", repaired";
        EXPECT_FALSE(state->SignalBuffer == *before) << label << ", repaired";
    }

    QTemporaryDir folder;
    fs::path dir, file;
    std::string whole;
    std::thread watchdog;
    std::atomic<bool> testDone{false};
};

TEST_F(CoefficientFileTest, DamagedWhileTheProgramRuns) {
    open(dir);
    ASSERT_TRUE(shown.empty());
    rules = std::make_unique<Invariants>(*window);

    // A place in the middle of the file inside a number of several digits.
    std::size_t cut = whole.size() / 2;
    while (cut + 1 < whole.size() && !(std::isdigit(static_cast<unsigned char>(whole[cut - 1])) &&
                                       std::isdigit(static_cast<unsigned char>(whole[cut])))) {
        ++cut;
    }
    const std::size_t secondLine = whole.find('\n') + 1;
    const std::size_t tenthLine = [&] {
        std::size_t at = 0;
        for (int line = 1; line < 10; ++line) at = whole.find('\n', at) + 1;
        return at;
    }();

    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"deleted", [&] { fs::remove(file); }},
        {"emptied", [&] { write(""); }},
        {"truncated in the middle of a number", [&] { write(whole.substr(0, cut)); }},
        {"a count of 5000", [&] { write("5000\n" + whole.substr(secondLine)); }},
        {"a line of letters",
         [&] { write(whole.substr(0, tenthLine) + "abcdef\n" + whole.substr(whole.find('\n', tenthLine) + 1)); }},
        {"a directory in its place",
         [&] {
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"a link to itself",
         [&] {
             fs::remove(file);
             fs::create_symlink(file, file);
         }},
        // No file that cannot be valid is read to its end, and none blocks.
        {"a line of 5000 characters", [&] { write(whole.substr(0, secondLine) + std::string(5000, ' ') + "\n" +
                                                  whole.substr(secondLine)); }},
        {"more than the longest valid file", [&] { write(whole + std::string(MaxCoefficientFileBytes, '\n')); }},
        {"a link to /dev/zero",
         [&] {
             fs::remove(file);
             fs::create_symlink("/dev/zero", file);
         }},
        {"a FIFO without a writer",
         [&] {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
             // Should the window wait on it, a writer comes after 5 s and
             // ends the wait, so the test fails on its time, not hangs.
             watchdog = std::thread([this, path = file] {
                 for (int i = 0; i < 50 && !testDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                 if (testDone) return;
                 const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                 if (fd >= 0) ::close(fd);
             });
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        d.apply();
        const auto started = std::chrono::steady_clock::now();
        expectGenerationFailsAndRecovers(d.name);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 3.0);
    }
}

TEST_F(CoefficientFileTest, UnreadableWhileTheProgramRuns) {
    open(dir);
    rules = std::make_unique<Invariants>(*window);
    fs::permissions(file, fs::perms::none);
    if (!std::ifstream(file).is_open()) {
        expectGenerationFailsAndRecovers("no read permission");
        return;
    }
    // Root reads any file; the damaged run then opens files as an ordinary
    // user, who may enter the folder but not read the file.
    const int own = setfsuid(65534);
    const bool switched = setfsuid(static_cast<uid_t>(-1)) == 65534;  // -1 changes nothing and tells the current id
    setfsuid(static_cast<uid_t>(own));
    if (!switched) {
        repair();
        GTEST_SKIP() << "This user reads files without read permission and may not open files as another user.";
    }
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    expectGenerationFailsAndRecovers("no read permission, read as an ordinary user", 65534);
}

}  // namespace
}  // namespace estlab
