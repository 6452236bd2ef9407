// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/style.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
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

// The program's design: 15 twips a pixel, a 7-point font.
constexpr double kDesignTwipsPerPixel = 15.0;
constexpr double kDesignPointSize = 7.0;

// The bench as designed: the main window's client area in its normal
// state, and what the window system and the menu bar add around it, in
// pixels at scale 1.
constexpr int kBenchWidthTwips = 11925;
constexpr int kBenchHeightTwips = 8295;
constexpr double kFrameWidth = 10;
constexpr double kTitleAndMenuHeight = 50;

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

double TwipsPerPixel() { return kDesignTwipsPerPixel / scaleStore().total(); }

int twips(int t) { return static_cast<int>(std::lround(static_cast<double>(t) / TwipsPerPixel())); }

int toPixels(double t) { return static_cast<int>(std::lround(t / TwipsPerPixel())); }

BenchScale BenchScaleFor(QSize available, double logicalDpi) {
    const double dpi = std::max(1.0, logicalDpi / 96.0);
    const double width = kBenchWidthTwips / kDesignTwipsPerPixel + kFrameWidth;
    const double height = kBenchHeightTwips / kDesignTwipsPerPixel + kTitleAndMenuHeight;
    const double fit = std::min(available.width() / (width * dpi), available.height() / (height * dpi));
    return BenchScale{dpi, std::max(1.0, std::floor(fit * 2) / 2)};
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
    font.setPointSizeF(kDesignPointSize * scaleStore().fill);
    app.setFont(font);
}

}  // namespace estlab
