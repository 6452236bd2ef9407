// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/gistogr.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>

#include "ui/results/chartmenu.h"
#include "core/benchlayout.h"
#include "core/benchsession.h"
#include "core/coverage.h"
#include "core/errors.h"
#include "ui/common/messages.h"
#include "core/numtext.h"
#include "core/scopeexit.h"
#include "ui/results/resulthost.h"
#include "ui/common/style.h"
#include "ui/platform/textfit.h"
#include "ui/platform/windowtitle.h"

namespace estlab {

namespace {

QColor paletteColour(PaletteColour c) {
    const Rgb rgb = PaletteRgb(c);
    return QColor(rgb.r, rgb.g, rgb.b);
}

// What a key press does to the cursor: only the left and right arrow keys
// move it.
CursorStep cursorStepOf(const QKeyEvent& e) {
    switch (e.key()) {
        case Qt::Key_Left: return CursorStep::Left;
        case Qt::Key_Right: return CursorStep::Right;
        default: return CursorStep::None;
    }
}

}  // namespace

// Picture1: shows the stored picture and hands every key to stepCursor.
class CoveragePicture : public QWidget {
public:
    explicit CoveragePicture(GistoGR& window) : QWidget(&window), window_(window) {
        setObjectName(QStringLiteral("Picture1"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    const QImage& image() const { return image_; }
    QImage& image() { return image_; }

    // A fresh image of the picture's current size, cleared to the background.
    void resetImage() {
        const qreal ratio = devicePixelRatioF();
        image_ = QImage(size() * ratio, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
        image_.fill(background());
    }

    void clearImage() { image_.fill(background()); }

    QColor background() const { return palette().color(QPalette::Base); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), background());
        painter.drawImage(QPointF(0, 0), image_);
        paintTitle(painter);
    }

public:
    // Where the window's title is shown whole over the picture: its top
    // left corner, up to the ">" button. Empty while there is no title.
    QRect titleArea() const {
        const QString title = window()->windowTitle().trimmed();
        const QWidget* button = findChild<QWidget*>(QStringLiteral("Command1"));
        if (title.isEmpty() || !button) return {};
        const QFont font = titleFont();
        const int width = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(title))) + 6;
        return QRect(2, 2, std::min(width, button->x() - 6), QFontMetrics(font).height() + 2);
    }

    QFont titleFont() const {
        const QWidget* button = findChild<QWidget*>(QStringLiteral("Command1"));
        QFont bold = font();
        bold.setBold(true);
        return FontToFit(bold, window()->windowTitle().trimmed(), (button ? button->x() : width()) - 12);
    }

private:
    // The title bar may cut a long title; the picture shows it whole, on a
    // light band so that the histogram under it stays visible.
    void paintTitle(QPainter& painter) const {
        const QRect area = titleArea();
        if (area.isEmpty()) return;
        QColor band = background();
        band.setAlpha(210);
        painter.fillRect(area, band);
        painter.setFont(titleFont());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         window()->windowTitle().trimmed());
    }

protected:

    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        window_.stepCursor(cursorStepOf(*event));
    }

    // A click or a drag with the left button takes the cursor to the
    // half-bin under the mouse.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        event->accept();
        window_.cursorTo(event->position().x() * TwipsPerPixel());
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
        event->accept();
        window_.cursorTo(event->position().x() * TwipsPerPixel());
    }

private:
    GistoGR& window_;
    QImage image_;
};

namespace {

// Draws into the stored image of Picture1 with one unit per twip, and writes
// the read-outs to the host.
class PictureSurface final : public CoverageSurface {
public:
    PictureSurface(CoveragePicture& picture, ResultHost& host)
        : picture_(picture), host_(host) {
        const QSizeF size = QSizeF(picture.size()) * TwipsPerPixel();
        // Lines far outside the picture are cut to a margin around it, so that
        // a cursor moved far away never reaches the rasteriser's limits.
        constexpr double margin = 1500;
        bounds_ = QRectF(-margin, -margin, size.width() + 2 * margin, size.height() + 2 * margin);
        if (picture.image().isNull()) return;
        painter_.emplace(&picture.image());
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->setBrush(Qt::NoBrush);
        painter_->scale(1.0 / TwipsPerPixel(), 1.0 / TwipsPerPixel());
    }

