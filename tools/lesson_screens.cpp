// SPDX-License-Identifier: GPL-3.0-or-later
// Walks through one lesson on the bench and saves a screenshot after each
// step, for looking at the program as a student sees it. Messages the
// program shows are printed instead of waiting for OK.
//
// Usage (under an X server, e.g. xvfb-run): lesson_screens OUTPUT_DIR
//
// With --manual it walks the steps the lab manual shows instead and saves
// them under the names the manual's pages use (start.png, …), each cut to
// the part of the screen its caption names (the bench's window, a menu, the
// analyzer with its result window, the averager and its read-outs) at the
// screen's own size, so the manual shows them legibly without scaling. The
// screen is exactly 1024x768, so the pictures come out the same every time
// (scripts/manual-screens runs it on a virtual desktop of that size):
//   lesson_screens --manual OUTPUT_DIR

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractScrollArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/platform/chart.h"
#include "core/datadir.h"
#include "core/coveragepicture.h"
#include "ui/results/chartmenu.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "core/state.h"
#include "ui/common/style.h"

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

estlab::GrForm* chartWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<estlab::GrForm*>(w); form && form->isVisible()) return form;
    }
    return nullptr;
}

QAction* menuItem(estlab::GrForm* form, const QString& text) {
    for (QAction* a : form->contextMenu()->actions()) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

// A step, and for the manual the parts of the screen its picture shows
// (global coordinates), put side by side; none: the whole screen.
struct Step {
    const char* name;
    std::function<void()> run;
    std::function<std::vector<QRect>()> areas = {};
};

// The parts of the screen side by side, on the colour of the first one's
// corner (the bench's background), with a small gap between them.
QPixmap grabSideBySide(QScreen& screen, const std::vector<QRect>& parts) {
    std::vector<QPixmap> pieces;
    int width = 0, height = 0;
    for (const QRect& part : parts) {
        const QRect r = part.intersected(screen.geometry());
        if (r.isEmpty()) return {};
        pieces.push_back(screen.grabWindow(0, r.x(), r.y(), r.width(), r.height()));
        width += r.width();
        height = std::max(height, r.height());
    }
    if (pieces.size() == 1) return pieces.front();
    constexpr int kGap = 8;
    QPixmap whole(width + kGap * static_cast<int>(pieces.size() - 1), height);
    whole.fill(pieces.front().toImage().pixelColor(0, 0));
    QPainter painter(&whole);
    int x = 0;
    for (const QPixmap& piece : pieces) {
        painter.drawPixmap(x, 0, piece);
        x += piece.width() + kGap;
    }
    return whole;
}
using Steps = std::vector<Step>;

// The manual's screen: every picture of the manual is of this size.
constexpr QSize kManualScreen(1024, 768);

// Picks an item of a list as a student does: the item's text is shown and
// the list's own handler runs.
void choose(QComboBox* box, const QString& item) {
    const int i = box->findText(item);
    if (i < 0) {
        std::cerr << "  no item " << item.toStdString() << " in " << box->objectName().toStdString() << "\n";
        return;
    }
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// Switches the theory curve of the open chart on.
void showTheory() {
    if (auto* form = chartWindow()) {
        if (QAction* a = menuItem(form, estlab::kTheoryText); a && !a->isChecked()) a->trigger();
    }
}

// The screen rectangle of a widget, its window frame included for a window.
QRect onScreen(const QWidget* w) {
    if (!w || !w->isVisible()) return {};
    if (w->isWindow()) return w->frameGeometry();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The open menu or context menu, if any.
QRect openPopup() { return onScreen(QApplication::activePopupWidget()); }

// The part of the screen around `r`, `margin` pixels wider on every side.
QRect around(const QRect& r, int margin = 6) { return r.adjusted(-margin, -margin, margin, margin); }

// The steps the manual shows, each saved as NAME.png.
Steps manualSteps(estlab::MainWindow& window) {
    const estlab::MainControls& ui = window.controls();
    auto panel = [&window](const char* name) { return onScreen(window.findChild<QWidget*>(QLatin1String(name))); };
    // The bench's window: its title bar and menu down to its last control.
    auto benchWindow = [&window, &ui]() -> QRect {
        const QRect frame = window.frameGeometry();
        const QRect used(ui.client->mapToGlobal(ui.client->childrenRect().topLeft()), ui.client->childrenRect().size());
        return QRect(frame.topLeft(), around(used, 10).bottomRight()).intersected(frame);
    };
    // The analyzer with the result window over its screen: the display
    // chosen and what it shows.
    auto analyzer = [&window, panel]() -> QRect {
        QRect r = panel("SSPanAnalis");
        if (auto* chart = window.graphWindow(); chart && chart->isVisible()) r |= onScreen(chart);
        if (auto* coverage = window.coverageWindow(); coverage && coverage->isVisible()) r |= onScreen(coverage);
        return around(r);
    };
    // The averager's settings and the read-outs they gave, side by side.
    auto readouts = [panel] {
        return std::vector<QRect>{around(panel("SSPanYsred"), 4), around(panel("SSPanValue"), 4)};
    };
    // The menu bar and the open menu.
    auto menu = [&window]() -> QRect {
        const QRect bar = onScreen(window.menuBar());
        const QRect popup = openPopup();
        return around(QRect(bar.topLeft(), QPoint(std::max(bar.left() + 300, popup.right()), popup.bottom())));
    };
    auto one = [](std::function<QRect()> area) { return [area] { return std::vector<QRect>{area()}; }; };
    auto click = [](QAbstractButton* b) { b->click(); };
    auto closeMenus = [] {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    };
    return {
        {"start", [] {}, one(benchWindow)},
        {"task-menu", [&window, &ui] { window.menuBar()->setActiveAction(ui.tasksMenu->menuAction()); }, one(menu)},
        {"signal",
         [&ui, click, closeMenus] {
             closeMenus();
             click(ui.signalOption);
         },
         one(analyzer)},
        {"spectrum", [&ui, click] { click(ui.spectrumOption); }, one(analyzer)},
        {"averaging",
         [&ui, click] {
             click(ui.resetButton);
             click(ui.averageButton);
         },
         readouts},
        {"averaged-signal", [&ui, click] { click(ui.averagedSignalOption); }, one(analyzer)},
        {"averaged-spectrum", [&ui, click] { click(ui.averagedSpectrumOption); }, one(analyzer)},
        {"mean", [&ui, click] { click(ui.meanOption); }, one(analyzer)},
        {"distribution",
         [&ui, click, closeMenus] {
             closeMenus();
             click(ui.distributionOption);
         },
         one(analyzer)},
        {"coverage-confidence", [&ui, click] { click(ui.coverageConfidenceOption); }, one(analyzer)},
        {"coverage-cursor",
         [&window, &ui, click] {
             click(ui.coverage1Option);
             if (auto* c = window.coverageWindow()) {
                 for (int i = 0; i < 4; ++i) c->stepCursor(estlab::CursorStep::Right);
             }
         },
         one(analyzer)},
        {"task-n",
         [&ui, click] {
             ui.nTaskItem->trigger();
             choose(ui.nList, QStringLiteral("64"));
             choose(ui.stepList, QStringLiteral("1"));
             click(ui.studyButton);
             click(ui.spreadOption);
             showTheory();
         },
         one(analyzer)},
        {"chart-menu",
         [] {
             if (auto* form = chartWindow()) form->showContextMenu(QPoint(220, 140));
         },
         one([analyzer] { return analyzer() | around(openPopup()); })},
        {"task-n-curves",
         [&ui, click, closeMenus] {
             closeMenus();
             click(ui.resetButton);
             click(ui.severalCurvesCheck);
             for (const char* step : {"1", "4", "12"}) {
                 choose(ui.stepList, QString::fromLatin1(step));
                 click(ui.studyButton);
             }
             click(ui.spreadOption);
         },
         one(analyzer)},
        {"task-step",
         [&ui, click] {
             click(ui.severalCurvesCheck);
             click(ui.resetButton);
             ui.stepTaskItem->trigger();
             choose(ui.nList, QStringLiteral("16"));
             click(ui.studyButton);
             click(ui.spreadOption);
             showTheory();
         },
         one(analyzer)},
        {"task-step-curves",
         [&ui, click] {
             click(ui.resetButton);
             click(ui.severalCurvesCheck);
             for (const char* tau : {"10", "30", "100"}) {
                 choose(ui.correlationTimeList, QString::fromLatin1(tau));
                 click(ui.generateButton);
                 click(ui.studyButton);
             }
             click(ui.spreadOption);
         },
         one(analyzer)},
    };
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool manual = argc == 3 && std::string_view(argv[1]) == "--manual";
    if (argc != 2 && !manual) {
        std::cerr << "usage: lesson_screens OUTPUT_DIR\n       lesson_screens --manual OUTPUT_DIR\n";
        return 64;
    }
    if (manual && QGuiApplication::primaryScreen()->size() != kManualScreen) {
        const QSize size = QGuiApplication::primaryScreen()->size();
        std::cerr << "lesson_screens: the manual's pictures are taken on a 1024x768 screen, not "
                  << size.width() << "x" << size.height() << " (scripts/manual-screens makes one)\n";
        return 1;
    }
    estlab::ApplyProgramStyle(app);
    const QString out = QString::fromLocal8Bit(argv[manual ? 2 : 1]);
    QDir().mkpath(out);
    estlab::SetMessageHandler([](QWidget*, const QString& text) {
        std::cout << "  message: " << text.toStdString() << "\n";
    });

    auto state = std::make_unique<estlab::ExperimentState>();
    estlab::StartupOptions options{7, estlab::FindCoefficientDir(estlab::ExecutableDir(argv[0]))};
    estlab::MainWindow window(*state, options);
    window.showMaximized();
    const estlab::MainControls& ui = window.controls();

    auto click = [](QAbstractButton* b) { b->click(); };
    Steps lesson = {
        {"start", [] {}},
        {"generate", [&] { click(ui.generateButton); }},
        {"average", [&] { click(ui.averageButton); }},
        {"signal", [&] { click(ui.signalOption); }},
        {"spectrum", [&] { click(ui.spectrumOption); }},
        {"averaged-signal", [&] { click(ui.averagedSignalOption); }},
        {"averaged-spectrum", [&] { click(ui.averagedSpectrumOption); }},
        {"distribution", [&] { click(ui.distributionOption); }},
        {"variance", [&] { click(ui.varianceOption); }},
        {"confidence", [&] { click(ui.confidenceOption); }},
        {"mean", [&] { click(ui.meanOption); }},
        {"coverage-confidence", [&] { click(ui.coverageConfidenceOption); }},
        {"coverage-1", [&] { click(ui.coverage1Option); }},
        {"coverage-2", [&] { click(ui.coverage2Option); }},
        {"coverage-3-cursor",
         [&] {
             click(ui.coverage3Option);
             if (auto* c = window.coverageWindow()) {
                 for (int i = 0; i < 6; ++i) c->stepCursor(estlab::CursorStep::Right);
             }
         }},
        {"coverage-menu",
         [&] {
             if (auto* c = window.coverageWindow()) c->showContextMenu(QPoint(120, 120));
         }},
        {"task-step-three-curves",
         [&] {
             if (auto* c = window.coverageWindow()) c->contextMenu()->hide();
             ui.stepTaskItem->trigger();
             click(ui.severalCurvesCheck);
             for (int i = 0; i < 3; ++i) click(ui.studyButton);
             ui.spreadOption->click();
         }},
        {"task-n",
         [&] {
             click(ui.severalCurvesCheck);
             ui.nTaskItem->trigger();
             ui.nList->setEditText(QStringLiteral("64"));
             click(ui.studyButton);
             ui.spreadOption->click();
         }},
        {"task-n-theory",
         [&] {
             if (auto* form = chartWindow()) {
                 if (QAction* a = menuItem(form, estlab::kTheoryText)) a->trigger();
             }
         }},
        {"task-n-menu",
         [&] {
             if (auto* form = chartWindow()) form->showContextMenu(QPoint(200, 150));
         }},
        {"task-n-zoom-grid",
         [&] {
             if (auto* form = chartWindow()) {
                 form->contextMenu()->hide();
                 if (QAction* a = menuItem(form, estlab::kGridText)) a->trigger();
                 const QRect r = form->chartAdapter()->rect();
                 form->chartAdapter()->zoomToArea(QRect(r.width() / 8, r.height() / 5, r.width() / 3, r.height() / 2));
             }
         }},
        {"task-n-readout",
         [&] {
             auto* form = chartWindow();
             auto* view = form ? form->chartAdapter()->findChild<QAbstractScrollArea*>() : nullptr;
             if (!view) return;
             const QPoint at = view->viewport()->mapFrom(form->chartAdapter(), form->chartAdapter()->positionOf(0, 20));
             QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QApplication::sendEvent(view->viewport(), &move);
         }},
        {"reset", [&] { click(ui.resetButton); }},
    };
    const Steps steps = manual ? manualSteps(window) : lesson;
    int n = 0;
    for (const Step& step : steps) {
        const char* name = step.name;
        std::cout << name << "\n";
        step.run();
        settle(manual ? 700 : 400);
        const QString file = manual ? QStringLiteral("%1/%2.png").arg(out, QLatin1String(name))
                                    : QStringLiteral("%1/%2-%3.png").arg(out).arg(++n, 2, 10, QLatin1Char('0')).arg(QLatin1String(name));
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap picture =
            step.areas ? grabSideBySide(*screen, step.areas()) : screen->grabWindow(0);
        if (picture.isNull()) {
            std::cerr << "lesson_screens: nothing to show for " << name << "\n";
            return 1;
        }
        if (!picture.save(file)) {
            std::cerr << "lesson_screens: could not write " << file.toStdString() << "\n";
            return 1;
        }
    }
    click(ui.exitButton);
    return 0;
}
