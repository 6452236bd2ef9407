// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage window driven through its real widgets on the offscreen
// platform: the layout, the cursor keys, the coverage count, the read-outs on
// the main window and the picture itself.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/averaging.h"
#include "tests/ui/fixed_messages.h"
#include "ui/results/gistogr.h"
#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "core/numtext.h"
#include "ui/results/placement.h"
#include "core/state.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace estlab {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kLightCyan(0, 255, 255);
const QColor kLightRed(255, 0, 0);

QString text(const std::string& s) { return QString::fromStdString(s); }

// The picture as Picture1 paints it.
QImage shownPicture(const GistoGR& w) {
    return w.pictureWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether a pixel of the colour lies within one pixel of a point given in
// twips (15 twips to the pixel).
bool colourNear(const QImage& image, double xTwips, double yTwips, const QColor& colour) {
    const int x = static_cast<int>(std::floor(xTwips / 15));
    const int y = static_cast<int>(std::floor(yTwips / 15));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.valid(x + dx, y + dy) && image.pixelColor(x + dx, y + dy) == colour) return true;
        }
    }
    return false;
}

int countColour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    }
    return n;
}

// Whether a whole pixel row holds the colour anywhere.
bool rowHolds(const QImage& image, double yTwips, const QColor& colour) {
    const int y = static_cast<int>(std::floor(yTwips / 15));
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == colour) return true;
    }
    return false;
}

class GistoGRTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageHandler([this](QWidget*, const QString& t) { shown << t; });
        state = std::make_unique<ExperimentState>();
        main = std::make_unique<MainWindow>(*state, StartupOptions{20240611, ESTLAB_DATA_DIR});
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    void TearDown() override {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageHandler(nullptr);
    }

    // An averaging run with the bench's defaults on the start-up signal.
    void averageDefaults() {
        state->SampleCount = 16;
        state->RealizationCount = 256;
        state->SampleStep = 1;
        SetConfidenceFactor(*state, "0,8");
        RunAveraging(*state);
    }

    // A hand-made result around the true mean 4: the given estimates, the
    // histogram count b + 1 in bin b (so every bin is told apart by its
    // count) and 99 in the spare entry 64.
    void handMade(const std::vector<float>& estimates, float sko, float factor, DisplayCode mode) {
        state->TrueMean = 4;
        state->RealizationCount = static_cast<std::int32_t>(estimates.size());
        state->AveragedRealizationCount = state->RealizationCount;
        for (std::size_t i = 0; i < estimates.size(); ++i) state->MeanEstimates[i] = estimates[i];
        for (int b = 0; b < 64; ++b) state->EstimateHistogram[b] = static_cast<std::int16_t>(b + 1);
        state->EstimateHistogram[64] = 99;
        state->EstimateSko = sko;
        state->ConfidenceFactor = factor;
        state->DisplayMode = mode;
    }

    // Opens the window as a coverage choice does and waits for the drawing
    // that its activation brings.
    GistoGR* open() {
        GistoGR* w = main->loadCoverageWindow();
        w->setWindowTitle(QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (ДОВЕР. ИНТЕРВ.)"));
        w->show();
        w->raise();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->isActiveWindow(); }));
        return w;
    }

    void press(QWidget* target, Qt::Key key, int times) {
        for (int i = 0; i < times; ++i) QTest::keyClick(target, key);
    }

    QString label10() const { return main->controls().coveredShareReadout->text(); }
    QString label3() const { return main->controls().cursorReadout->text(); }
    QString label18() const { return main->controls().binCountReadout->text(); }

    // Twips per pixel and the picture's size in twips.
    static double W(const GistoGR* w) { return w->pictureWidget()->width() * 15.0; }
    static double H(const GistoGR* w) { return w->pictureWidget()->height() * 15.0; }

    std::unique_ptr<ExperimentState> state;
    std::unique_ptr<MainWindow> main;
    QStringList shown;
};