    void clear() override { picture_.clearImage(); }

    void line(double x1, double y1, double x2, double y2, PaletteColour colour) override {
        if (!painter_ || !clip(x1, y1, x2, y2)) return;
        painter_->setPen(QPen(paletteColour(colour), 0));
        painter_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    void circle(double x, double y, double radius, PaletteColour colour) override {
        if (!painter_ || !std::isfinite(x) || !std::isfinite(y)) return;
        if (!bounds_.adjusted(-radius, -radius, radius, radius).contains(x, y)) return;
        painter_->setPen(QPen(paletteColour(colour), 0));
        painter_->drawEllipse(QPointF(x, y), radius, radius);
    }

    void showCoveredShare(double percent) override {
        host_.showReadout(WindowReadout::CoveredShare, QString::fromStdString(formatGeneral(percent)));
    }
    void showCursorValue(float value) override {
        host_.showReadout(WindowReadout::CursorValue, QString::fromStdString(formatGeneral(value)));
    }
    void showBinCount(std::int16_t count) override {
        host_.showReadout(WindowReadout::BinCount, QString::fromStdString(formatInt(count)));
    }

private:
    // Cuts the segment to bounds_ (Liang-Barsky); false when nothing is left.
    bool clip(double& x1, double& y1, double& x2, double& y2) const {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
            return false;
        }
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        double t0 = 0;
        double t1 = 1;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x1 - bounds_.left(), bounds_.right() - x1, y1 - bounds_.top(),
                             bounds_.bottom() - y1};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            if (t0 > t1) return false;
        }
        const double sx = x1;
        const double sy = y1;
        x1 = sx + t0 * dx;
        y1 = sy + t0 * dy;
        x2 = sx + t1 * dx;
        y2 = sy + t1 * dy;
        return true;
    }

    CoveragePicture& picture_;
    ResultHost& host_;
    QRectF bounds_;
    std::optional<QPainter> painter_;
};

// Draws the picture with vector lines into any painter, one unit per twip,
// and leaves the read-outs alone: for pictures saved as SVG.
class PainterSurface final : public CoverageSurface {
public:
    PainterSurface(QPainter& painter, const QSizeF& twipSize, const QColor& background)
        : painter_(painter), area_(QPointF(0, 0), twipSize), background_(background) {}

    void clear() override { painter_.fillRect(area_, background_); }

    void line(double x1, double y1, double x2, double y2, PaletteColour colour) override {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
        painter_.setPen(pen(colour));
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    void circle(double x, double y, double radius, PaletteColour colour) override {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        painter_.setPen(pen(colour));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawEllipse(QPointF(x, y), radius, radius);
    }

    void showCoveredShare(double) override {}
    void showCursorValue(float) override {}
    void showBinCount(std::int16_t) override {}

private:
    // One pixel wide, as on screen; flat ends, so that the steps of the
    // histogram do not overlap where they meet.
    static QPen pen(PaletteColour colour) {
        return QPen(paletteColour(colour), TwipsPerPixel(), Qt::SolidLine, Qt::FlatCap);
    }

    QPainter& painter_;
    QRectF area_;
    QColor background_;
};

}  // namespace

