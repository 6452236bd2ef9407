// SPDX-License-Identifier: GPL-3.0-or-later
// Walks through one lesson on the bench and saves a screenshot after each
// step, for looking at the program as a student sees it. Messages the
// program shows are printed instead of waiting for OK.
//
// Usage (under an X server, e.g. xvfb-run): lesson_screens OUTPUT_DIR

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractScrollArea>
#include <QMenu>
#include <QMouseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextStream>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/chart.h"
#include "core/datadir.h"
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

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: lesson_screens OUTPUT_DIR\n";
        return 64;
    }
    estlab::ApplyProgramStyle(app);
    const QString out = QString::fromLocal8Bit(argv[1]);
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
    std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"start", [] {}},
        {"generate", [&] { click(ui.BtnSignal); }},
        {"average", [&] { click(ui.StartCommand); }},
        {"signal", [&] { click(ui.OptSignal); }},
        {"spectrum", [&] { click(ui.OptSpectr); }},
        {"averaged-signal", [&] { click(ui.OptSigYsr); }},
        {"averaged-spectrum", [&] { click(ui.OptSpecSR); }},
        {"distribution", [&] { click(ui.OptProbab); }},
        {"variance", [&] { click(ui.OptDisper); }},
        {"confidence", [&] { click(ui.OptTrust); }},
        {"mean", [&] { click(ui.OptYsred); }},
        {"coverage-confidence", [&] { click(ui.OptGistoGR); }},
        {"coverage-1", [&] { click(ui.OptGisExp); }},
        {"coverage-2", [&] { click(ui.Option1); }},
        {"coverage-3-cursor",
         [&] {
             click(ui.Option2);
             if (auto* c = window.coverageWindow()) {
                 for (int i = 0; i < 6; ++i) c->StepCursor(39);
             }
         }},
        {"coverage-menu",
         [&] {
             if (auto* c = window.coverageWindow()) c->showContextMenu(QPoint(120, 120));
         }},
        {"task-step-three-curves",
         [&] {
             if (auto* c = window.coverageWindow()) c->contextMenu()->hide();
             ui.menyC_K_O_time->trigger();
             click(ui.Check1);
             for (int i = 0; i < 3; ++i) click(ui.C_K_O_Command);
             ui.OptS_K_O->click();
         }},
        {"task-n",
         [&] {
             click(ui.Check1);
             ui.menyC_K_O_n->trigger();
             ui.ComN->setEditText(QStringLiteral("64"));
             click(ui.C_K_O_Command);
             ui.OptS_K_O->click();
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
                 const QRect r = form->Graph1()->rect();
                 form->Graph1()->zoomToArea(QRect(r.width() / 8, r.height() / 5, r.width() / 3, r.height() / 2));
             }
         }},
        {"task-n-readout",
         [&] {
             auto* form = chartWindow();
             auto* view = form ? form->Graph1()->findChild<QAbstractScrollArea*>() : nullptr;
             if (!view) return;
             const QPoint at = view->viewport()->mapFrom(form->Graph1(), form->Graph1()->positionOf(0, 20));
             QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QApplication::sendEvent(view->viewport(), &move);
         }},
        {"reset", [&] { click(ui.SbrCommand); }},
    };
    int n = 0;
    for (auto& [name, step] : steps) {
        std::cout << name << "\n";
        step();
        settle(400);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(out).arg(++n, 2, 10, QLatin1Char('0')).arg(QLatin1String(name));
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    }
    click(ui.ExitCommand);
    return 0;
}