TEST_F(GistoGRTest, OpensWithTheCursorOnTheTrueMean) {
    averageDefaults();
    state->DisplayMode = ModeCoverageConfidence;
    GistoGR* w = open();

    EXPECT_EQ(w->objectName(), "GistoGR");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QApplication::focusWidget(), w->pictureWidget());
    EXPECT_EQ(w->pictureWidget()->objectName(), "Picture1");
    EXPECT_EQ(w->placeButton()->objectName(), "Command1");
    EXPECT_EQ(w->placeButton()->text(), ">");
    EXPECT_EQ(w->placeButton()->parentWidget(), w->pictureWidget());

    // The picture fills the client area, and ">" sits 10 below its top and
    // 30 in from its right edge.
    EXPECT_EQ(w->pictureWidget()->pos(), QPoint(0, 0));
    EXPECT_EQ(w->pictureWidget()->size(), w->size());
    EXPECT_EQ(w->placeButton()->geometry(),
              QRect(twips(static_cast<int>(W(w)) - 255 - 30), twips(10), twips(255), twips(255)));

    const CoverageView& v = w->view();
    EXPECT_EQ(v.BinWidth, static_cast<float>((W(w) - 30) / 64));
    EXPECT_EQ(v.CursorX, static_cast<float>((W(w) - 30) / 2));
    for (int b = 0; b < 64; ++b) EXPECT_EQ(v.BinValues[b], state->EstimateHistogram[b]) << b;

    // The covering intervals counted in units of the value: an estimate
    // covers the true mean when it lies closer than SKO * factor.
    const double half = static_cast<double>(state->EstimateSko) * state->ConfidenceFactor;
    int covering = 0;
    for (int i = 0; i < state->RealizationCount; ++i) {
        covering += std::fabs(state->MeanEstimates[i] - state->TrueMean) < half;
    }
    ASSERT_GT(covering, 0);
    ASSERT_LT(covering, state->RealizationCount);
    EXPECT_EQ(state->CoveredCount, covering);
    EXPECT_EQ(label10(), text(formatGeneral(covering / 256.0 * 100)));
    EXPECT_EQ(label3(), text(formatGeneral(state->TrueMean)));
    // The cursor at 32 bin widths lies over bin 31, drawn from 31.5 to 32.5.
    EXPECT_EQ(label18(), text(formatInt(state->EstimateHistogram[31])));
    EXPECT_TRUE(shown.isEmpty());

    // Tab goes from the picture to ">".
    QTest::keyClick(w->pictureWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->placeButton());
}

// The cursor's steps from the middle, with three estimates: one on the true
// mean 4 and one on either side (4 ± 33) that only the 66th press reaches;
// every interval reaches a quarter bin to either side of its estimate.
TEST_F(GistoGRTest, ArrowKeysStepTheCursorHalfABin) {
    handMade({4.0f, 37.0f, -29.0f}, 0.25f, 0, ModeCoverage1);
    GistoGR* w = open();
    const float start = w->view().CursorX;
    const float halfBin = w->view().BinWidth / 2;
    EXPECT_EQ(w->view().HalfWidth, w->view().BinWidth / 4);

    struct Case {
        Qt::Key key;
        int presses;
        const char* cursorValue;  // Label3
        const char* binCount;     // Label18
        const char* share;        // Label10
        bool fails;               // the last press shows the drawing message
    };
    // The cursor at x bin widths lies over the bin drawn there, bin
    // floor(x - 0.5); on a boundary it counts for the bin above.
    const std::vector<Case> cases = {
        {Qt::Key_Right, 0, "4", "32", "33,3333333333333", false},      // 32 -> bin 31
        {Qt::Key_Right, 1, "4,5", "33", "0", false},                   // 32.5: boundary -> 32
        {Qt::Key_Right, 2, "5", "33", "0", false},                     // 33 -> 32
        {Qt::Key_Right, 3, "5,5", "34", "0", false},                   // 33.5: boundary -> 33
        {Qt::Key_Left, 1, "3,5", "32", "0", false},                    // 31.5: boundary -> 31
        {Qt::Key_Left, 2, "3", "31", "0", false},                      // 31 -> 30
        {Qt::Key_Right, 66, "37", "99", "33,3333333333333", false},    // 65 -> 64
        {Qt::Key_Left, 63, "-27,5", "1", "0", false},                  // 0.5: boundary -> 0
        {Qt::Key_Right, 67, "37,5", "99", "0", true},                  // 65.5 -> 65: kept
        {Qt::Key_Left, 64, "-28", "1", "0", true},                     // 0 -> -1: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.key == Qt::Key_Right ? "right " : "left ") << c.presses);
        w->drawCoverage();
        shown.clear();
        press(w->pictureWidget(), c.key, c.presses - (c.fails ? 1 : 0));
        EXPECT_TRUE(shown.isEmpty());
        if (c.fails) {
            const QString before = label18();
            press(w->pictureWidget(), c.key, 1);
            EXPECT_EQ(shown, QStringList{kDrawing});
            EXPECT_EQ(label18(), before);
        }
        const int direction = c.key == Qt::Key_Right ? 1 : -1;
        EXPECT_EQ(w->view().CursorX, start + direction * c.presses * halfBin);
        EXPECT_EQ(label3(), c.cursorValue);
        EXPECT_EQ(label18(), c.binCount);
        EXPECT_EQ(label10(), c.share);

        if (c.fails) {
            // One press back brings the bin into range again.
            shown.clear();
            press(w->pictureWidget(), c.key == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right, 1);
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(label18(), c.key == Qt::Key_Right ? "99" : "1");
        }
    }
}