GistoGR::GistoGR(ResultHost& host, QWidget* parent)
    : ResultWindow(host, QStringLiteral("GistoGR"), parent) {
    // The view kept between drawings is the bench session's, from nothing.
    host_.session().coverageWindowLoaded();
    resize(twips(6015), twips(3870));

    picture_ = new CoveragePicture(*this);
    picture_->setGeometry(twipRect(0, 0, 6045, 3915));
    picture_->resetImage();

    QPushButton* command = makePlaceButton(picture_);
    command->setGeometry(twipRect(5400, 0, 255, 255));
    command->installEventFilter(this);

    makeMenu(QStringLiteral("GistoGRMenu"), QStringLiteral("гистограмма.png"), QStringLiteral("гистограмма.csv"),
             [this] { return pictureCsv(); });
    picture_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture_, &QWidget::customContextMenuRequested, this, &GistoGR::showContextMenu);

    // The picture takes the keyboard when the window opens.
    setTabOrder(picture_, command);
    picture_->setFocus();
    settle();
}

GistoGR::~GistoGR() = default;

const CoverageView& GistoGR::view() const { return host_.session().coverageView(); }

const QImage& GistoGR::picture() const { return picture_->image(); }

QWidget* GistoGR::pictureWidget() const { return picture_; }

QRect GistoGR::titleArea() const { return picture_->titleArea(); }

Picture GistoGR::exportPicture() const {
    return Picture{picture_->size(), [this] { return picture_->image(); }, [this](QPainter& p) { paintPicture(p); },
                   windowTitle(), drawnMode_};
}

void GistoGR::showContextMenu(const QPoint& pos) { contextMenu()->popup(picture_->mapToGlobal(pos)); }

void GistoGR::paintPicture(QPainter& painter) const {
    // The cursor's redrawing, run on copies, draws exactly what is on screen.
    auto state = std::make_unique<ExperimentState>(host_.state());
    auto view = std::make_unique<CoverageView>(host_.session().coverageView());
    const QSizeF size = QSizeF(picture_->size()) * TwipsPerPixel();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(1.0 / TwipsPerPixel(), 1.0 / TwipsPerPixel());
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    PainterSurface surface(painter, size, picture_->background());
    try {
        StepCoverageCursor(*state, *view, size.height(), CursorStep::None, surface);
    } catch (const std::exception&) {
        // What is on screen stopped at the same place.
    }
    painter.restore();
}

QString GistoGR::pictureCsv() const {
    const ExperimentState& s = host_.state();
    const CoverageView& v = host_.session().coverageView();
    const QString end = QStringLiteral("\r\n");
    auto number = [](float x) { return QString::fromStdString(formatGeneral(x)); };

    // Values in units of the signal: one bin is one unit wide.
    const float half = v.BinWidth > 0 ? v.HalfWidth / v.BinWidth : 0.0f;
    const float offset = v.BinWidth > 0 ? v.CursorX / v.BinWidth - 32.0f : 0.0f;
    const float cursor = offset + s.TrueMean;
    const std::int32_t M = std::clamp<std::int32_t>(s.AveragedRealizationCount, 0, static_cast<std::int32_t>(ShortBuffer));
    int covering = 0;
    std::vector<bool> covers(static_cast<std::size_t>(M));
    for (std::int32_t i = 0; i < M; ++i) {
        covers[i] = IntervalCovers(v.EstimatePositions[i], v.HalfWidth, v.CursorX);
        covering += covers[i];
    }

    QStringList notes = ExperimentNotes(host_, windowTitle(), drawnMode_);
    notes << QStringLiteral("Полуширина интервала: %1").arg(number(half))
          << QStringLiteral("Курсор: %1; интервалов, накрывающих курсор: %2 из %3").arg(number(cursor)).arg(covering).arg(M);
    QString out = CsvPreamble(notes);

    out += QStringLiteral("# Гистограмма оценок среднего") + end;
    out += QStringLiteral("Интервал от;Интервал до;Число оценок") + end;
    for (int j = 0; j < 64; ++j) {
        // Bin j holds the estimates v with v - TrueMean + 32 in [j + 0.5, j + 1.5).
        const double low = static_cast<double>(s.TrueMean) + j - 31.5;
        out += number(static_cast<float>(low)) + QLatin1Char(';') + number(static_cast<float>(low + 1)) +
               QLatin1Char(';') + number(v.BinValues[j]) + end;
    }
    out += end;
    out += QStringLiteral("# Оценки среднего и их интервалы") + end;
    out += QStringLiteral("Реализация;Оценка среднего;Начало интервала;Конец интервала;Накрывает курсор") + end;
    for (std::int32_t i = 0; i < M; ++i) {
        const float estimate = s.MeanEstimates[i];
        out += QString::number(i + 1) + QLatin1Char(';') + number(estimate) + QLatin1Char(';') +
               number(estimate - half) + QLatin1Char(';') + number(estimate + half) + QLatin1Char(';') +
               (covers[i] ? QStringLiteral("да") : QStringLiteral("нет")) + end;
    }
    return out;
}

