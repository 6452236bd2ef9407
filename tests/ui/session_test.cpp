// SPDX-License-Identifier: GPL-3.0-or-later
// A long session of random user actions on the offscreen window: clicks on
// every button and option, typed texts, list choices, menus, shortcuts, the
// about window, keys in the coverage window, and resizing, minimising and
// restoring the result windows. After every action the bench's rules hold.
//
// ESTLAB_SESSION_SEED replays a session (the seed is printed at the start);
// ESTLAB_SESSION_ACTIONS sets its length.

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "ui/main/about.h"
#include "ui/main/manual.h"
#include "tests/ui/fixed_messages.h"
#include "tests/ui/invariants.h"
#include "core/numtext.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

#ifdef ESTLAB_SANITIZED
constexpr long kDefaultActions = 2000;  // the sanitizers make every action several times slower
#else
constexpr long kDefaultActions = 20000;
#endif
constexpr long kMemoryMark = 1000;  // resident memory is compared with its size after this many actions

// Studies beyond this many sample additions are left out of the session:
// the study against N with N = 32767 would take minutes. The bad-input
// table runs that case once.
constexpr double kMaxStudyWork = 3e7;

// The heap the journal holds: its entries and what they own.
long journalBytes(const Journal& journal) {
    long bytes = static_cast<long>(journal.entries.capacity() * sizeof(JournalEntry));
    for (const JournalEntry& e : journal.entries) {
        if (e.text.capacity() > std::string().capacity()) bytes += static_cast<long>(e.text.capacity());
        bytes += static_cast<long>(e.draws.capacity() * sizeof(float));
    }
    return bytes;
}

// The bytes of the journal the bench keeps in its data folder, which it also
// holds in memory to write the next version at the cost of the new entries.
long keptBytes(const MainWindow& window) {
    const QString file = window.journalStore().file();
    return file.isEmpty() ? 0 : static_cast<long>(QFileInfo(file).size());
}

// Resident memory of this process from /proc/self/statm, in bytes, once the
// allocator has given back the pages it holds free.
long residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident memory as it is, and with Qt's cache of drawn widget pieces
// emptied: that cache takes a new entry for every new window size, up to
// its fixed limit (10 MB unless set), so only the second figure tells
// whether the program keeps memory it should give back.
struct Memory {
    long resident = 0;
    long withoutPixmapCache = 0;
    static Memory now() {
        Memory m;
        m.resident = residentBytes();
        QPixmapCache::clear();
        m.withoutPixmapCache = residentBytes();
        return m;
    }
};

std::uint64_t numberFromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// Texts a student might type into a list.
const char* const kTyped[] = {"",   "abc",   "1e3", "-1",   "0",     "1,5",   "2.5",   "7",
                              "16", "100",   "300", "2049", "2050",  "32767", "32768", "99999999999",
                              "NaN", "0x10", "0,98", "0,9", "5",     "30",    "50",    " 64 "};

const Qt::Key kCoverageKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down, Qt::Key_Home,
                                 Qt::Key_End,  Qt::Key_Space, Qt::Key_Return, Qt::Key_A,    Qt::Key_5,
                                 Qt::Key_F2,   Qt::Key_Tab,   Qt::Key_Delete, Qt::Key_Shift};

// The offscreen platform's notes on what it cannot do (raise, grab the
// keyboard) would fill the log thousands of times over.
QtMessageHandler previousQtHandler = nullptr;
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) return;
    if (previousQtHandler) previousQtHandler(type, context, text);
}

class SessionTest : public MainWindowTest {
protected:
    std::mt19937_64 rng;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    QWidget* openResultWindow() const {
        if (GrForm* g = window->graphWindow()) return g;
        if (GistoGR* c = window->coverageWindow()) return c;
        return nullptr;
    }