// A click or a drag with the left button is the arrow keys that take the
// cursor to the half-bin under the mouse: the same read-outs, no message,
// and the cursor stops at the ends where the keys' drawing would fail.
TEST_F(GistoGRTest, AClickOrDragTakesTheCursorToTheHalfBinUnderTheMouse) {
    handMade({4.0f, 37.0f, -29.0f}, 0.25f, 0, ModeCoverage1);
    GistoGR* w = open();
    const float start = w->view().CursorX;
    const double halfBinPixels = w->view().BinWidth / 2 / 15.0;
    const int y = w->pictureWidget()->height() / 2;
    const auto pixelOf = [&](int halfBins) {
        return static_cast<int>(std::lround(start / 15.0 + halfBins * halfBinPixels));
    };
    struct Case {
        const char* what;
        int halfBins;  // from the middle, where the mouse is put
        Qt::Key key;
        int presses;   // the keys that give the same place
    };
    const std::vector<Case> cases = {
        {"right of the middle", 7, Qt::Key_Right, 7},
        {"left of the middle", -20, Qt::Key_Left, 20},
        // The last positions lie beyond the picture's right edge: its last
        // pixel, at 6015 twips, is nearest to 6000, 64 half-bins right of
        // the middle at 3000.
        {"on the last pixel", 200, Qt::Key_Right, 64},
        {"beyond the left end", -200, Qt::Key_Left, 63},
    };
    ASSERT_EQ(w->pictureWidget()->width(), 402);
    ASSERT_EQ(start, 3000.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->drawCoverage();
        press(w->pictureWidget(), c.key, c.presses);
        const QStringList byKeys = {label3(), label18(), label10()};
        const float keysX = w->view().CursorX;
        w->drawCoverage();
        shown.clear();
        const int x = std::clamp(pixelOf(c.halfBins), 0, w->pictureWidget()->width() - 1);
        QTest::mouseClick(w->pictureWidget(), Qt::LeftButton, {}, QPoint(x, y));
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(w->view().CursorX, keysX);
        EXPECT_EQ((QStringList{label3(), label18(), label10()}), byKeys);
    }
    // A drag: the cursor follows the button held down, and stays where
    // the button is let go.
    w->drawCoverage();
    QTest::mousePress(w->pictureWidget(), Qt::LeftButton, {}, QPoint(pixelOf(-10), y));
    EXPECT_EQ(w->view().CursorX, start - 10 * (w->view().BinWidth / 2));
    QTest::mouseMove(w->pictureWidget(), QPoint(pixelOf(5), y));
    QTest::mouseRelease(w->pictureWidget(), Qt::LeftButton, {}, QPoint(pixelOf(5), y));
    EXPECT_NEAR(w->view().CursorX, start + 5 * (w->view().BinWidth / 2), 0.01);
    // The right button is the picture's menu, not the cursor's.
    const float before = w->view().CursorX;
    QTest::mousePress(w->pictureWidget(), Qt::RightButton, {}, QPoint(pixelOf(-30), y));
    QTest::mouseRelease(w->pictureWidget(), Qt::RightButton, {}, QPoint(pixelOf(-30), y));
    EXPECT_EQ(w->view().CursorX, before);
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

// Wherever the focus is, one press moves the cursor once.
TEST_F(GistoGRTest, ArrowKeysReachTheCursorFromTheWindowAndFromTheButton) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();
    const float start = w->view().CursorX;
    const float halfBin = w->view().BinWidth / 2;

    press(w, Qt::Key_Right, 1);
    EXPECT_EQ(w->view().CursorX, start + halfBin);
    EXPECT_EQ(label3(), "4,5");

    QTest::keyClick(w->pictureWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->placeButton());
    press(w->placeButton(), Qt::Key_Right, 2);
    EXPECT_EQ(w->view().CursorX, start + 3 * halfBin);
    EXPECT_EQ(QApplication::focusWidget(), w->placeButton());
    press(w->placeButton(), Qt::Key_Left, 1);
    EXPECT_EQ(w->view().CursorX, start + 2 * halfBin);
    EXPECT_EQ(label3(), "5");
    EXPECT_TRUE(shown.isEmpty());
}

