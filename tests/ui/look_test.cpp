// SPDX-License-Identifier: GPL-3.0-or-later
// What the student sees of the bench: captions that look disabled when they
// are, boxed read-outs, texts shown whole, charts whose tick labels never
// crowd, the toolkit's own texts in Russian and a bench scaled to the screen.

#include <QAction>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

#include "platform/chart.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "ui/common/style.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

const QColor kCaption(64, 0, 64);

// Pixels of exactly `colour` in the widget as it paints itself.
int pixelsOf(QWidget* w, const QColor& colour) {
    const QImage image = w->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
    }
    return count;
}

class LookTest : public MainWindowTest {
protected:
    void setTexts(const QString& n, const QString& m) {
        ui().ComN->setEditText(n);
        ui().ComM->setEditText(m);
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Lets the chart lay itself out at the window's size.
    void settleChart() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // The chart window's tick labels are whole and apart, and there are at
    // least `fewest` of them.
    void expectReadableTicks(const char* what, std::size_t fewest = 2) {
        SCOPED_TRACE(what);
        GrForm* form = window->graphWindow();
        ASSERT_NE(form, nullptr);
        settleChart();
        const auto labels = form->Graph1()->shownTickLabels();
        EXPECT_GE(labels.size(), fewest);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // The chart elides with three dots.
            EXPECT_FALSE(labels[i].text.contains(QStringLiteral("...")) || labels[i].text.contains(QChar(0x2026)))
                << labels[i].text.toStdString();
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                EXPECT_FALSE(labels[i].place.intersects(labels[j].place))
                    << labels[i].text.toStdString() << " / " << labels[j].text.toStdString();
            }
        }
    }
};

TEST_F(LookTest, DisabledDisplayChoicesLookDisabled) {
    open();
    int enabled = 0, disabled = 0;
    for (QRadioButton* option : ui().options()) {
        SCOPED_TRACE(option->objectName().toStdString());
        // The caption's own colour shows only on an enabled choice.
        if (option->isEnabled()) {
            EXPECT_GT(pixelsOf(option, kCaption), 0);
            ++enabled;
        } else {
            EXPECT_EQ(pixelsOf(option, kCaption), 0);
            EXPECT_EQ(option->palette().color(QPalette::Disabled, QPalette::WindowText),
                      QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
            ++disabled;
        }
    }
    EXPECT_EQ(enabled, 2);
    EXPECT_EQ(disabled, 11);
}

TEST_F(LookTest, ReadOutsAreBoxedOnAllFourSides) {
    open();
    for (QLabel* readOut : ui().readOuts()) {
        SCOPED_TRACE(readOut->objectName().toStdString());
        const QImage image = readOut->grab().toImage();
        const int w = image.width(), h = image.height();
        for (QPoint edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)}) {
            EXPECT_EQ(image.pixelColor(edge), kCaption) << edge.x() << "," << edge.y();
        }
    }
}

TEST_F(LookTest, ListTextsShowWhole) {
    open();
    for (QComboBox* box : ui().lists()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The line edit keeps two pixels of margin on each side of its text.
        const double room = box->lineEdit()->contentsRect().width() - 4;
        QStringList texts{box->currentText()};
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        for (const QString& text : texts) {
            EXPECT_LE(QFontMetricsF(box->lineEdit()->font()).horizontalAdvance(text), room) << text.toStdString();
        }
    }
}

TEST_F(LookTest, ReadOutTextsShowWhole) {
    open();
    // Texts of the general number form as long as the read-outs get them; a
    // short one last, which gives the box its own width back.
    const QStringList texts = {QStringLiteral("93,5546875"), QStringLiteral("-1,234568e+38"),
                               QStringLiteral("6081,02664487732"), QStringLiteral("4,533816")};
    for (QLabel* readOut : ui().readOuts()) {
        const int designWidth = readOut->width();
        for (const QString& text : texts) {
            SCOPED_TRACE(readOut->objectName().toStdString() + " " + text.toStdString());
            readOut->setText(text);
            readOut->grab();  // the box takes the width its text needs
            QCoreApplication::processEvents();
            const QImage image = readOut->grab().toImage();
            // The text ends with a clear column before the right border.
            int rightmost = -1;
            for (int x = 1; x < image.width() - 1; ++x) {
                for (int y = 1; y < image.height() - 1; ++y) {
                    if (image.pixelColor(x, y) != Qt::white) rightmost = x;
                }
            }
            EXPECT_GT(rightmost, 1);
            EXPECT_LT(rightmost, image.width() - 2);
            // A box grows only to the right and never out of its panel.
            EXPECT_GE(readOut->width(), designWidth);
            EXPECT_LE(readOut->geometry().right(), readOut->parentWidget()->width());
        }
        EXPECT_EQ(readOut->width(), designWidth) << readOut->objectName().toStdString();
    }
    // Fifteen digits take more than the box's own width at a readable size.
    EXPECT_GT(ui().Label12->width(), 0);
    ui().Label12->setText(QStringLiteral("6081,02664487732"));
    ui().Label12->grab();
    QCoreApplication::processEvents();
    EXPECT_GT(ui().Label12->width(), twips(645));
}

