// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven through its real widgets on the offscreen platform.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ui/main/about.h"
#include "ui/results/gistogr.h"
#include "tests/ui/fixed_messages.h"
#include "ui/results/grform.h"
#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "core/numtext.h"
#include "core/state.h"
#include "ui/common/style.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

// Drives the main window with key presses, clicks and a few direct signals, then checks three
// sides of the result: what the widgets show, what the ExperimentState holds and which messages
// were raised. Every test calls open() before it touches the window; after that, window, ui() and
// state refer to the same bench, and shown collects the messages in order. Tests that open several
// benches in a row put a new state in place first. Result windows are destroyed by deferred
// deletion, so the tests that check it hand out those events themselves.
TEST_F(MainWindowTest, OpensMaximisedWithTheStartUpState) {
    open();
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("ЛАБОРАТОРНАЯ РАБОТА ПО ОЦЕНИВАНИЮ ПАРАМЕТРОВ СЛУЧАЙНОГО ПРОЦЕССА"));
    // The window state is a set of flags, so one bit is tested rather than the whole value
    // compared: an active window may carry Qt::WindowActive beside the maximised flag.
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(QApplication::focusWidget(), ui().nList);

    // No display chosen, and only the two displays of the source signal open.
    EXPECT_EQ(ui().displayGroup->buttons().size(), 13);
    // In an exclusive group a click cannot take back the checked button, so "none checked" is a
    // start state that the user cannot return to by clicking.
    EXPECT_TRUE(ui().displayGroup->exclusive());
    EXPECT_EQ(ui().displayGroup->checkedButton(), nullptr);
    for (QRadioButton* option : ui().options()) {
        SCOPED_TRACE(option->objectName().toStdString());
        EXPECT_FALSE(option->isChecked());
        // Comparing two truth values checks both sides at once: the two source signal displays
        // have to be enabled, and the other eleven have to be disabled.
        EXPECT_EQ(option->isEnabled(), option == ui().signalOption || option == ui().spectrumOption);
    }
    EXPECT_FALSE(ui().severalCurvesCheck->isChecked());

    // The read-outs start as " 0.0", with a leading space and a point. The true mean is left out
    // because it already holds a number, written with a comma, and is checked separately below.
    for (QLabel* readOut : ui().readOuts()) {
        if (readOut == ui().trueMeanReadout) continue;
        SCOPED_TRACE(readOut->objectName().toStdString());
        EXPECT_EQ(readOut->text(), QStringLiteral(" 0.0"));
    }
    // The hidden true mean, written with a decimal comma.
    const QString trueMean = ui().trueMeanReadout->text();
    EXPECT_TRUE(trueMean.contains(QLatin1Char(','))) << trueMean.toStdString();
    EXPECT_FALSE(trueMean.contains(QLatin1Char('.')));
    const auto shownValue = parseNumber(trueMean.toStdString());
    ASSERT_TRUE(shownValue.has_value());
    // The tolerance grows with the value, as the read-out shows a limited number of digits: at a
    // true mean of 4.5 the text may be off by 0.0000045.
    EXPECT_NEAR(*shownValue, state->TrueMean, 1e-6 * state->TrueMean);

    EXPECT_EQ(state->SampleCount, 256);
    EXPECT_EQ(state->RealizationCount, 512);
    EXPECT_EQ(state->TaskMode, TaskAveraging);
    EXPECT_EQ(state->PointCount, 5);
    EXPECT_EQ(state->MultiCurve, 0);
    EXPECT_EQ(state->DisplayMode, 0);
    EXPECT_EQ(state->StudyReady, 0);
    EXPECT_EQ(state->CorrelationTime, 10);
    EXPECT_EQ(window->model().hasAveraged(), false);
    EXPECT_GE(state->TrueMean, 3.0f);
    EXPECT_LT(state->TrueMean, 6.0f);
    // Neighbouring floats near 44 lie about 0.0000038 apart, so the allowed 0.000044 leaves room
    // for some eleven rounding steps and for nothing larger.
    EXPECT_NEAR(peakAroundMean(*state), 44.0f, 44.0f * 1e-6f);

    EXPECT_TRUE(shown.empty());
    expectNormalPointer();
    EXPECT_EQ(window->graphWindow(), nullptr);
    EXPECT_EQ(window->coverageWindow(), nullptr);
}

TEST_F(MainWindowTest, TrueMeanReadOutFollowsEachSeed) {
    for (std::uint64_t seed : {1u, 2u, 77u, 123456789u}) {
        SCOPED_TRACE(seed);
        // A new state for each seed, put in place before open(), keeps a mean left by the round
        // before from passing for the one this seed gives.
        state = std::make_unique<ExperimentState>();
        open(ESTLAB_DATA_DIR, seed);
        const auto value = parseNumber(ui().trueMeanReadout->text().toStdString());
        ASSERT_TRUE(value.has_value());
        EXPECT_NEAR(*value, state->TrueMean, 1e-6 * state->TrueMean);
        // The mean lies in a half-open range: 3 itself may occur, 6 may not.
        EXPECT_GE(state->TrueMean, 3.0f);
        EXPECT_LT(state->TrueMean, 6.0f);
        EXPECT_NEAR(peakAroundMean(*state), 44.0f, 44.0f * 1e-6f);
    }
}