// Any other key clears the picture and draws it again from the stored view
// with the M of the averaging shown, and counts the green intervals afresh.
TEST_F(GistoGRTest, OtherKeysRedrawAndRecountWithoutMoving) {
    handMade({4.0f, 6.0f, 2.0f}, 1.0f, 0, ModeCoverage1);
    GistoGR* w = open();
    const float middle = w->view().CursorX;
    const float bw = w->view().BinWidth;
    const double h = H(w);
    const double secondRow = h / 6 + h / 2;  // realization 1 of 3

    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_A, Qt::Key_Home, Qt::Key_Return,
                        Qt::Key_F5, Qt::Key_Delete}) {
        SCOPED_TRACE(key);
        state->AveragedRealizationCount = 3;
        w->drawCoverage();
        ASSERT_EQ(label10(), "33,3333333333333");
        ASSERT_TRUE(colourNear(shownPicture(*w), 34.5 * bw, secondRow, kLightCyan));

        // The view keeps three estimates; only one realization is counted now.
        state->AveragedRealizationCount = 1;
        state->CoveredCount = 1234;
        press(w->pictureWidget(), key, 1);
        EXPECT_EQ(w->view().CursorX, middle);
        EXPECT_EQ(state->CoveredCount, 1);
        EXPECT_EQ(label10(), "100");
        EXPECT_EQ(label3(), "4");
        EXPECT_EQ(label18(), "32");
        const QImage picture = shownPicture(*w);
        EXPECT_FALSE(rowHolds(picture, secondRow, kLightCyan));
        EXPECT_TRUE(colourNear(picture, 32.5 * bw, h / 2, kGreen));
    }
    EXPECT_TRUE(shown.isEmpty());
}

// Intervals exactly one bin long on either side of an estimate one unit
// away: the end on the cursor does not cover it.
TEST_F(GistoGRTest, AnIntervalEndingOnTheCursorIsNotGreen) {
    struct Case {
        DisplayCode mode;
        float sko;
        float factor;
    };
    const std::vector<Case> cases = {
        {ModeCoverage1, 1.0f, 0.0f},
        {ModeCoverage2, 0.5f, 0.0f},
        {ModeCoverageConfidence, 0.5f, 2.0f},
    };
    GistoGR* w = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        handMade({5.0f, 3.0f, 4.5f, 4.0f}, c.sko, c.factor, c.mode);
        if (!w) {
            w = open();
        } else {
            w->drawCoverage();
        }
        const CoverageView& v = w->view();
        ASSERT_EQ(v.HalfWidth, v.BinWidth);
        ASSERT_EQ(v.EstimatePositions[0] - v.CursorX, v.HalfWidth);
        ASSERT_EQ(v.CursorX - v.EstimatePositions[1], v.HalfWidth);

        EXPECT_EQ(state->CoveredCount, 2);
        EXPECT_EQ(label10(), "50");
        const QImage picture = shownPicture(*w);
        const double h = H(w);
        const float bw = v.BinWidth;
        EXPECT_TRUE(colourNear(picture, 33.5 * bw, h / 2, kLightCyan));
        EXPECT_FALSE(colourNear(picture, 33.5 * bw, h / 2, kGreen));
        EXPECT_TRUE(colourNear(picture, 30.5 * bw, h / 8 + h / 2, kLightCyan));
        EXPECT_TRUE(colourNear(picture, 32.75 * bw, 2 * h / 8 + h / 2, kGreen));
        EXPECT_TRUE(colourNear(picture, 32.5 * bw, 3 * h / 8 + h / 2, kGreen));

        // Half a bin to the right the estimate 5 covers the cursor, 3 not.
        press(w->pictureWidget(), Qt::Key_Right, 1);
        EXPECT_EQ(state->CoveredCount, 3);
        EXPECT_EQ(label10(), "75");
    }
    EXPECT_TRUE(shown.isEmpty());
}