TEST_F(LookTest, ChartTitlesShowWhole) {
    open();
    click(ui().OptSpectr);
    GrForm* form = window->graphWindow();
    ASSERT_NE(form, nullptr);
    settleChart();
    QChart* chart = form->Graph1()->findChild<QChartView*>()->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА"));
    EXPECT_LE(QFontMetricsF(chart->titleFont()).horizontalAdvance(chart->title()), chart->size().width() - 8);
}

TEST_F(LookTest, TheCoverageWindowShowsItsTitleWhole) {
    open();
    click(ui().StartCommand);
    click(ui().OptGistoGR);
    GistoGR* coverage = window->coverageWindow();
    ASSERT_NE(coverage, nullptr);
    const QString title = QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (ДОВЕР. ИНТЕРВ.)");
    ASSERT_EQ(coverage->windowTitle(), title);
    const QRect area = coverage->titleArea();
    ASSERT_FALSE(area.isEmpty());
    // Left of ">", and dark text all along it.
    EXPECT_LT(area.right(), coverage->Command1()->x());
    const QImage shot = coverage->Picture1()->grab().toImage();
    int firstText = -1, lastText = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(shot.pixel(x, y)) < 100) {
                if (firstText < 0) firstText = x;
                lastText = x;
            }
        }
    }
    EXPECT_GE(firstText, 0);
    EXPECT_LT(firstText - area.left(), 10);
    EXPECT_GT(lastText - firstText, area.width() * 3 / 4);
}

TEST_F(LookTest, ChartWindowLiesOnTheWindowColour) {
    open();
    click(ui().OptSignal);
    GrForm* form = window->graphWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_EQ(form->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Base));
}

TEST_F(LookTest, TheToolkitsOwnMenusAreRussian) {
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) texts << a->text();
    }
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("Undo")) || text.contains(QStringLiteral("Paste")) ||
                     text.contains(QStringLiteral("Select All")))
            << text.toStdString();
    }
    EXPECT_TRUE(texts.join(QString()).remove(QLatin1Char('&')).contains(QStringLiteral("Вставить")))
        << texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(LookTest, TickLabelsNeverCrowdAtTheChartWindowsFirstSize) {
    open();
    // The source and averaged signal for every correlation time with a
    // coefficient file: 512 points, or ten times the correlation time.
    setTexts(QStringLiteral("16"), QStringLiteral("256"));
    click(ui().StartCommand);
    for (const char* tau : {"5", "10", "30", "50", "100"}) {
        ui().ComTkorr->setEditText(QString::fromLatin1(tau));
        click(ui().BtnSignal);
        click(ui().StartCommand);
        click(ui().OptSignal);
        expectReadableTicks(tau);
        click(ui().OptSigYsr);
        expectReadableTicks(tau);
    }
    ASSERT_TRUE(shown.empty()) << shown.front().text.toStdString();
    click(ui().OptSpectr);
    expectReadableTicks("spectrum");
    click(ui().OptSpecSR);
    expectReadableTicks("averaged spectrum");
    click(ui().OptProbab);
    expectReadableTicks("distribution");

    // The mean estimates for every N of the list, the block variances for
    // every M above 100.
    for (const char* n : {"2", "4", "8", "16", "32", "64", "128", "256"}) {
        setTexts(QString::fromLatin1(n), QStringLiteral("16"));
        click(ui().StartCommand);
        click(ui().OptYsred);
        // Ticks fall on multiples of 4: two points have none, four one.
        expectReadableTicks(n, std::string(n) == "2" ? 0 : std::string(n) == "4" ? 1 : 2);
    }
    for (const char* m : {"128", "256", "512"}) {
        setTexts(QStringLiteral("16"), QString::fromLatin1(m));
        click(ui().StartCommand);
        click(ui().OptDisper);
        expectReadableTicks(m);
    }
    // The spread against N and against the step.
    setTexts(QStringLiteral("256"), QStringLiteral("16"));
    ui().menyC_K_O_n->trigger();
    click(ui().C_K_O_Command);
    click(ui().OptS_K_O);
    expectReadableTicks("study against N");
    ui().menyC_K_O_time->trigger();
    click(ui().C_K_O_Command);
    click(ui().OptS_K_O);
    expectReadableTicks("study against the step");
    EXPECT_TRUE(shown.empty());
}