// The controls are named by role in the code and keep their object names,
// which tests, the web edition and teachers' materials use.
TEST_F(MainWindowTest, EachRoleKeepsItsObjectName) {
    open();
    const MainControls& c = ui();
    // The pointers are held as const QObject* so that widgets, menus and menu actions fit into one
    // table; objectName() belongs to that common base.
    const std::vector<std::pair<const QObject*, const char*>> names = {
        {c.analyzerScreen, "FRM1Pic"},
        {c.kindList, "ComSignal"},
        {c.correlationTimeList, "ComTkorr"},
        {c.generateButton, "BtnSignal"},
        {c.nList, "ComN"},
        {c.mList, "ComM"},
        {c.stepList, "ComTysred"},
        {c.betaList, "ComBeta"},
        {c.signalOption, "OptSignal"},
        {c.spectrumOption, "OptSpectr"},
        {c.distributionOption, "OptProbab"},
        {c.varianceOption, "OptDisper"},
        {c.confidenceOption, "OptTrust"},
        {c.coverageConfidenceOption, "OptGistoGR"},
        {c.spreadOption, "OptS_K_O"},
        {c.meanOption, "OptYsred"},
        {c.coverage1Option, "OptGisExp"},
        {c.averagedSpectrumOption, "OptSpecSR"},
        {c.averagedSignalOption, "OptSigYsr"},
        {c.coverage2Option, "Option1"},
        {c.coverage3Option, "Option2"},
        {c.severalCurvesCheck, "Check1"},
        {c.resetButton, "SbrCommand"},
        {c.trueMeanReadout, "Label21"},
        {c.meanReadout, "FRM1Label4"},
        {c.varianceReadout, "Label12"},
        {c.halfWidthReadout, "Label16"},
        {c.skoReadout, "FRM1Label7"},
        {c.varianceOfVarianceReadout, "FRM1Label6"},
        {c.coveredShareReadout, "Label10"},
        {c.pointsReadout, "Label14"},
        {c.cursorReadout, "Label3"},
        {c.binCountReadout, "Label18"},
        {c.studyButton, "C_K_O_Command"},
        {c.averageButton, "StartCommand"},
        {c.exitButton, "ExitCommand"},
        {c.tasksMenu, "menyZad"},
        {c.averagingTaskItem, "menyYsred"},
        {c.stepTaskItem, "menyC_K_O_time"},
        {c.nTaskItem, "menyC_K_O_n"},
        {c.variantItem, "menyVariant"},
        {c.saveJournalItem, "menySaveJournal"},
        {c.openJournalItem, "menyOpenJournal"},
        {c.restoreJournalItem, "menyRestoreJournal"},
        {c.helpMenu, "mnyHelp"},
        {c.helpItem, "menyHelp"},
        {c.aboutItem, "menyAbout"},
        {c.manualItem, "menyManual"},
        {c.printMenu, "menyPrint"},
        {c.printReportItem, "menyPrintReport"},
        {c.saveReportItem, "menySaveReport"},
    };
    // The search by QObject goes through all descendants of any type. A second object with the
    // same name would make the findChild() calls in the tests below ambiguous, so a count of
    // exactly one is part of the rule.
    for (const auto& [control, name] : names) {
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->objectName().toStdString(), name);
        // The one control of the window with that name.
        EXPECT_EQ(window->findChildren<QObject*>(QString::fromLatin1(name)).size(), 1) << name;
    }
}