// One realization: its interval lies on the middle line and covers the
// cursor or not. Intervals are two bins to either side.
TEST_F(GistoGRTest, OneRealizationGivesAllOrNothing) {
    struct Case {
        float estimate;
        const char* share;
        QColor colour;
        float probe;  // bins from the estimate where the interval shows
    };
    const std::vector<Case> cases = {
        {4.0f, "100", kGreen, 1},
        {5.5f, "100", kGreen, 1},
        {9.0f, "0", kLightCyan, 1},
        {1.0f, "0", kLightCyan, -1},
    };
    GistoGR* w = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.estimate);
        handMade({c.estimate}, 2.0f, 0, ModeCoverage1);
        if (!w) {
            w = open();
        } else {
            w->drawCoverage();
        }
        EXPECT_EQ(label10(), c.share);
        const float bw = w->view().BinWidth;
        const double x = (c.estimate - 4 + 32) * bw;
        EXPECT_EQ(w->view().EstimatePositions[0], static_cast<float>(x));
        EXPECT_TRUE(colourNear(shownPicture(*w), x + c.probe * bw, H(w) / 2, c.colour));
    }
}

TEST_F(GistoGRTest, ZeroSkoLeavesEveryIntervalUncovered) {
    averageDefaults();
    state->EstimateSko = 0;
    state->MeanEstimates[0] = state->TrueMean;  // even an estimate on the cursor
    state->DisplayMode = ModeCoverageConfidence;
    GistoGR* w = open();
    EXPECT_EQ(w->view().HalfWidth, 0.0f);
    EXPECT_EQ(w->view().EstimatePositions[0], w->view().CursorX);
    EXPECT_EQ(state->CoveredCount, 0);
    EXPECT_EQ(label10(), "0");
    EXPECT_EQ(countColour(shownPicture(*w), kGreen), 0);
    EXPECT_TRUE(shown.isEmpty());
}

// The vertical scale is fixed: a count of 27 reaches 25 twips below the top,
// larger counts leave the picture at its top edge.
TEST_F(GistoGRTest, CountsAbove27RunAboveTheTopEdge) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    for (int b = 0; b <= 64; ++b) state->EstimateHistogram[b] = 0;
    state->EstimateHistogram[10] = 27;
    state->EstimateHistogram[20] = 28;
    state->EstimateHistogram[40] = 300;
    GistoGR* w = open();
    const CoverageView& v = w->view();
    const double h = H(w);
    EXPECT_EQ(v.BarLevels[0], static_cast<float>(h / 2 - 75));
    EXPECT_EQ(v.BarLevels[10], 25.0f);
    EXPECT_LT(v.BarLevels[20], 0.0f);
    EXPECT_LT(v.BarLevels[40], v.BarLevels[20]);

    const QImage picture = shownPicture(*w);
    const float bw = v.BinWidth;
    // Whether the top pixel row is black within a pixel of x.
    auto topRowBlack = [&](double xTwips) {
        const int x = static_cast<int>(std::floor(xTwips / 15));
        for (int dx = -1; dx <= 1; ++dx) {
            if (picture.pixelColor(x + dx, 0) == kBlack) return true;
        }
        return false;
    };
    // The riser up to bin 10 stops below the top row, those of bins 20 and
    // 40 cross it; the empty bins' steps lie 75 above the middle.
    EXPECT_FALSE(topRowBlack(10.5 * bw));
    EXPECT_TRUE(colourNear(picture, 10.5 * bw, 25, kBlack));
    EXPECT_TRUE(topRowBlack(20.5 * bw));
    EXPECT_TRUE(topRowBlack(21.5 * bw));
    EXPECT_TRUE(topRowBlack(41.5 * bw));
    EXPECT_TRUE(colourNear(picture, 5 * bw, h / 2 - 75, kBlack));
}

