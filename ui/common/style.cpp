#include "style.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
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

}  // namespace

BenchScale CurrentBenchScale() { return scaleStore(); }

void SetBenchScale(const BenchScale& scale) {
    scaleStore() = BenchScale{scale.dpi > 0 ? scale.dpi : 1.0, scale.fill > 0 ? scale.fill : 1.0};
}

double TwipsPerPixel() { return kDesignTwipsPerPixel / scaleStore().total(); }

int twips(int t) { return static_cast<int>(std::lround(static_cast<double>(t) / TwipsPerPixel())); }

int toPixels(double t) { return static_cast<int>(std::lround(t / TwipsPerPixel())); }

BenchScale BenchScaleFor(const QScreen& screen) {
    const double dpi = std::max(1.0, screen.logicalDotsPerInch() / 96.0);
    const QSize available = screen.availableGeometry().size();
    const double width = kBenchWidthTwips / kDesignTwipsPerPixel + kFrameWidth;
    const double height = kBenchHeightTwips / kDesignTwipsPerPixel + kTitleAndMenuHeight;
    const double fit = std::min(available.width() / (width * dpi), available.height() / (height * dpi));
    return BenchScale{dpi, std::max(1.0, std::floor(fit * 2) / 2)};
}

void ApplyProgramStyle(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // The toolkit's translations ship with it; without them its standard
    // menus and dialogs speak English.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }

    // Points already follow the screen's DPI; only the fill factor is added.
    QFont font = app.font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kDesignPointSize * scaleStore().fill);
    app.setFont(font);
}

}  // namespace estlab