TEST_F(MainWindowTest, ListsHoldTheirItemsAndDefaultTexts) {
    open();
    struct Case {
        QComboBox* box;
        QStringList items;
        QString text;
        bool enabled;
    };
    // The start text need not be the text of an item: nList shows " 16" and stepList " 1", each
    // with a leading space that their items "16" and "1" lack. An exact search for the shown text
    // therefore finds nothing in those two lists.
    const std::vector<Case> cases = {
        {ui().nList, {"1", "2", "4", "8", "16", "32", "64", "128", "256"}, " 16", true},
        {ui().mList, {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512"}, "256", true},
        {ui().kindList,
         {QStringLiteral("Гауссов"), QStringLiteral("'Фликкер'"), QStringLiteral("Шум с S(0)=0"),
          QStringLiteral("Равн.распр.")},
         QStringLiteral("Гауссов"),
         false},
        {ui().betaList, {"0,8", "0,98"}, "0,8", true},
        {ui().correlationTimeList, {"10", "30", "100"}, "10", true},
        {ui().stepList, {"1", "4", "12"}, " 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        QStringList items;
        for (int i = 0; i < c.box->count(); ++i) items << c.box->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(c.box->currentText(), c.text);
        EXPECT_EQ(c.box->isEnabled(), c.enabled);
        // The typing tests below rest on this: only an editable box has a text that can differ
        // from its items.
        EXPECT_TRUE(c.box->isEditable());
    }
}

TEST_F(MainWindowTest, MenuBarHoldsTheTaskAndHelpMenus) {
    open();
    QList<QString> titles;
    for (QAction* a : window->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QList<QString>{"Задания", "Справка", "Печать"}));
    // "Печать" holds the report's two items and nothing of its own.
    EXPECT_EQ(ui().printMenu->actions(), (QList<QAction*>{ui().printReportItem, ui().saveReportItem}));

    struct Item {
        const char* name;
        QMenu* menu;
        QString text;
        QKeySequence key;
        bool checked;
    };
    // An empty key stands for "no shortcut" and equals what such an action returns, so one
    // comparison serves both kinds of item. The single checked item agrees with TaskAveraging, the
    // task the state starts with.
    const std::vector<Item> items = {
        {"menyYsred", ui().tasksMenu, "Усреднение", {}, true},
        {"menyC_K_O_time", ui().tasksMenu, "Зависимость С.К.О. от _t", QKeySequence("Ctrl+T"), false},
        {"menyC_K_O_n", ui().tasksMenu, "Зависимость С.К.О. от N", QKeySequence("Ctrl+N"), false},
        {"menyHelp", ui().helpMenu, "Помощь", QKeySequence("F1"), false},
        {"menyAbout", ui().helpMenu, "О программе", {}, false},
        {"menyVariant", ui().tasksMenu, "Вариант…", {}, false},
        {"menyManual", ui().helpMenu, "Методические указания", {}, false},
        {"menyPrintReport", ui().printMenu, "Печать отчёта…", QKeySequence::Print, false},
        {"menySaveReport", ui().printMenu, "Сохранить отчёт в PDF…", {}, false},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        auto* action = window->findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr);
        // findChild() finds an action wherever it hangs below the window, so its place in the
        // right menu needs a check of its own.
        EXPECT_TRUE(item.menu->actions().contains(action));
        EXPECT_EQ(action->text(), item.text);
        EXPECT_EQ(action->shortcut(), item.key);
        EXPECT_EQ(action->isChecked(), item.checked);
    }
    // Index 1 is the second entry, directly below the first task in the menu.
    EXPECT_EQ(ui().tasksMenu->actions().indexOf(ui().stepTaskItem), 1);
    // The additions stand below the items of old.
    EXPECT_GT(ui().tasksMenu->actions().indexOf(ui().variantItem), ui().tasksMenu->actions().indexOf(ui().nTaskItem));
    EXPECT_GT(ui().helpMenu->actions().indexOf(ui().manualItem), ui().helpMenu->actions().indexOf(ui().aboutItem));
}

// The row "Гистограмма Y :" lies inside the panel of estimates, just under
// "Гистограмма Х :", and the panel ends where the row of the exit button
// begins.
TEST_F(MainWindowTest, HistogramCountRowLiesInsideTheEstimatesPanel) {
    open();
    auto* panel = window->findChild<QWidget*>(QStringLiteral("SSPanValue"));
    ASSERT_NE(panel, nullptr);
    QWidget* client = ui().client;
    // The panel's rectangle is carried over into the client area's coordinates, because the exit
    // button is measured there too; rectangles taken from different parents could not be compared.
    const QRect inClient(panel->mapTo(client, QPoint(0, 0)), panel->size());
    for (const char* name : {"Label20", "Label18"}) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->parentWidget(), panel) << name;
        // geometry() is given in the parent's coordinates. It can be held against panel->rect()
        // only because the check before it shows that the panel is the parent.
        EXPECT_TRUE(panel->rect().contains(w->geometry())) << name;
        EXPECT_EQ(w->y(), twips(3330)) << name;
    }
    EXPECT_EQ(panel->height(), twips(3645));
    const QRect exit(ui().exitButton->mapTo(client, QPoint(0, 0)), ui().exitButton->size());
    // QRect::bottom() is the last row inside the rectangle: with top 10 and height 5 it is 14.
    // Adding 1 gives the first row below, so equality means that the two meet without gap or
    // overlap.
    EXPECT_EQ(inClient.bottom() + 1, exit.top());
    EXPECT_FALSE(inClient.intersects(exit));
}

// What the student sees: the screen covers four controls of the analyzer,
// every other control shows on top of the panels behind it.
TEST_F(MainWindowTest, ScreenAreaHidesOnlyItsFourControls) {
    open();
    const char* hidden[] = {"OptProbab", "OptDisper", "OptTrust", "Label21"};
    const char* visible[] = {"ComN",      "ComM",       "ComTysred", "ComBeta",    "ComTkorr",
                             "ComSignal", "BtnSignal",  "OptSignal", "OptSpectr",  "OptSigYsr",
                             "OptSpecSR", "OptGistoGR", "OptGisExp", "Option1",    "Option2",
                             "OptYsred",  "OptS_K_O",   "Check1",    "SbrCommand", "StartCommand",
                             "C_K_O_Command", "ExitCommand", "FRM1Label4", "Label12", "Label16",
                             "FRM1Label7", "FRM1Label6", "Label10",  "Label14",    "Label3",
                             "Label5",    "Label19",    "Label20",   "Label18"};
    QWidget* client = ui().client;
    // Returns the named control together with the widget that a click at its centre would reach.
    // childAt() expects the client area's coordinates, hence the mapping of the centre point.
    auto topmostAt = [&](const char* name) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        const QPoint centre = w->mapTo(client, w->rect().center());
        return std::pair{w, client->childAt(centre)};
    };
    for (const char* name : hidden) {
        auto [w, top] = topmostAt(name);
        EXPECT_EQ(top, ui().analyzerScreen) << name;
        // A widget that lies under another still counts as visible in Qt. Both checks together
        // show that the four are covered by stacking order and were not hidden.
        EXPECT_TRUE(w->isVisible()) << name;
    }
    for (const char* name : visible) {
        auto [w, top] = topmostAt(name);
        // childAt() returns the innermost widget. For an editable combo box that can be its inner
        // line edit, so a descendant of the control counts as the control itself.
        EXPECT_TRUE(top == w || w->isAncestorOf(top)) << name << " is covered by "
                                                      << (top ? top->objectName().toStdString() : "");
    }
}