TEST_F(GistoGRTest, PictureShowsTheIntervalsTheCursorAndItsBounds) {
    averageDefaults();
    state->RealizationCount = 32;
    RunAveraging(*state);
    state->DisplayMode = ModeCoverageConfidence;
    GistoGR* w = open();
    const CoverageView& v = w->view();
    const double h = H(w);
    const int M = state->RealizationCount;
    ASSERT_GT(h / (2.0 * M), 45);

    // A point of interval i clear of its circle, of the three vertical
    // lines and of the picture's edges.
    auto probe = [&](int i) {
        for (double f : {0.5, -0.5, 0.25, -0.25, 0.75, -0.75}) {
            const double x = v.EstimatePositions[i] + f * v.HalfWidth;
            const bool clear = std::fabs(x - v.EstimatePositions[i]) > 45 &&
                               std::fabs(x - v.CursorX) > 45 &&
                               std::fabs(x - v.CursorX - v.HalfWidth) > 45 &&
                               std::fabs(x - v.CursorX + v.HalfWidth) > 45 && x > 45 && x < W(w) - 45;
            if (clear) return x;
        }
        return -1.0;
    };
    auto row = [&](int i) { return h / (2.0 * M) * i + h / 2; };
    int greens = 0;
    int cyans = 0;
    const QImage picture = shownPicture(*w);
    for (int i = 0; i < M; ++i) {
        const double x = probe(i);
        if (x < 0) continue;
        const bool covers = std::fabs(v.CursorX - v.EstimatePositions[i]) < v.HalfWidth;
        EXPECT_TRUE(colourNear(picture, x, row(i), covers ? kGreen : kLightCyan)) << i;
        EXPECT_FALSE(colourNear(picture, x, row(i), covers ? kLightCyan : kGreen)) << i;
        EXPECT_TRUE(colourNear(picture, v.EstimatePositions[i], row(i), kBlack)) << i;  // the circle
        (covers ? greens : cyans) += 1;
    }
    EXPECT_GT(greens, 0);
    EXPECT_GT(cyans, 0);
    EXPECT_EQ(state->CoveredCount, [&] {
        int n = 0;
        for (int i = 0; i < M; ++i) n += std::fabs(v.CursorX - v.EstimatePositions[i]) < v.HalfWidth;
        return n;
    }());

    // The cursor and its bounds cross the whole height; the histogram's
    // steps are black in the upper half; the rest is white.
    for (double y : {15.0, h / 4, h - 30}) {
        EXPECT_TRUE(colourNear(picture, v.CursorX, y, kBlue)) << y;
        EXPECT_TRUE(colourNear(picture, v.CursorX + v.HalfWidth, y, kLightRed)) << y;
        EXPECT_TRUE(colourNear(picture, v.CursorX - v.HalfWidth, y, kLightRed)) << y;
    }
    ASSERT_GT(v.BarLevels[31], 0.0f);
    EXPECT_TRUE(colourNear(picture, 31.75 * v.BinWidth, v.BarLevels[31], kBlack));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, 0), QColor(Qt::white));
}

