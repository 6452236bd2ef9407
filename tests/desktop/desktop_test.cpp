// SPDX-License-Identifier: GPL-3.0-or-later
// The bench on a real X desktop with a window manager: what offscreen
// rendering cannot show, namely stacking, frames, focus, popups and the
// titles the window manager draws. Run by scripts/desktop.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/main/about.h"
#include "ui/platform/chart.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "ui/results/placement.h"
#include "core/state.h"
#include "ui/common/style.h"

namespace estlab {
namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// A property of a window as the X server holds it.
QByteArray property(xcb_window_t window, const char* name, xcb_atom_t type) {
    xcb_connection_t* c = connection();
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(name), type, 0, 1 << 16), nullptr);
    QByteArray out;
    if (reply) {
        out = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return out;
}

// The window manager's stacking of the mapped top-level windows, bottom to top.
std::vector<xcb_window_t> stacking() {
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray ids = property(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> out(static_cast<std::size_t>(ids.size()) / sizeof(xcb_window_t));
    std::memcpy(out.data(), ids.constData(), out.size() * sizeof(xcb_window_t));
    return out;
}

// Place of a window in the stacking, -1 when it is not there.
int level(const QWidget* w) {
    const std::vector<xcb_window_t> order = stacking();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == static_cast<xcb_window_t>(w->winId())) return static_cast<int>(i);
    }
    return -1;
}

// A key pressed on the real keyboard of the desktop.
void pressKey(const char* key) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)}), 0);
}

// The window manager has framed the window (it shows a title bar).
bool framed(const QWidget* w) { return w->frameGeometry().top() < w->geometry().top(); }

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(connection(), nullptr) << "these tests need an X desktop (scripts/desktop)";
        SetMessageHandler([this](QWidget*, const QString& text) { shown << text; });
        state = std::make_unique<ExperimentState>();
        window = std::make_unique<MainWindow>(*state, StartupOptions{20241214, ESTLAB_DATA_DIR});
        window->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return framed(window.get()) || window->isMaximized(); }));
    }

    void TearDown() override {
        if (about()) about()->close();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageHandler(nullptr);
    }

    const MainControls& ui() const { return window->controls(); }
    About* about() const { return window ? window->aboutWindow() : nullptr; }

    void average() {
        QTest::mouseClick(ui().averageButton, Qt::LeftButton);
        ASSERT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    }

    // Waits until a result window is shown, framed and placed for good.
    void settle(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return framed(w); }));
        QTest::qWait(300);
    }

    std::unique_ptr<ExperimentState> state;
    std::unique_ptr<MainWindow> window;
    QStringList shown;
};

TEST_F(DesktopTest, EscInAnOpenDropDownListClosesOnlyTheList) {
    for (QComboBox* box : {ui().nList, ui().correlationTimeList}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus(Qt::MouseFocusReason);
        pressKey("alt+Down");
        QWidget* list = box->view()->window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        pressKey("Escape");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
        // The fault closed the program about a second after the list.
        QTest::qWait(1500);
        EXPECT_TRUE(window->isVisible());
    }
    // With no list open, Esc still presses "Выход".
    pressKey("Escape");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
}

TEST_F(DesktopTest, MessageBoxesAndTheAboutWindowStandAboveTheResultWindows) {
    QTest::mouseClick(ui().signalOption, Qt::LeftButton);
    GrForm* chart = window->graphWindow();
    settle(chart);

    // A real box, looked at while it waits for its OK.
    SetMessageHandler(nullptr);
    int boxAbove = -1;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || level(box) < 0) return;
        boxAbove = level(box) > level(chart) ? 1 : 0;
        box->accept();
    });
    look.start(100);
    window->activateWindow();
    ui().helpItem->trigger();  // F1: "Нету"
    look.stop();
    EXPECT_EQ(boxAbove, 1);

    ui().aboutItem->trigger();
    ASSERT_NE(about(), nullptr);
    settle(about());
    EXPECT_GT(level(about()), level(chart));
    // Back to the chart, which comes up over it; "О программе" brings it
    // forward again.
    chart->raise();
    chart->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return level(chart) > level(about()); }));
    ui().aboutItem->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return level(about()) > level(chart); }));
}