    // Sample additions a study of the current task would make with the
    // texts now in the lists; -1 when it fails before it starts.
    double studyWork() const {
        const auto n = parseNumber(ui().nList->currentText().toStdString());
        const auto m = parseNumber(ui().mList->currentText().toStdString());
        if (!n || !m) return -1;
        const double N = std::max(0.0, *n), M = std::clamp(*m, 0.0, 2049.0);
        return state->TaskMode == TaskSkoVsN ? M * N * N / 2 : 32 * M * N;
    }

    void closePopups() {
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
    }

    // One random action; returns what it was.
    std::string act() {
        for (;;) {
            std::string what = tryAction();
            if (!what.empty()) return what;
        }
    }

    // A random action, or nothing (an empty text) when the one drawn has
    // nothing to act on: no window open, a disabled list, a study that would
    // take too long.
    std::string tryAction() {
        const MainControls& c = ui();
        const int kind = pick(100);
        if (kind < 18) {
            QRadioButton* option = c.options()[pick(13)];
            click(option);
            return "click " + option->objectName().toStdString();
        }
        if (kind < 23) {
            click(c.generateButton);
            return "Запуск";
        }
        if (kind < 31) {
            click(c.averageButton);
            return "Усреднение";
        }
        if (kind < 36) {
            if (studyWork() > kMaxStudyWork) return {};
            click(c.studyButton);
            return "Вычисление с.к.о.";
        }
        if (kind < 38) {
            click(c.resetButton);
            return "Сброс";
        }
        if (kind < 41) {
            click(c.severalCurvesCheck);
            return "Отображать несколько графиков";
        }
        if (kind < 48) {
            QComboBox* box = c.lists()[pick(5)];  // the kind list stays disabled
            const char* text = kTyped[pick(static_cast<int>(std::size(kTyped)))];
            box->setFocus(Qt::OtherFocusReason);
            if (chance(0.7)) QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::fromUtf8(text));
            typedKeys = box->isEnabled() ? static_cast<int>(std::strlen(text)) : 0;
            return "type \"" + std::string(text) + "\" into " + box->objectName().toStdString();
        }
        if (kind < 56) {
            QComboBox* box = c.lists()[pick(5)];
            if (!box->isEnabled()) return {};
            if (chance(0.5)) {
                const int index = pick(box->count());
                choose(box, index);
                return "choose item " + std::to_string(index) + " of " + box->objectName().toStdString();
            }
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(box, chance(0.5) ? Qt::Key_Down : Qt::Key_Up);
            return "arrow key in " + box->objectName().toStdString();
        }
        if (kind < 60) {
            // A menu opened from the menu bar, then one of its items or Esc.
            QMenu* menu = std::array{c.tasksMenu, c.tasksMenu, c.helpMenu, c.printMenu}[pick(4)];
            QMenuBar* bar = window->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
            const std::string name = menu->title().toStdString();
            if (!menu->isVisible()) {
                closePopups();
                return "click the menu " + name;
            }
            if (chance(0.5) && !menu->actions().isEmpty()) {
                QAction* item = menu->actions()[pick(static_cast<int>(menu->actions().size()))];
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                closePopups();
                return "menu " + name + ", " + item->text().toStdString();
            }
            QTest::keyClick(menu, Qt::Key_Escape);
            closePopups();
            return "open and close the menu " + name;
        }
        if (kind < 64) {
            QAction* item = std::array{c.averagingTaskItem, c.stepTaskItem, c.nTaskItem}[pick(3)];
            item->trigger();
            return "task " + item->text().toStdString();
        }
        if (kind < 67) {
            const int key = pick(3);
            if (key == 0) QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
            if (key == 1) QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
            if (key == 2) QTest::keyClick(window.get(), Qt::Key_F1);
            return std::array{"Ctrl+T", "Ctrl+N", "F1"}[key];
        }
        if (kind < 69) {
            if (About* about = window->aboutWindow(); about && chance(0.6)) {
                click(about->okButton());
                return "OK in the about window";
            }
            c.aboutItem->trigger();
            return "О программе";
        }
        if (kind < 80) {
            // Keys reach the picture of a window on the screen only.
            GistoGR* coverage = window->coverageWindow();
            if (!coverage || coverage->isMinimized()) return {};
            const Qt::Key key = chance(0.7) ? (chance(0.5) ? Qt::Key_Left : Qt::Key_Right)
                                            : kCoverageKeys[pick(static_cast<int>(std::size(kCoverageKeys)))];
            const int times = 1 + pick(12);
            for (int i = 0; i < times; ++i) QTest::keyClick(coverage->pictureWidget(), key);
            presses = times;
            return "key " + std::to_string(key) + " x" + std::to_string(times) + " in the coverage window";
        }
        if (kind < 96) {
            QWidget* w = openResultWindow();
            if (!w) return {};
            const std::string name = w->objectName().toStdString();
            switch (pick(6)) {
                case 0: {
                    // Sizes from a sliver to larger than the screen area.
                    const QSize size(1 + pick(1200), 1 + pick(900));
                    w->resize(size);
                    return "resize " + name + " to " + std::to_string(size.width()) + "x" +
                           std::to_string(size.height());
                }
                case 1:
                    w->showMinimized();
                    return "minimise " + name;
                case 2:
                    w->showNormal();
                    return "restore " + name;
                case 3:
                    w->showMaximized();
                    return "maximise " + name;
                case 4: {
                    QPushButton* placement = window->graphWindow() ? window->graphWindow()->placeButton()
                                                                   : window->coverageWindow()->placeButton();
                    click(placement);
                    return "> in " + name;
                }
                default:
                    w->activateWindow();
                    return "activate " + name;
            }
        }
        if (kind < 98) {
            window->activateWindow();
            return "activate the main window";
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
        return "Tab";
    }