TEST_F(GistoGRTest, NothingIsDrawnWhileMinimised) {
    handMade({4.0f, 4.5f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();
    press(w->pictureWidget(), Qt::Key_Right, 3);
    const QStringList readOuts = {label10(), label3(), label18()};
    const QImage before = w->picture();
    const float cursor = w->view().CursorX;
    const QSize pictureSize = w->pictureWidget()->size();

    w->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMinimized(); }));
    state->TrueMean = 5;
    state->AveragedRealizationCount = 1;
    w->drawCoverage();
    w->resize(w->width() + 40, w->height() + 30);
    QCoreApplication::processEvents();
    EXPECT_EQ((QStringList{label10(), label3(), label18()}), readOuts);
    EXPECT_EQ(w->picture(), before);
    EXPECT_EQ(w->view().CursorX, cursor);
    EXPECT_EQ(w->pictureWidget()->size(), pictureSize);

    // Restoring draws in full: the cursor is back on the (new) true mean.
    w->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return label3() == QStringLiteral("5"); })) << label3().toStdString();
    EXPECT_EQ(w->view().CursorX, static_cast<float>((W(w) - 30) / 2));
    EXPECT_EQ(w->pictureWidget()->size(), w->size());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(GistoGRTest, PlacementButtonRefusesWhenMinimisedMaximisedOrFullScreen) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();
    w->showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }));
    QCoreApplication::processEvents();
    const QRect maximised = w->geometry();
    press(w->pictureWidget(), Qt::Key_Right, 1);
    QTest::mouseClick(w->placeButton(), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{kCannotPlace});
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), maximised);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(label3(), "4,5");  // no drawing either

    shown.clear();
    w->showFullScreen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isFullScreen(); }));
    QCoreApplication::processEvents();
    const QRect fullScreen = w->geometry();
    QTest::mouseClick(w->placeButton(), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{kCannotPlace});
    QCoreApplication::processEvents();
    EXPECT_EQ(w->geometry(), fullScreen);
    EXPECT_TRUE(w->isFullScreen());

    shown.clear();
    w->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMinimized(); }));
    w->restorePlacement();
    EXPECT_EQ(shown, QStringList{kCannotPlace});
    EXPECT_TRUE(w->isMinimized());
    EXPECT_NE(w->geometry().size(), ResultWindowPlace(main->resultHost()).size());
}

TEST_F(GistoGRTest, PlacementButtonLaysTheWindowOverTheScreen) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();

    // It opens over the screen area; the student moves and sizes it.
    const QRect place = ResultWindowPlace(main->resultHost());
    EXPECT_EQ(w->frameGeometry().size(), place.size());
    w->move(place.topLeft() + QPoint(90, 60));
    w->resize(place.size() - QSize(80, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().size() != place.size(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label3() == QStringLiteral("4"); }));  // the resize redrew it
    const QSize pictureBefore = w->pictureWidget()->size();
    press(w->pictureWidget(), Qt::Key_Left, 3);
    ASSERT_EQ(label3(), "2,5");
    QTest::mouseClick(w->placeButton(), Qt::LeftButton);
    EXPECT_TRUE(shown.isEmpty());
    // The rule gives the outer size, frame included.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().size() == place.size(); }));
    EXPECT_EQ(w->pos(), place.topLeft());

    // The resize drew it in full: a new layout and the cursor in the middle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label3() == QStringLiteral("4"); })) << label3().toStdString();
    EXPECT_NE(w->pictureWidget()->size(), pictureBefore);
    EXPECT_EQ(w->pictureWidget()->size(), w->size());
    EXPECT_EQ(w->picture().size(), w->pictureWidget()->size());
}

// Sko 1 and factor 2 make one standard deviation exactly one bin.
TEST_F(GistoGRTest, HalfWidthFollowsTheCoverageDisplayAndStaysForOthers) {
    struct Case {
        DisplayCode mode;
        float bins;
    };
    const std::vector<Case> coverage = {
        {ModeCoverageConfidence, 2}, {ModeCoverage1, 1}, {ModeCoverage2, 2}, {ModeCoverage3, 3}};
    const std::vector<DisplayCode> others = {ModeNone, ModeSignal, ModeConfidence, ModeSko,
                                              ModeAveragedSignal};
    GistoGR* w = nullptr;
    for (const Case& c : coverage) {
        handMade({4.0f, 6.5f}, 1.0f, 2.0f, c.mode);
        if (!w) {
            w = open();
        } else {
            w->drawCoverage();
        }
        const float expected = c.bins * w->view().BinWidth;
        EXPECT_EQ(w->view().HalfWidth, expected) << c.mode;
        for (DisplayCode other : others) {
            SCOPED_TRACE(testing::Message() << c.mode << " then " << other);
            state->DisplayMode = other;
            state->EstimateSko = 0.25f;
            state->MeanEstimates[1] = 6.0f;
            w->drawCoverage();
            EXPECT_EQ(w->view().HalfWidth, expected);
            EXPECT_EQ(w->view().EstimatePositions[1], 34 * w->view().BinWidth);
            EXPECT_EQ(state->CoveredCount, c.bins > 2 ? 2 : 1);
            state->MeanEstimates[1] = 6.5f;
        }
    }
    EXPECT_TRUE(shown.isEmpty());
}