void GistoGR::layoutPicture() {
    // The picture fills the client area as it is now, whatever frame and
    // title the window system puts around the window; "too small" shows up
    // as a picture with no width or no height.
    picture_->resize(std::max(width(), 0), std::max(height(), 0));
    picture_->resetImage();
    if (picture_->width() <= 0 || picture_->height() <= 0) {
        throw ProcError("window too small for the picture");
    }

    const double W = toTwips(picture_->width());
    const double buttonWidth = toTwips(placeButton()->width());
    placeButton()->move(toPixels(W - buttonWidth - 30), twips(10));
}

void GistoGR::drawCoverage() {
    if (isMinimized() || drawing_) return;
    drawing_ = true;
    const ScopeExit drawn([this] { drawing_ = false; });
    try {
        picture_->clearImage();
        layoutPicture();
        const double W = picture_->width() * TwipsPerPixel();
        const double H = picture_->height() * TwipsPerPixel();
        // A refused display choice keeps the last half-width, and its name.
        drawnMode_ = CoverageDisplayDrawn(host_.state().DisplayMode, drawnMode_);
        // The session puts the cursor home (and journals it) and builds the
        // view anew.
        host_.coverageCursorMoved(CursorMove::Home);
        PictureSurface surface(*picture_, host_);
        host_.session().drawCoverage(W, H, surface);
    } catch (const std::exception&) {
        showDrawingError();
    }
    picture_->update();
}

void GistoGR::stepCursor(CursorStep step) {
    if (drawing_) return;
    drawing_ = true;
    const ScopeExit drawn([this] { drawing_ = false; });
    if (step != CursorStep::None) {
        host_.coverageCursorMoved(step == CursorStep::Right ? CursorMove::Right : CursorMove::Left);
    }
    try {
        const double H = picture_->height() * TwipsPerPixel();
        PictureSurface surface(*picture_, host_);
        // The session moves the cursor (and journals it) before the drawing.
        host_.session().stepCoverageCursor(step, H, surface);
    } catch (const std::exception&) {
        showDrawingError();
    }
    picture_->update();
}

void GistoGR::cursorTo(double x) {
    const int moves = CoverageCursorMovesTo(view(), x);
    for (int i = 0; i < std::abs(moves); ++i) stepCursor(moves < 0 ? CursorStep::Left : CursorStep::Right);
}

void GistoGR::showDrawingError() {
    picture_->update();
    ShowMessage(this, Message::Drawing);
}

bool GistoGR::event(QEvent* event) {
    const bool handled = ResultWindow::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange) {
        // Loaded afresh by the averaging command, the window has no title.
        ShowBlankTitle(*this);
    }
    return handled;
}

void GistoGR::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Coming back from the minimised state is a resize of the window even
    // when its size is what it was before.
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) drawCoverage();
    }
}

void GistoGR::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The size a window gets as it is first shown is drawn by the showing.
    if (!isVisible()) return;
    drawCoverage();
}

void GistoGR::keyPressEvent(QKeyEvent* event) {
    event->accept();
    stepCursor(cursorStepOf(*event));
}

bool GistoGR::eventFilter(QObject* watched, QEvent* event) {
    // ">" has no keys of its own beyond Tab and Space: the arrows and every
    // other key pressed while it holds the focus go to the window.
    if (watched == placeButton() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Space) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace estlab