TEST_F(LookTest, ABenchLargerThanItsWindowScrollsAndEveryControlCanBeReached) {
    open();
    QScrollArea* scroll = window->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    ASSERT_NE(scroll, nullptr);
    window->showNormal();
    // A 640 x 480 screen: the bottom row and the averager lie beyond the window.
    window->resize(640, 440);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->width() < 700; }));
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    auto shownWhole = [&](QWidget* w) {
        const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return scroll->viewport()->rect().contains(inView);
    };
    EXPECT_FALSE(shownWhole(ui().ExitCommand));
    // Tab from the last list reaches "Выход" and scrolls it into view.
    ui().ComBeta->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui().ComBeta, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ui().ExitCommand);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(ui().ExitCommand); }));
    const std::vector<QWidget*> farOnes = {ui().StartCommand, ui().C_K_O_Command, ui().ComM, ui().Check1};
    for (QWidget* w : farOnes) {
        scroll->ensureWidgetVisible(w);
        EXPECT_TRUE(shownWhole(w)) << w->objectName().toStdString();
    }
    // Inside the scrolled area every control keeps its place.
    EXPECT_EQ(ui().ExitCommand->geometry(), twipRect(9480, 7920, 2175, 375));
    EXPECT_EQ(ui().FRM1Pic->geometry(), twipRect(2040, 2520, 6030, 4200));

    // A window the size of a 1024 x 768 screen shows the whole bench.
    window->resize(1024, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->width() > 900; }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible();
    }));
    EXPECT_TRUE(shownWhole(ui().ExitCommand));
}

TEST(BenchScale, FillsTheScreenInHalfStepsAndNeverShrinks) {
    struct Case {
        QSize available;
        double dpi;
        double expectedDpi, expectedFill;
    };
    const std::vector<Case> cases = {
        {{1024, 768}, 96, 1, 1},     // as designed
        {{800, 600}, 96, 1, 1},      // never below 1
        {{640, 480}, 96, 1, 1},
        {{1280, 1024}, 96, 1, 1.5},
        {{1920, 1080}, 96, 1, 1.5},
        {{1920, 1200}, 96, 1, 1.5},
        {{2560, 1440}, 96, 1, 2},
        {{1024, 768}, 120, 1.25, 1},
        {{3840, 2160}, 192, 2, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.available.width()) + "x" + std::to_string(c.available.height()) + " at " +
                     std::to_string(c.dpi));
        const BenchScale scale = BenchScaleFor(c.available, c.dpi);
        EXPECT_EQ(scale.dpi, c.expectedDpi);
        EXPECT_EQ(scale.fill, c.expectedFill);
        // The bench (11925 x 8295 twips of client area under a menu bar and
        // a title) fits, and the panels (up to 11805 twips from the left)
        // span at least 60 % of a wide screen.
        const double perPixel = 15.0 / scale.total();
        if (scale.fill > 1) {
            EXPECT_LE(11925 / perPixel + 10 * scale.total(), c.available.width());
            EXPECT_LE(8295 / perPixel + 50 * scale.total(), c.available.height());
        }
        if (c.available.width() >= 1280) {
            EXPECT_GE(11805 / perPixel, 0.6 * c.available.width());
        }
    }
}

TEST_F(LookTest, EveryPlaceAndFontFollowsTheBenchScale) {
    const BenchScale before = CurrentBenchScale();
    const QFont fontBefore = QApplication::font();
    SetBenchScale(BenchScale{1, 1.5});
    ApplyProgramStyle(*qApp);
    open();
    // FRM1Pic at 2040, 2520 twips, 6030 x 4200: 15 twips are now 1.5 pixels.
    EXPECT_EQ(ui().FRM1Pic->geometry(), QRect(204, 252, 603, 420));
    EXPECT_EQ(ui().ComN->geometry(), QRect(228, 36, 65, 32));  // 645 x 315 twips
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 10.5);
    click(ui().OptSignal);
    ASSERT_NE(window->graphWindow(), nullptr);
    EXPECT_EQ(window->graphWindow()->frameGeometry().width(), 603 + 7);  // 65 twips wider than FRM1Pic
    window.reset();
    SetBenchScale(before);
    QApplication::setFont(fontBefore);
    ApplyProgramStyle(*qApp);
}

}  // namespace
}  // namespace estlab