    int typedKeys = 0;  // keys typed into a list by the last action
    int presses = 1;    // separate key presses or clicks of the last action
};

TEST_F(SessionTest, RandomUserActionsKeepTheBenchWhole) {
    // A new session each run unless one is asked for.
    const std::uint64_t seed = numberFromEnvironment("ESTLAB_SESSION_SEED", std::random_device{}());
    const long actions = static_cast<long>(numberFromEnvironment("ESTLAB_SESSION_ACTIONS", kDefaultActions));
    std::cout << "Session seed " << seed << " (replay with ESTLAB_SESSION_SEED=" << seed << "), " << actions
              << " actions" << std::endl;
    rng.seed(seed);
    previousQtHandler = qInstallMessageHandler(quietPlatform);
    struct Restore {
        ~Restore() { qInstallMessageHandler(previousQtHandler); }
    } restore;
    open(ESTLAB_DATA_DIR, seed);
    Invariants rules(*window);

    std::deque<std::string> recent;  // the last actions, for the failure message
    auto history = [&] {
        std::string out;
        for (const std::string& a : recent) out += "\n  " + a;
        return out;
    };
    // Memory is compared with the same windows open: only the main window.
    // What the result windows, the about window and the manual hold while
    // they are open (pictures, charts) is no growth.
    auto memoryAtRest = [&] {
        window->unloadGraphWindow();
        window->unloadCoverageWindow();
        if (About* about = window->aboutWindow()) about->close();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* manual = qobject_cast<ManualWindow*>(w)) manual->close();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Memory::now();
    };
    Memory atMark;
    long journalAtMark = 0;
    std::map<QString, int> tally;  // how often each message was shown
    // What each action must keep, taken before it into the same places.
    const auto signal = std::make_unique<CheckedBuffer<float, LongBuffer>>();
    AveragingSnapshot averaging(*window);
    QElapsedTimer clock;
    clock.start();
    for (long i = 0; i < actions; ++i) {
        shown.clear();
        typedKeys = 0;
        presses = 1;
        *signal = state->SignalBuffer;
        averaging.take(*window);

        const std::string what = act();
        ASSERT_FALSE(HasFatalFailure()) << "seed " << seed << ", action " << i << ": " << what << history();
        QCoreApplication::processEvents();
        closePopups();
        const QStringList messages = texts();
        recent.push_back(std::to_string(i) + ": " + what +
                         (messages.isEmpty() ? "" : " -> " + messages.join(u'|').toStdString()));
        if (recent.size() > 25) recent.pop_front();

        for (const QString& m : messages) ++tally[m];
        const std::string broken = rules.check(messages);
        ASSERT_EQ(broken, "") << "seed " << seed << ", action " << i << history();
        // Typing shows the guard once per key; any other press or click
        // shows at most its own message and that of a drawing it starts.
        const auto guards = messages.count(kKeyboard);
        ASSERT_EQ(guards, typedKeys) << "seed " << seed << ", action " << i << history();
        ASSERT_LE(messages.size() - guards, 2 * presses) << "seed " << seed << ", action " << i << history();
        if (messages.contains(kGeneration)) {
            ASSERT_TRUE(state->SignalBuffer == *signal)
                << "a failed generation lost the signal; seed " << seed << ", action " << i << history();
        }
        const bool averagingRun = what == "Усреднение";
        const bool study = what == "Вычисление с.к.о.";  // it leaves its last point's mean in GrandMean
        if ((averagingRun && (messages.contains(kAveraging) || messages.contains(kTooLarge))) ||
            (!averagingRun && !study)) {
            // Only a good averaging run changes the averaging results.
            // Choosing a confidence probability shows the half-width anew.
            const bool beta = what.find("ComBeta") != std::string::npos;
            ASSERT_EQ(averaging.differenceFrom(*window, beta), "")
                << "seed " << seed << ", action " << i << history();
        }
        ASSERT_TRUE(window->isVisible()) << "seed " << seed << ", action " << i << history();
        if (i + 1 == kMemoryMark) {
            // The first manual and the first print dialog load the toolkit's
            // picture readers and print support once (about 2,5 and 4 MB);
            // that is no growth, so it comes before the mark.
            ui().manualItem->trigger();
            ui().printReportItem->trigger();
            atMark = memoryAtRest();
            journalAtMark = journalBytes(window->model().journal()) + keptBytes(*window);
        }
    }
    const qint64 ms = clock.elapsed();
    const Memory atEnd = memoryAtRest();
    // The journal keeps every action by design: its growth is no leak.
    const long journalGrowth = journalBytes(window->model().journal()) + keptBytes(*window) - journalAtMark;
    std::cout << "Session of " << actions << " actions: " << ms << " ms" << std::endl;
    std::cout << "Resident memory after " << kMemoryMark << " actions " << atMark.resident / 1024 << " KiB ("
              << atMark.withoutPixmapCache / 1024 << " KiB with the pixmap cache emptied), at the end "
              << atEnd.resident / 1024 << " KiB (" << atEnd.withoutPixmapCache / 1024 << " KiB), the journal of "
              << window->model().journal().entries.size() << " entries grew by " << journalGrowth / 1024 << " KiB"
              << std::endl;
    for (const auto& [message, count] : tally) std::cout << count << " x " << message.toStdString() << "\n";
    if (About* about = window->aboutWindow()) about->close();

    // "Выход" still ends it all.
    click(ui().exitButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->graphWindow(), nullptr);
    EXPECT_EQ(window->coverageWindow(), nullptr);

#ifndef ESTLAB_SANITIZED
    // Under the sanitizers freed memory is held back on purpose, so only the
    // plain build can compare.
    if (actions >= 2 * kMemoryMark) {
        EXPECT_LE(atEnd.withoutPixmapCache - atMark.withoutPixmapCache - journalGrowth, 6L * 1024 * 1024)
            << "memory grew during the session; seed " << seed;
    }
#endif
}

}  // namespace
}  // namespace estlab
