// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/style.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QScreen>
#include <QTranslator>

#include <algorithm>
#include <cmath>

namespace estlab {

namespace {

BenchScale& scaleStore() {
    static BenchScale scale;
    return scale;
}

// What the window system and the menu bar add around the bench, in logical
// pixels: the side frames and the title bar keep their size whatever the
// bench's scale, the menu bar grows with the program's font.
constexpr BenchFrame kFrame = DesktopFrame;

// The focus frame: dark on the teal panels, the grey buttons and the white
// fields alike.
const QColor kFocusColour(FocusColour.r, FocusColour.g, FocusColour.b);

// A frame of whole pixels along the inside of `r`.
void drawFocusFrame(QPainter* painter, const QRect& r, int width) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kFocusColour);
    painter->drawRect(QRect(r.left(), r.top(), r.width(), width));
    painter->drawRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width));
    painter->drawRect(QRect(r.left(), r.top(), width, r.height()));
    painter->drawRect(QRect(r.right() - width + 1, r.top(), width, r.height()));
    painter->restore();
}

// One pixel at the designed size, more on a bench scaled up.
int focusFrameWidth() { return std::max(1, static_cast<int>(std::floor(scaleStore().total()))); }

// The lists of the bench are narrow: a slimmer drop-down arrow leaves their
// texts room to show whole ("0,98", not ",98").
class BenchStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const QRect base = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_ComboBox) return base;
        const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
        const int slim = std::min(arrow.width(), option->fontMetrics.height() + 1);
        const int saved = arrow.width() - slim;
        if (saved <= 0) return base;
        if (sub == SC_ComboBoxArrow) return base.adjusted(saved, 0, 0, 0);
        if (sub == SC_ComboBoxEditField) return base.adjusted(0, 0, saved, 0);
        return base;
    }

    // The keyboard focus shows as a dark frame on every button, list and
    // option, whether the focus came by Tab or by the mouse: the toolkit's
    // own pale outline vanishes on the teal panels.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            drawFocusFrame(painter, option->rect, focusFrameWidth());
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element != CE_PushButton || !(option->state & State_HasFocus)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The button without the toolkit's focus marks, then the frame
        // inside its bevel, around the caption.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton plain = *button;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        const int inset = 2 + focusFrameWidth() / 2;
        drawFocusFrame(painter, option->rect.adjusted(inset, inset, -inset, -inset), focusFrameWidth());
    }

    // A list's frame turns dark around its field and arrow.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox && (option->state & State_HasFocus)) {
            drawFocusFrame(painter, option->rect, std::max(2, focusFrameWidth()));
        }
    }
};

}  // namespace

// The toolkit's translations ship with it; without them its standard menus
// and dialogs speak English. Installed once, however often the style is
// applied.
void InstallToolkitTranslations(QCoreApplication& app) {
    static const QString kName = QStringLiteral("estlabToolkitTranslations");
    if (app.findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly)) return;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(kName);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

BenchScale CurrentBenchScale() { return scaleStore(); }

void SetBenchScale(const BenchScale& scale) {
    scaleStore() = BenchScale{scale.dpi > 0 ? scale.dpi : 1.0, scale.fill > 0 ? scale.fill : 1.0};
}

double TwipsPerPixel() { return TwipsPerPixelAt(scaleStore().total()); }

int twips(int t) { return TwipsToPixelsAt(t, scaleStore().total()); }

int toPixels(double t) { return static_cast<int>(std::lround(t / TwipsPerPixel())); }

BenchScale BenchScaleFor(QSize available, double logicalDpi) {
    return BenchScaleToFit(available.width(), available.height(), logicalDpi, kFrame);
}

QSize WindowDecorationAllowance() {
    const double dpi = scaleStore().dpi;
    return QSize(static_cast<int>(std::ceil(kFrame.frameWidth * dpi)),
                 static_cast<int>(std::ceil(kFrame.titleHeight * dpi)));
}

BenchScale BenchScaleFor(const QScreen& screen) {
    return BenchScaleFor(screen.availableGeometry().size(), screen.logicalDotsPerInch());
}

void ApplyProgramStyle(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (!dynamic_cast<BenchStyle*>(app.style())) QApplication::setStyle(new BenchStyle(app.style()->name()));

    InstallToolkitTranslations(app);

    // Points already follow the screen's DPI; only the fill factor is added.
    QFont font = app.font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(DesignPointSize * scaleStore().fill);
    app.setFont(font);
}

}  // namespace estlab
