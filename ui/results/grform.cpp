// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/grform.h"

#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>
#include <exception>
#include <string>

#include "core/benchsession.h"
#include "core/chartcontent.h"
#include "core/spectrum.h"
#include "ui/platform/chart.h"
#include "ui/results/chartmenu.h"
#include "core/errors.h"
#include "ui/common/messages.h"
#include "core/numtext.h"
#include "core/scopeexit.h"
#include "ui/results/resulthost.h"
#include "ui/common/style.h"
#include "core/theory.h"

namespace estlab {

GrForm::GrForm(ResultHost& host, QWidget* parent) : ResultWindow(host, QStringLiteral("GrForm"), parent) {
    setWindowTitle(QStringLiteral("   ГРАФИКИ"));
    resize(twips(5790), twips(3375));

    graph_ = new ChartAdapter(this);
    graph_->setObjectName(QStringLiteral("Graph1"));
    graph_->setGeometry(twipRect(0, 0, 5775, 3375));

    QPushButton* command = makePlaceButton(this);
    command->setGeometry(twipRect(5520, 0, 255, 285));
    command->raise();

    graph_->setNumberText([](float v) { return QString::fromStdString(formatGeneral(v)); });
    // What the window shows is kept by the bench session, from nothing.
    host_.session().chartWindowLoaded();
    buildMenu();
    graph_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(graph_, &QWidget::customContextMenuRequested, this, &GrForm::showContextMenu);

    settle();
}

Picture GrForm::exportPicture() const {
    ChartAdapter* g = graph_;
    return Picture{g->size(), [g] { return g->toImage(); },
                   [g](QPainter& p) { g->render(p, QRectF(QPointF(0, 0), QSizeF(g->size()))); }, windowTitle(),
                   host_.session().chartDrawn()};
}

void GrForm::buildMenu() {
    pictureActions_ = makeMenu(QStringLiteral("GrFormMenu"), QStringLiteral("график.png"), QStringLiteral("график.csv"),
                               [this] { return exportCsv(); });
    QMenu* menu = contextMenu();
    menu->addSeparator();
    menu->addAction(kResetZoomText, graph_, &ChartAdapter::resetZoom);
    gridAction_ = menu->addAction(kGridText);
    gridAction_->setCheckable(true);
    gridAction_->setChecked(graph_->gridVisible());
    connect(gridAction_, &QAction::toggled, graph_, &ChartAdapter::setGridVisible);
    theoryAction_ = menu->addAction(kTheoryText);
    theoryAction_->setCheckable(true);
    theoryAction_->setChecked(false);
    connect(theoryAction_, &QAction::toggled, this, &GrForm::onTheoryToggled);
}

void GrForm::showContextMenu(const QPoint& pos) {
    // Before a drawing there is nothing to copy, save or export.
    for (QAction* a : pictureActions_) a->setEnabled(graph_->model().drawn);
    theoryAction_->setVisible(host_.session().theoryOffered());
    {
        const QSignalBlocker quiet(theoryAction_);
        theoryAction_->setChecked(host_.session().theoryShown());
    }
    contextMenu()->popup(graph_->mapToGlobal(pos));
}

void GrForm::onTheoryToggled(bool on) {
    if (on) {
        QString why;
        if (!theoryCurve(graph_->model().pointsPerSet, why)) {
            const QSignalBlocker quiet(theoryAction_);
            theoryAction_->setChecked(false);
            ShowMessage(this, why);
            return;
        }
    }
    host_.session().showTheory(on);
    if (!renderChart()) ShowMessage(this, Message::Drawing);
}

std::optional<std::vector<float>> GrForm::theoryCurve(int points, QString& why) const {
    // When it can be drawn and the messages when not are the bench
    // session's (core/benchsession.h), for both editions.
    TheoryCurve theory =
        TheoryCurveFor(host_.state(), host_.signalRun(), host_.studyCurves(), host_.coefficientDir(), points);
    if (!theory.refusal.empty()) {
        why = QString::fromStdString(theory.refusal);
        return std::nullopt;
    }
    return std::move(theory.values);
}

void GrForm::addTheory(ChartContent& content) const {
    QString why;
    if (const auto curve = theoryCurve(content.pointsPerSet, why)) {
        AddTheoryCurve(content, *curve, TheoryNameFor(content.sets.size()));
    }
}

QString GrForm::exportCsv() const {
    // The session's file of the chart it keeps, the page's too; the date
    // by this machine's clock.
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return QString::fromStdString(host_.session().chartCsvText(date.toStdString()).value_or(std::string()));
}

void GrForm::drawGraph() {
    // A failure message spins events; a drawing asked for meanwhile would
    // only fail again behind it.
    if (drawing_) return;
    drawing_ = true;
    const ScopeExit drawn([this] { drawing_ = false; });

    BenchSession& session = host_.session();
    session.forgetChart();
    bool done = false;
    try {
        session.keepChart(host_.chartToDraw());
        done = renderChart();
    } catch (const std::exception&) {
        // The window still takes the display's title; nothing of the chart
        // that was there stays.
        const std::string title = ChartTitle(host_.state().DisplayMode);
        if (!title.empty() && !isMinimized()) setWindowTitle(QString::fromStdString(title));
        renderChart();
    }
    if (!done) ShowMessage(this, Message::Drawing);
}

void GrForm::layoutChart() {
    // The chart fills the client area as it is now, whatever frame and
    // title the window system puts around the window.
    graph_->setGeometry(0, 0, width(), height());

    // ">" in the chart's top-right corner.
    const double buttonTop = toTwips(graph_->y()) + 10.0;
    const double buttonLeft = toTwips(graph_->x()) + toTwips(graph_->width()) - toTwips(placeButton()->width()) - 30.0;
    placeButton()->move(toPixels(buttonLeft), toPixels(buttonTop));
}

bool GrForm::renderChart() {
    std::int16_t pointsPerSet = 0;
    try {
        if (!isMinimized()) {
            layoutChart();
            // Only one result window is open after a drawing.
            host_.closeCoverageWindow();
            graph_->begin();
            if (!host_.session().chartKept()) return true;
            ChartContent content = *host_.session().chartKept();
            // A display without a chart of its own keeps the caption of the
            // last one. The title bar may cut a long title; the chart shows
            // it whole.
            if (!content.title.empty()) setWindowTitle(QString::fromStdString(content.title));
            content.title = windowTitle().trimmed().toStdString();
            if (host_.session().theoryOffered() && host_.session().theoryShown()) addTheory(content);
            pointsPerSet = static_cast<std::int16_t>(content.pointsPerSet);
            graph_->draw(content);
        }
    } catch (const std::exception&) {
        // What the chart took up to the failure stays on it.
        host_.session().forgetChart();
        return false;
    }
    if (host_.session().chartKept()) host_.showReadout(WindowReadout::Points, QString::fromStdString(formatInt(pointsPerSet)));
    return true;
}

void GrForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window not yet shown is drawn when it is shown and activated.
    if (!isVisible() || isMinimized()) return;
    renderChart();
}

}  // namespace estlab