TEST_F(MainWindowTest, ColoursOfTheBench) {
    open();
    const QImage image = ui().client->grab().toImage();
    struct Spot {
        const char* what;
        int x, y;  // twips in the client area
        QColor colour;
    };
    const std::vector<Spot> spots = {
        {"window background", 6000, 600, QColor(0, 128, 128)},
        {"screen area", 5000, 4500, QColor(192, 192, 192)},
        {"panel", 1000, 1800, QColor(0, 192, 192)},
        {"read-out", 8520 + 2310 + 500, 4275 + 480 + 200, QColor(255, 255, 255)},
        {"line generator-averager", 6000, 1200, QColor(0, 0, 255)},
        {"line averager-read-outs", 10200, 3300, QColor(0, 0, 255)},
    };
    for (const Spot& s : spots) {
        // The colours have to match exactly, so a new spot should lie well inside its area; on a
        // border or on text the pixel may belong to something else.
        EXPECT_EQ(image.pixelColor(twips(s.x), twips(s.y)), s.colour) << s.what;
    }
    // Text colours are read from the palette, since the edges of drawn letters are blended with
    // the background and a fixed pixel would depend on the font.
    EXPECT_EQ(ui().client->palette().color(QPalette::WindowText), QColor(64, 0, 64));
    EXPECT_EQ(window->findChild<QLabel*>("Label19")->palette().color(QPalette::WindowText),
              QColor(0, 0, 64));
}