TEST_F(DesktopTest, ResultWindowsLieOverTheScreenAreaAndFillTheirClientArea) {
    const QRect pic(ui().analyzerScreen->mapToGlobal(QPoint(0, 0)), ui().analyzerScreen->size());
    const QRect reset(ui().resetButton->mapToGlobal(QPoint(0, 0)), ui().resetButton->size());
    auto checkPlace = [&](QWidget* w) {
        const QRect place = ResultWindowPlace(window->resultHost());
        EXPECT_EQ(place.top(), pic.top());
        EXPECT_EQ(w->frameGeometry(), place);
        EXPECT_FALSE(w->frameGeometry().intersects(reset));
    };

    QTest::mouseClick(ui().signalOption, Qt::LeftButton);
    GrForm* chart = window->graphWindow();
    settle(chart);
    checkPlace(chart);
    // The first drawing already fills the client area.
    EXPECT_EQ(chart->chartAdapter()->geometry(), chart->rect());

    average();
    QTest::mouseClick(ui().coverageConfidenceOption, Qt::LeftButton);
    GistoGR* coverage = window->coverageWindow();
    settle(coverage);
    checkPlace(coverage);
    EXPECT_EQ(coverage->pictureWidget()->geometry(), coverage->rect());
    EXPECT_EQ(coverage->picture().size(), coverage->size());
}

TEST_F(DesktopTest, ACoverageWindowReopenedByTheAveragingShowsNoTitle) {
    average();
    QTest::mouseClick(ui().coverage1Option, Qt::LeftButton);
    settle(window->coverageWindow());
    EXPECT_EQ(property(window->coverageWindow()->winId(), "_NET_WM_NAME", XCB_ATOM_ANY),
              QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (С.К.О.)").toUtf8());

    window->coverageWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->coverageWindow() == nullptr; }));
    window->activateWindow();
    average();
    GistoGR* reopened = window->coverageWindow();
    settle(reopened);
    EXPECT_TRUE(reopened->windowTitle().isEmpty());
    // Neither the program's name nor the window manager's "Unnamed Window".
    EXPECT_EQ(property(reopened->winId(), "_NET_WM_NAME", XCB_ATOM_ANY), QByteArray(" "));
}

TEST_F(DesktopTest, TheBenchAtTheScreensScaleShowsWholeMaximisedAndRestored) {
    // The bench as the program lays it out on this screen.
    window.reset();
    const BenchScale before = CurrentBenchScale();
    const QFont fontBefore = QApplication::font();
    SetBenchScale(BenchScaleFor(*QGuiApplication::primaryScreen()));
    ApplyProgramStyle(*qApp);
    window = std::make_unique<MainWindow>(*state, StartupOptions{20241214, ESTLAB_DATA_DIR});
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    auto scroll = window->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    ASSERT_NE(scroll, nullptr);
    // Every control lies whole in the window's client area, on the screen.
    auto expectWhole = [&](const char* state) {
        SCOPED_TRACE(state);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible();
        }, 2000));
        const QRect shown(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        for (QWidget* w : ui().client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place(w->mapToGlobal(QPoint(0, 0)), w->size());
            EXPECT_TRUE(shown.contains(place)) << w->objectName().toStdString();
            EXPECT_TRUE(free.contains(place)) << w->objectName().toStdString();
        }
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    expectWhole("maximised");
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isMaximized() && framed(window.get()); }));
    QTest::qWait(300);
    // The restored window, its frame and title included, lies on the screen.
    EXPECT_TRUE(free.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    expectWhole("restored");

    window.reset();
    SetBenchScale(before);
    QApplication::setFont(fontBefore);
    ApplyProgramStyle(*qApp);
}

}  // namespace
}  // namespace estlab