// Failures of the full drawing end it with the message, never with a crash,
// and keep what was done before them.
TEST_F(GistoGRTest, DrawingFailuresShowTheMessageAndKeepWhatWasDone) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();
    const QString share = label10();
    const QString cursorValue = label3();

    struct Case {
        const char* what;
        std::int32_t M;
        float sko;
        bool stepsDrawn;  // the histogram was drawn before the failure
        bool readOutsKept;
    };
    const std::vector<Case> cases = {
        {"M beyond the estimates", 3000, 1, false, true},
        {"M of 2050", 2050, 1, false, true},
        {"no realization", 0, 1, true, true},
        {"SKO too large for the picture", 1, 3e38f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->AveragedRealizationCount = c.M;
        state->EstimateSko = c.sko;
        state->PointCount = 5;
        shown.clear();
        w->drawCoverage();
        EXPECT_EQ(shown, QStringList{kDrawing});
        EXPECT_EQ(state->PointCount, 5) << "the picture leaves the bench's count alone";
        EXPECT_EQ(countColour(w->picture(), kBlack) > 0, c.stepsDrawn);
        if (c.readOutsKept) {
            EXPECT_EQ(label10(), share);
            EXPECT_EQ(label3(), cursorValue);
        }
        // A key press on top of the failed drawing fails or draws, but holds.
        shown.clear();
        press(w->pictureWidget(), Qt::Key_Right, 1);
        EXPECT_LE(shown.size(), 1);
    }
    // The 2049 estimates the buffers hold still draw.
    state->AveragedRealizationCount = 2049;
    state->EstimateSko = 1;
    shown.clear();
    w->drawCoverage();
    EXPECT_TRUE(shown.isEmpty());
    // Only estimate 0 lies on the true mean; the other 2048 are 0, four
    // units below it.
    EXPECT_EQ(state->CoveredCount, 1);
    EXPECT_EQ(label10(), text(formatGeneral(1.0 / 2049 * 100)));
}

TEST_F(GistoGRTest, ALowWindowStillDrawsThePictureOverItsWholeClientArea) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();
    shown.clear();
    w->resize(w->width(), 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->pictureWidget()->height() == 20; }));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(w->pictureWidget()->size(), w->size());
    EXPECT_EQ(label3(), "4");

    press(w, Qt::Key_Right, 1);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(label3(), "4,5");

    w->resize(w->width(), 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label3() == QStringLiteral("4"); })) << label3().toStdString();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(w->pictureWidget()->height(), 300);
}

// A failure shown in a real message box: closing the box gives the window
// its activation back, which must not draw (and fail) once more; a later
// visit from the main window draws again.
TEST_F(GistoGRTest, ClosingTheFailureMessageDoesNotDrawAgain) {
    handMade({4.0f}, 1, 0, ModeCoverage1);
    GistoGR* w = open();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isActiveWindow(); }));
    state->AveragedRealizationCount = 0;

    SetMessageHandler(nullptr);
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->text(), kDrawing);
            ++boxes;
            box->accept();
            // As the window system does: the window that had the activation
            // before the box gets it back.
            QTimer::singleShot(0, w, [w] { w->activateWindow(); });
        }
    });
    closer.start(20);
    w->activateWindow();
    QTest::qWait(800);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(w->isActiveWindow());

    state->AveragedRealizationCount = 1;
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isActiveWindow(); }));
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return label10() == "100"; }));
    EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace estlab