TEST_F(MainWindowTest, TabFollowsTheKeyboardOrder) {
    open();
    // Tab is sent to whichever widget has the focus at that moment, not to the starting one,
    // because each step moves the focus on. The starting control is not recorded, so it appears in
    // the list only when the walk comes round to it again.
    auto walk = [&](QWidget* from, int steps) {
        QStringList names;
        from->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    // Disabled controls are skipped.
    EXPECT_EQ(walk(ui().nList, 14),
              (QStringList{"OptSignal", "OptSpectr", "ComTysred", "StartCommand", "ComM", "ComTkorr",
                           "FRM1Pic", "Check1", "SbrCommand", "ComBeta", "ExitCommand",
                           "C_K_O_Command", "BtnSignal", "ComN"}));

    // With everything enabled the circle grows from 14 stops to 26: the kind list and the eleven
    // displays closed at the start join it. A focusable control added to the window changes both
    // lists and both step counts.
    ui().kindList->setEnabled(true);
    for (QRadioButton* option : ui().options()) option->setEnabled(true);
    EXPECT_EQ(walk(ui().kindList, 26),
              (QStringList{"ComN",       "OptSignal",  "OptSpectr", "ComTysred",  "OptProbab",
                           "OptTrust",   "StartCommand", "ComM",    "ComTkorr",   "FRM1Pic",
                           "Check1",     "SbrCommand", "OptDisper", "ComBeta",    "OptGistoGR",
                           "OptS_K_O",   "OptYsred",   "ExitCommand", "C_K_O_Command", "OptGisExp",
                           "BtnSignal",  "OptSpecSR",  "OptSigYsr", "Option1",    "Option2",
                           "ComSignal"}));
}

TEST_F(MainWindowTest, TypingIntoAListShowsTheGuardOncePerKey) {
    open();
    ui().kindList->setEnabled(true);
    struct Case {
        QComboBox* box;
        QString keys;
        QString textAfter;
        // The value is set to 1 before the keys so that a drop to 0 can be told from a study that
        // was never ready.
        std::int16_t studyReadyAfter;  // StudyReady is 1 before typing
    };
    // The expected texts show two kinds of list. In the first four the typed characters stay, so
    // "256" and "12" give "25612". In correlationTimeList and stepList the text ends as "1"
    // whatever the case types. Of the six, only typing into stepList also clears StudyReady.
    const std::vector<Case> cases = {
        {ui().nList, "7", " 167", 1},
        {ui().mList, "12", "25612", 1},
        {ui().betaList, "5", "0,85", 1},
        {ui().kindList, "x", "Гауссовx", 1},
        {ui().correlationTimeList, "30", "1", 1},
        {ui().stepList, "4", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        const QString before = c.box->currentText();
        // The list of messages is emptied for each box, so that the counts below belong to this
        // box alone.
        shown.clear();
        // The kind list is closed on the bench; its guard is tested as if open.
        c.box->setEnabled(true);
        // Focus given with Qt::OtherFocusReason does not select the text, as focus by Tab does in
        // a line edit. The keys are therefore added at the caret, and " 16" with "7" becomes "
        // 167" and not "7".
        c.box->setFocus(Qt::OtherFocusReason);
        state->StudyReady = 1;
        QTest::keyClicks(c.box, c.keys);
        EXPECT_EQ(c.box->currentText(), c.textAfter);
        // One message is expected for each key and not for each entry: "12" and "30" have to give
        // two messages, the other cases one.
        EXPECT_EQ(texts(), QStringList(QList<QString>(c.keys.size(), kKeyboard)));
        EXPECT_EQ(state->StudyReady, c.studyReadyAfter);

        // A key that changes nothing, and the program's own change of the
        // text, pass the guard.
        QTest::keyClick(c.box, Qt::Key_End);
        // Puts the start text back by program. The count that follows would be one too high if the
        // guard took this for typing.
        c.box->setEditText(before);
        EXPECT_EQ(shown.size(), static_cast<std::size_t>(c.keys.size()));
    }
    expectNormalPointer();
}

TEST_F(MainWindowTest, DeletingAndReplacingTextCountAsTyping) {
    open();
    ui().nList->setFocus(Qt::OtherFocusReason);
    // The caret stands at the end of " 16", so Backspace removes the 6 and leaves the leading
    // space in place.
    QTest::keyClick(ui().nList, Qt::Key_Backspace);
    EXPECT_EQ(ui().nList->currentText(), QStringLiteral(" 1"));
    EXPECT_EQ(texts(), QStringList{kKeyboard});

    // Selecting changes nothing; typing over the selection is one change.
    QTest::keyClick(ui().nList, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(shown.size(), 1u);
    // Replacing " 1" by "9" removes two characters and adds one, yet it reaches the guard as a
    // single change, so the count goes from 1 to 2.
    QTest::keyClicks(ui().nList, "9");
    EXPECT_EQ(ui().nList->currentText(), QStringLiteral("9"));
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(MainWindowTest, ChoosingAnItemClearsTheStudyWithoutTheGuard) {
    open();
    struct Case {
        QComboBox* box;
        int index;
        QString textAfter;
        std::int16_t studyReadyAfter;
    };
    // Choosing a beta is the one case that leaves StudyReady at 1; the other four choices clear
    // it. The chosen text replaces the padded start text, so nList then shows "8" without a
    // leading space.
    const std::vector<Case> cases = {
        {ui().nList, 3, "8", 0},       {ui().mList, 9, "512", 0},   {ui().stepList, 2, "12", 0},
        {ui().correlationTimeList, 2, "100", 0}, {ui().betaList, 1, "0,98", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        state->StudyReady = 1;
        choose(c.box, c.index);
        EXPECT_EQ(c.box->currentText(), c.textAfter);
        EXPECT_EQ(state->StudyReady, c.studyReadyAfter);
        if (c.box != ui().betaList) {
            EXPECT_TRUE(shown.empty());
        }
    }
    // The item chosen by the arrow keys is a choice as well.
    state->StudyReady = 1;
    // The loop above left nList on index 3, "8", so one step down reaches index 4, "16".
    // Reordering the cases so that nList ends elsewhere would change the expected text.
    ui().nList->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(ui().nList, Qt::Key_Down);
    EXPECT_EQ(ui().nList->currentText(), QStringLiteral("16"));
    EXPECT_EQ(state->StudyReady, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainWindowTest, LeavingTheCorrelationTimeClearsTheStudy) {
    open();
    struct Case {
        const char* what;
        QComboBox* box;
        std::function<void()> leave;
        std::int16_t studyReadyAfter;
    };
    // Opening the list's own drop-down does not count as leaving it, so StudyReady stays 1 there.
    // The click elsewhere also starts a new signal, but that alone keeps StudyReady, as the test
    // of Start shows; the 0 comes from the lost focus. The last case tabs from mList into
    // correlationTimeList: entering that list clears nothing.
    const std::vector<Case> cases = {
        {"Tab", ui().correlationTimeList, [&] { QTest::keyClick(ui().correlationTimeList, Qt::Key_Tab); }, 0},
        {"Shift+Tab", ui().correlationTimeList, [&] { QTest::keyClick(ui().correlationTimeList, Qt::Key_Backtab); }, 0},
        {"click elsewhere", ui().correlationTimeList,
         [&] { QTest::mouseClick(ui().generateButton, Qt::LeftButton); }, 0},
        {"own list opened and closed", ui().correlationTimeList,
         [&] {
             ui().correlationTimeList->showPopup();
             ui().correlationTimeList->hidePopup();
         },
         1},
        {"Tab out of another list", ui().mList, [&] { QTest::keyClick(ui().mList, Qt::Key_Tab); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.box->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.box);
        // Has to come after setFocus(). Moving the focus away from correlationTimeList is itself a
        // leave that clears StudyReady, and it would wipe a value set earlier, for instance when
        // the last case moves on to mList.
        state->StudyReady = 1;
        c.leave();
        EXPECT_EQ(state->StudyReady, c.studyReadyAfter);
    }
}

// A list left with Enter or Tab while it shows the text of one of its items
// has not had that item chosen.
TEST_F(MainWindowTest, LeavingAListShowingAnItemTextIsNoChoice) {
    open();
    ui().kindList->setEnabled(true);
    // nList and stepList are left out because their padded start texts match no item, which the
    // ASSERT_NE below demands.
    for (QComboBox* box : {ui().mList, ui().betaList, ui().correlationTimeList, ui().kindList}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString text = box->currentText();
        ASSERT_NE(box->findText(text), -1);
        // Serves as a marker: choosing a signal kind clears this histogram, so a 1 that survives
        // shows that leaving kindList was not taken for a choice.
        state->ProcessHistogram[0] = 1;
        box->setFocus(Qt::OtherFocusReason);
        // Set after the focus has moved. Tab out of mList lands in correlationTimeList, and giving
        // betaList the focus in the next round leaves that list again, which clears StudyReady.
        state->StudyReady = 1;
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), box);
        EXPECT_EQ(state->StudyReady, box == ui().correlationTimeList ? 0 : 1);
        EXPECT_EQ(state->ProcessHistogram[0], 1.0f);
        EXPECT_EQ(box->currentText(), text);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainWindowTest, ChoosingASignalKindClearsHistogramsAndSetsCorrelationTime) {
    open();
    ui().kindList->setEnabled(true);
    struct Case {
        int index;
        bool correlationTimeEnabled;
    };
    // Kind 0, the Gaussian one, comes twice and each time after another kind, so the test sees the
    // correlation time being opened again and not merely staying open.
    for (const Case& c : {Case{3, false}, Case{1, false}, Case{0, true}, Case{2, false}, Case{0, true}}) {
        SCOPED_TRACE(c.index);
        // Both arrays are filled past the 64 cleared bins with values other than zero. Bins 0 to
        // 63 must become 0 while bin 64 keeps its 2.5 or 7, so clearing one bin too many or too
        // few is noticed.
        for (int i = 0; i < 100; ++i) state->ProcessHistogram[i] = 2.5f;
        for (int i = 0; i <= 64; ++i) state->EstimateHistogram[i] = 7;
        state->StudyReady = 1;
        // The bench keeps the list closed; its rule is tested as if open.
        ui().kindList->setEnabled(true);
        choose(ui().kindList, c.index);
        for (int i = 0; i <= 63; ++i) {
            ASSERT_EQ(state->ProcessHistogram[i], 0.0f) << i;
            ASSERT_EQ(state->EstimateHistogram[i], 0) << i;
        }
        // Only the first 64 bins are cleared.
        EXPECT_EQ(state->ProcessHistogram[64], 2.5f);
        EXPECT_EQ(state->ProcessHistogram[99], 2.5f);
        EXPECT_EQ(state->EstimateHistogram[64], 7);
        EXPECT_EQ(state->StudyReady, 0);
        EXPECT_EQ(ui().correlationTimeList->isEnabled(), c.correlationTimeEnabled);
    }
    EXPECT_TRUE(shown.empty());
}

// Each kind item carries its kind, and the window decides by the item whose
// text the list shows when a kind is chosen: a text that is no item's
// (typed into the list) is no Gaussian signal, whichever item was current.
TEST_F(MainWindowTest, CorrelationTimeFollowsTheKindOfTheShownItem) {
    open();
    ui().kindList->setEnabled(true);
    // The order is that of the items in the list, since each entry is compared with the data of
    // the item at the same index.
    const std::int16_t kinds[] = {KindGaussian, KindFlicker, KindZeroDc, KindUniform};
    ASSERT_EQ(ui().kindList->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ui().kindList->itemData(i).toInt(), kinds[i]) << i;

    struct Case {
        int current;  // the item chosen before
        QString shown;
        bool correlationTimeEnabled;
    };
    // The third case has the flicker item current but shows the Gaussian text, and the correlation
    // time opens: the text decides. The second differs from the item's text only in its first
    // letter's case and does not count as Gaussian.
    const std::vector<Case> cases = {
        {0, QStringLiteral("Гауссовx"), false},
        {0, QStringLiteral("гауссов"), false},
        {1, QStringLiteral("Гауссов"), true},
        {0, QStringLiteral("Равн.распр."), false},
        {3, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        ui().kindList->setEnabled(true);
        // Brings the list to a known start. In the first four cases this choice sets
        // correlationTimeList to the opposite of the expected result, so the signal below has to
        // change it.
        choose(ui().kindList, c.current);
        ui().kindList->setEditText(c.shown);
        ASSERT_EQ(ui().kindList->currentIndex(), c.current);
        // The signal is emitted directly because a real choice would first replace the shown text
        // by the item's own, and the mismatch under test would be gone.
        emit ui().kindList->activated(c.current);
        EXPECT_EQ(ui().correlationTimeList->isEnabled(), c.correlationTimeEnabled);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainWindowTest, StartGeneratesAndClosesTheDisplaysOfTheAveraging) {
    open();
    struct Case {
        DisplayCode displayMode;
        bool chartShown;
    };
    ui().averageButton->click();
    ASSERT_TRUE(window->model().hasAveraged());
    for (const Case& c : {Case{ModeNone, false}, Case{ModeSignal, true}, Case{ModeSpectrum, true}, Case{ModeMean, false},
                          Case{ModeCoverage3, false}}) {
        SCOPED_TRACE(c.displayMode);
        // With the chart window unloaded first, one found after the click must have been opened by
        // this Start and cannot be left from the round before.
        window->unloadGraphWindow();
        // Every display is opened by hand, so that the eleven closed by Start are seen to change.
        // DisplayMode is then written straight into the state, which spares a click on the option
        // with effects of its own.
        for (QRadioButton* option : ui().options()) option->setEnabled(true);
        state->DisplayMode = c.displayMode;
        state->StudyReady = 1;
        // A full copy is needed, because Start writes its new signal into the same state object.
        const auto before = std::make_unique<ExperimentState>(*state);

        QTest::mouseClick(ui().generateButton, Qt::LeftButton);

        for (QRadioButton* option : ui().options()) {
            EXPECT_EQ(option->isEnabled(), option == ui().signalOption || option == ui().spectrumOption)
                << option->objectName().toStdString();
        }
        // The signal must be a new one, while the true mean, StudyReady and the averaging results
        // stay. Start thus closes the displays of an averaging without discarding the averaging
        // itself.
        EXPECT_FALSE(state->SignalBuffer == before->SignalBuffer);
        EXPECT_NEAR(peakAroundMean(*state), 44.0f, 44.0f * 1e-6f);
        EXPECT_EQ(state->TrueMean, before->TrueMean);
        EXPECT_EQ(state->StudyReady, 1);
        EXPECT_EQ(window->model().hasAveraged(), true);
        EXPECT_EQ(state->DisplayMode, c.displayMode);
        GrForm* chart = window->graphWindow();
        EXPECT_EQ(chart != nullptr, c.chartShown);
        if (chart) {
            EXPECT_TRUE(chart->isVisible());
        }
        EXPECT_TRUE(shown.empty());
        expectNormalPointer();
    }
}

TEST_F(MainWindowTest, TypedCorrelationTimeMakesStartFailAndKeepsTheSignal) {
    open();
    // Results of an averaging, whose displays must stay offered.
    ui().averageButton->click();
    // Without the displays opened by the averaging the comparison at the end would cover only the
    // two source displays, so the test stops here if they are still closed.
    ASSERT_TRUE(ui().distributionOption->isEnabled());
    const auto before = std::make_unique<ExperimentState>(*state);
    std::vector<bool> offered;
    for (QRadioButton* option : ui().options()) offered.push_back(option->isEnabled());

    ui().correlationTimeList->setFocus(Qt::OtherFocusReason);
    // The typed "3" ends as "1", which is none of the offered times 10, 30 and 100. This gives two
    // messages in order: the guard's at the key, then the failed generation's at the click.
    QTest::keyClicks(ui().correlationTimeList, "3");
    ASSERT_EQ(ui().correlationTimeList->currentText(), QStringLiteral("1"));
    QTest::mouseClick(ui().generateButton, Qt::LeftButton);

    EXPECT_EQ(texts(), (QStringList{kKeyboard, kGeneration}));
    // The failure is shown under the busy pointer, which is gone afterwards.
    EXPECT_TRUE(shown.back().busy);
    expectNormalPointer();
    EXPECT_TRUE(state->SignalBuffer == before->SignalBuffer);
    // The refused value does reach the state: CorrelationTime is 1 although the signal kept in the
    // buffer was made with 10.
    EXPECT_EQ(state->CorrelationTime, 1);
    // The earlier signal stays, and every display of it and of its results.
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(ui().options()[i]->isEnabled(), offered[i]) << ui().options()[i]->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, StartUpGoesOnWhenTheFirstSignalFails) {
    // A data folder that does not exist takes the place of the usual one, so the generation during
    // start-up fails. What follows shows that the remaining steps still run: the default counts
    // are set, the window appears and the true mean is written.
    open("/nonexistent-coefficients");
    EXPECT_EQ(texts(), QStringList{kGeneration});
    EXPECT_TRUE(shown.front().busy);
    expectNormalPointer();
    EXPECT_TRUE(allZero(*state));
    EXPECT_EQ(state->PointCount, 5);
    EXPECT_EQ(state->SampleCount, 256);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(ui().trueMeanReadout->text().isEmpty());
}

TEST_F(MainWindowTest, ChartWindowLoadsOverTheScreenAreaAndUnloadsWhenClosed) {
    open();
    window->showGraph();
    expectNormalPointer();
    // QPointer turns null when its object is destroyed, which lets the test tell a chart that is
    // merely closed from one that is gone.
    QPointer<GrForm> chart = window->graphWindow();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->objectName(), QStringLiteral("GrForm"));
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("   ГРАФИКИ"));
    EXPECT_TRUE(chart->isWindow());
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(chart->windowFlags() & Qt::WindowStaysOnTopHint);
    // FRM1Pic lies at 2040, 2520 and measures 6030 × 4200 twips: the window
    // goes 2040 right of the main window's corner, down to FRM1Pic's top as
    // it lies on the screen, and is (6030 + 65) × (4200 + 45) twips large.
    const QPoint corner = window->frameGeometry().topLeft();
    // At 15 twips a pixel, 2040 gives 136. The x position counts from the outer corner of the main
    // window's frame, whereas y is the screen position of the analyzer area itself.
    EXPECT_EQ(chart->pos(), QPoint(corner.x() + 136, ui().analyzerScreen->mapToGlobal(QPoint(0, 0)).y()));
    // (6030 + 65) / 15 is 406.3, taken as 406, and (4200 + 45) / 15 is 283.
    EXPECT_EQ(chart->frameGeometry().size(), QSize(406, 283));  // outer size

    window->showGraph();
    EXPECT_EQ(window->graphWindow(), chart.data());

    chart->close();
    // The main window drops its pointer as soon as the chart closes; the object itself lives until
    // its deferred deletion is handled. No event loop runs between these lines, so the test sends
    // that event itself.
    EXPECT_EQ(window->graphWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chart.isNull());

    window->showGraph();
    ASSERT_NE(window->graphWindow(), nullptr);
    EXPECT_NE(window->graphWindow(), chart.data());
}

TEST_F(MainWindowTest, CoverageWindowLoadsOnTopWithoutTitle) {
    open();
    QPointer<GistoGR> coverage = window->loadCoverageWindow();
    ASSERT_NE(coverage, nullptr);
    EXPECT_EQ(window->coverageWindow(), coverage.data());
    // A second call returns the window already loaded and makes no other. Loading does not show it
    // either, as the check of isVisible() below demands; showing is a separate step for the
    // caller.
    EXPECT_EQ(window->loadCoverageWindow(), coverage.data());
    EXPECT_EQ(coverage->objectName(), QStringLiteral("GistoGR"));
    EXPECT_TRUE(coverage->windowTitle().isEmpty());
    EXPECT_TRUE(coverage->isWindow());
    EXPECT_FALSE(coverage->isVisible());
    EXPECT_TRUE(coverage->windowFlags() & Qt::WindowStaysOnTopHint);

    window->unloadCoverageWindow();
    EXPECT_EQ(window->coverageWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(coverage.isNull());
    window->unloadCoverageWindow();  // nothing loaded: no effect
}

TEST_F(MainWindowTest, ClosingTheMainWindowClosesBothResultWindows) {
    struct Case {
        const char* how;
        std::function<void(MainWindow&)> close;
    };
    // Esc is sent to nList and not to the window, so the key has to find its way from a focused
    // list to the main window, as it does for a user.
    const std::vector<Case> cases = {
        {"Esc", [](MainWindow& w) { QTest::keyClick(w.controls().nList, Qt::Key_Escape); }},
        {"Выход", [](MainWindow& w) { QTest::mouseClick(w.controls().exitButton, Qt::LeftButton); }},
        {"close box", [](MainWindow& w) { w.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        state = std::make_unique<ExperimentState>();
        open();
        window->showGraph();
        window->loadCoverageWindow()->show();
        QPointer<GrForm> chart = window->graphWindow();
        QPointer<GistoGR> coverage = window->coverageWindow();
        ASSERT_TRUE(chart && coverage);

        c.close(*window);

        EXPECT_FALSE(window->isVisible());
        // Both pointers must be gone as soon as the main window has closed, before the deferred
        // deletions below destroy the two objects.
        EXPECT_EQ(window->graphWindow(), nullptr);
        EXPECT_EQ(window->coverageWindow(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(chart.isNull());
        EXPECT_TRUE(coverage.isNull());
        expectNormalPointer();

        // "Выход" on a closed window finds nothing left to close.
        ui().exitButton->click();
        EXPECT_FALSE(window->isVisible());
    }
}

// Significant digits of a number in the general form ("0,004567891" has 7).
int significantDigits(const QString& text) {
    // Cuts off an exponent, then the sign and the comma, then the leading zeros: "-1,25E-05"
    // becomes "-1,25", then "125", and counts 3. Zeros at the end do count, and a plain "0" gives
    // 0.
    QString mantissa = text.trimmed().section(QLatin1Char('E'), 0, 0);
    mantissa.remove(QLatin1Char('-')).remove(QLatin1Char(','));
    while (mantissa.startsWith(QLatin1Char('0'))) mantissa.remove(0, 1);
    return static_cast<int>(mantissa.size());
}

TEST_F(MainWindowTest, VarianceReadOutsShowSevenSignificantDigitsAsTheOthers) {
    open();
    // Several runs, so that the variances come with many digits.
    int longForm = 0;
    // 7 is no item of the list. setEditText() changes the text by program, which passes the
    // keyboard guard, so shown stays empty.
    for (const char* n : {"16", "64", "7"}) {
        ui().nList->setEditText(QString::fromLatin1(n));
        QTest::mouseClick(ui().averageButton, Qt::LeftButton);
        // The streamed text is evaluated only when the check fails, and then shown holds at least
        // one message, so front() has something to return.
        ASSERT_TRUE(shown.empty()) << shown.front().text.toStdString();
        const std::pair<QLabel*, double> readOuts[] = {{ui().varianceReadout, state->VarianceEstimate},
                                                       {ui().varianceOfVarianceReadout, state->VarianceOfVariance}};
        for (const auto& [readOut, value] : readOuts) {
            SCOPED_TRACE(readOut->objectName().toStdString() + " " + n);
            const QString text = readOut->text();
            EXPECT_LE(significantDigits(text), 7) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1Char('.')));
            // Rounded, not cut: the nearest 7-digit number to the value.
            const auto shownValue = parseNumber(text.toStdString());
            ASSERT_TRUE(shownValue.has_value()) << text.toStdString();
            // Rounding to seven digits errs by at most half a unit of the last one. For 1.2345678
            // the limit is about 0.00000062: the rounded 1,234568 is off by 0.0000002 and passes,
            // while the cut 1,234567 is off by 0.0000008 and fails.
            EXPECT_NEAR(*shownValue, value, 5e-7 * std::fabs(value));
            // Seven digits behind a leading "0," take nine characters. Counting the longer forms
            // shows that at least one value really had digits to round away; with short values
            // only, the checks above would prove little.
            longForm += formatGeneral(value).size() > 9;
        }
        // The float read-outs beside them keep their form.
        EXPECT_EQ(ui().meanReadout->text().toStdString(), formatGeneral(state->GrandMean));
    }
    // The values themselves have more digits than the window shows.
    EXPECT_GT(longForm, 0);
}

TEST_F(MainWindowTest, EscClosesTheAboutWindow) {
    open();
    for (bool onOk : {false, true}) {
        SCOPED_TRACE(onOk ? "focus on OK" : "focus on the window");
        ui().aboutItem->trigger();
        QPointer<About> about = window->aboutWindow();
        ASSERT_FALSE(about.isNull());
        // The window has to be on the screen before it can be given the focus and a key, so the
        // test waits for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        // Both arms are cast to QWidget*, because the conditional operator finds no common type
        // for a button and an About pointer.
        QWidget* target = onOk ? static_cast<QWidget*>(about->okButton()) : static_cast<QWidget*>(about.data());
        target->setFocus(Qt::OtherFocusReason);
        // Esc sent to a control of the main window closes the whole bench, so here the key has to
        // end at the About window, with the focus on either target.
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull() || !about->isVisible());
        // The bench stays.
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(MainWindowTest, EscWithAnOpenDropDownListClosesOnlyTheList) {
    open();
    ui().correlationTimeList->setFocus(Qt::OtherFocusReason);
    ui().correlationTimeList->showPopup();
    QWidget* list = ui().correlationTimeList->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // The key goes to the open drop-down, which holds the keyboard while it is shown. With the
    // list closed, the same key would close the main window.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui().correlationTimeList->currentText(), QStringLiteral("10"));
}

}  // namespace
}  // namespace estlab
