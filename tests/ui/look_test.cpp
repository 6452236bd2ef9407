// SPDX-License-Identifier: GPL-3.0-or-later
// What the student sees of the bench: captions that look disabled when they
// are, boxed read-outs, texts shown whole, charts whose tick labels never
// crowd, the toolkit's own texts in Russian and a bench scaled to the screen.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/platform/chart.h"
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

// The bench laid out at another scale for the length of a test.
class ScaledBench {
public:
    explicit ScaledBench(double fill) : before_(CurrentBenchScale()), fontBefore_(QApplication::font()) {
        SetBenchScale(BenchScale{1, fill});
        ApplyProgramStyle(*qApp);
    }
    ~ScaledBench() {
        SetBenchScale(before_);
        QApplication::setFont(fontBefore_);
        ApplyProgramStyle(*qApp);
    }

private:
    BenchScale before_;
    QFont fontBefore_;
};

const double kScales[] = {1, 1.2, 1.25, 1.5, 1.7};

class LookTest : public MainWindowTest {
protected:
    void setTexts(const QString& n, const QString& m) {
        ui().nList->setEditText(n);
        ui().mList->setEditText(m);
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
        const auto labels = form->chartAdapter()->shownTickLabels();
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
    EXPECT_GT(ui().varianceReadout->width(), 0);
    ui().varianceReadout->setText(QStringLiteral("6081,02664487732"));
    ui().varianceReadout->grab();
    QCoreApplication::processEvents();
    EXPECT_GT(ui().varianceReadout->width(), twips(645));
}

TEST_F(LookTest, ChartTitlesShowWhole) {
    open();
    click(ui().spectrumOption);
    GrForm* form = window->graphWindow();
    ASSERT_NE(form, nullptr);
    settleChart();
    QChart* chart = form->chartAdapter()->findChild<QChartView*>()->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("ПЛОТНОСТЬ СПЕКТРА МОЩНОСТИ РЕАЛИЗАЦИИ СИГНАЛА"));
    EXPECT_LE(QFontMetricsF(chart->titleFont()).horizontalAdvance(chart->title()), chart->size().width() - 8);
}

TEST_F(LookTest, TheCoverageWindowShowsItsTitleWhole) {
    open();
    click(ui().averageButton);
    click(ui().coverageConfidenceOption);
    GistoGR* coverage = window->coverageWindow();
    ASSERT_NE(coverage, nullptr);
    const QString title = QStringLiteral("ГИСТОГРАММА ОЦЕНОК СРЕДНЕГО (ДОВЕР. ИНТЕРВ.)");
    ASSERT_EQ(coverage->windowTitle(), title);
    const QRect area = coverage->titleArea();
    ASSERT_FALSE(area.isEmpty());
    // Left of ">", and dark text all along it.
    EXPECT_LT(area.right(), coverage->placeButton()->x());
    const QImage shot = coverage->pictureWidget()->grab().toImage();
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
    click(ui().signalOption);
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
    click(ui().averageButton);
    for (const char* tau : {"5", "10", "30", "50", "100"}) {
        ui().correlationTimeList->setEditText(QString::fromLatin1(tau));
        click(ui().generateButton);
        click(ui().averageButton);
        click(ui().signalOption);
        expectReadableTicks(tau);
        click(ui().averagedSignalOption);
        expectReadableTicks(tau);
    }
    ASSERT_TRUE(shown.empty()) << shown.front().text.toStdString();
    click(ui().spectrumOption);
    expectReadableTicks("spectrum");
    click(ui().averagedSpectrumOption);
    expectReadableTicks("averaged spectrum");
    click(ui().distributionOption);
    expectReadableTicks("distribution");

    // The mean estimates for every N of the list, the block variances for
    // every M above 100.
    for (const char* n : {"2", "4", "8", "16", "32", "64", "128", "256"}) {
        setTexts(QString::fromLatin1(n), QStringLiteral("16"));
        click(ui().averageButton);
        click(ui().meanOption);
        // Ticks fall on multiples of 4: two points have none, four one.
        expectReadableTicks(n, std::string(n) == "2" ? 0 : std::string(n) == "4" ? 1 : 2);
    }
    for (const char* m : {"128", "256", "512"}) {
        setTexts(QStringLiteral("16"), QString::fromLatin1(m));
        click(ui().averageButton);
        click(ui().varianceOption);
        expectReadableTicks(m);
    }
    // The spread against N and against the step.
    setTexts(QStringLiteral("256"), QStringLiteral("16"));
    ui().nTaskItem->trigger();
    click(ui().studyButton);
    click(ui().spreadOption);
    expectReadableTicks("study against N");
    ui().stepTaskItem->trigger();
    click(ui().studyButton);
    click(ui().spreadOption);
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
    EXPECT_FALSE(shownWhole(ui().exitButton));
    // Tab from the last list reaches "Выход" and scrolls it into view.
    ui().betaList->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui().betaList, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ui().exitButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(ui().exitButton); }));
    const std::vector<QWidget*> farOnes = {ui().averageButton, ui().studyButton, ui().mList, ui().severalCurvesCheck};
    for (QWidget* w : farOnes) {
        scroll->ensureWidgetVisible(w);
        EXPECT_TRUE(shownWhole(w)) << w->objectName().toStdString();
    }
    // Inside the scrolled area every control keeps its place.
    EXPECT_EQ(ui().exitButton->geometry(), twipRect(9480, 7920, 2175, 375));
    EXPECT_EQ(ui().analyzerScreen->geometry(), twipRect(2040, 2520, 6030, 4200));

    // A window the size of a 1024 x 768 screen shows the whole bench.
    window->resize(1024, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->width() > 900; }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible();
    }));
    EXPECT_TRUE(shownWhole(ui().exitButton));
}

TEST_F(LookTest, TheOpenListShowsAndHighlightsTheValueInTheField) {
    open();
    ui().kindList->setEnabled(true);
    struct Case {
        QComboBox* box;
        QString text;  // in the field
        int item;      // highlighted in the open list, -1 for none
    };
    const std::vector<Case> cases = {
        {ui().nList, ui().nList->currentText(), 4},  // " 16" at start: the item "16"
        {ui().nList, QStringLiteral("256"), 8},
        {ui().nList, QStringLiteral("15360"), -1},  // typed, in no item
        {ui().mList, QStringLiteral("512"), 9},
        {ui().stepList, ui().stepList->currentText(), 0},
        {ui().stepList, QStringLiteral("12"), 2},
        {ui().betaList, QStringLiteral("0.98"), 1},  // the same value with a point
        {ui().correlationTimeList, QStringLiteral("100"), 2},
        {ui().kindList, ui().kindList->itemText(1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.text.toStdString());
        c.box->setEditText(c.text);
        c.box->showPopup();
        QAbstractItemView* view = c.box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        if (c.item < 0) {
            EXPECT_FALSE(view->currentIndex().isValid());
        } else {
            const QModelIndex index = view->model()->index(c.item, 0);
            EXPECT_EQ(view->currentIndex(), index);
            EXPECT_TRUE(view->selectionModel()->isSelected(index));
            // Painted in the highlight colour, and in view.
            const QRect place = view->visualRect(index);
            EXPECT_TRUE(view->viewport()->rect().contains(place));
            const QImage image = view->viewport()->grab().toImage();
            const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
            int highlighted = 0;
            for (int x = place.left(); x <= place.right(); ++x) {
                highlighted += image.pixelColor(x * image.width() / view->viewport()->width(),
                                                place.center().y() * image.height() / view->viewport()->height()) ==
                               highlight;
            }
            EXPECT_GT(highlighted, place.width() / 3);
        }
        // Every item shows whole.
        for (int i = 0; i < c.box->count(); ++i) {
            const QRect place = view->visualRect(view->model()->index(i, 0));
            EXPECT_LE(QFontMetricsF(view->font()).horizontalAdvance(c.box->itemText(i)) + 4, place.width())
                << c.box->itemText(i).toStdString();
        }
        c.box->hidePopup();
        // Opening the list chooses nothing: the field keeps its text.
        EXPECT_EQ(c.box->currentText(), c.text);
    }
    EXPECT_TRUE(shown.empty());
}

// The longest runs of exactly `colour` in one row and in one column of the
// image that are not in `before`.
std::pair<int, int> newRuns(const QImage& image, const QImage& before, const QColor& colour) {
    auto isNew = [&](int x, int y) {
        return image.pixelColor(x, y) == colour && before.pixelColor(x, y) != colour;
    };
    int across = 0, down = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = isNew(x, y) ? run + 1 : 0;
            across = std::max(across, run);
        }
    }
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0, run = 0; y < image.height(); ++y) {
            run = isNew(x, y) ? run + 1 : 0;
            down = std::max(down, run);
        }
    }
    return {across, down};
}

TEST_F(LookTest, KeyboardFocusShowsAsAFrameOnEveryControl) {
    for (const double fill : {1.0, 1.5}) {
        SCOPED_TRACE(fill);
        ScaledBench scaled(fill);
        open();
        ui().kindList->setEnabled(true);
        for (QRadioButton* option : ui().options()) option->setEnabled(true);
        std::vector<QWidget*> controls;
        for (QWidget* w : ui().client->findChildren<QWidget*>()) {
            if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) && w->isEnabled()) {
                controls.push_back(w);
            }
        }
        ASSERT_EQ(controls.size(), 6u + 13 + 1 + 5);
        for (QWidget* w : controls) {
            SCOPED_TRACE(w->objectName().toStdString());
            ui().analyzerScreen->setFocus(Qt::TabFocusReason);
            const QImage before = w->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(w->hasFocus());
            const QImage focused = w->grab().toImage();
            // A dark frame: long straight lines that text never draws.
            const auto [across, down] = newRuns(focused, before, QColor(0, 0, 0));
            EXPECT_GE(across, std::min(20, focused.width() / 2));
            EXPECT_GE(down, std::min(10, focused.height() / 2));
        }
        window.reset();
    }
}

TEST_F(LookTest, EveryControlHasItsCaptionAsAccessibleName) {
    open();
    auto name = [](QWidget* w) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        return face ? face->text(QAccessible::Name) : QString();
    };
    const std::pair<QComboBox*, QString> lists[] = {
        {ui().kindList, QStringLiteral("Вид")},
        {ui().correlationTimeList, QStringLiteral("Время корелляции")},
        {ui().nList, QStringLiteral("Кол-во отсчетов N")},
        {ui().mList, QStringLiteral("Кол-во реализаций M")},
        {ui().stepList, QStringLiteral("Время меж отсчетами")},
        {ui().betaList, QStringLiteral("Доверит.вер-ность")},
    };
    // A list's name; on Linux a screen reader takes it from the label the
    // list is labelled by (the toolkit gives the list's value as its name),
    // which the toolkit finds among the list's siblings: β's label lies in
    // the frame beside its list.
    for (const auto& [list, caption] : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_EQ(list->accessibleName(), caption);
        if (list == ui().betaList) continue;
        QStringList labels;
        for (const auto& [label, relation] :
             QAccessible::queryAccessibleInterface(list)->relations(QAccessible::Label)) {
            labels << label->text(QAccessible::Name);
        }
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QString& l) { return l.startsWith(caption); }))
            << labels.join(QLatin1Char('|')).toStdString();
    }
    // Each control that takes the focus is named.
    int named = 0;
    for (QWidget* w : ui().client->findChildren<QWidget*>()) {
        // The bench's own controls; a list's field is named by its list.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty() || qobject_cast<QLineEdit*>(w)) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(name(w).trimmed().isEmpty());
        EXPECT_FALSE(w->accessibleName().isEmpty());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(name(w), button->text());
        }
        ++named;
    }
    EXPECT_GE(named, 6 + 13 + 1 + 5);
    // The two pairs of options with the same caption say where they lie.
    EXPECT_EQ(ui().signalOption->accessibleDescription(), QStringLiteral("Реализации сигналов"));
    EXPECT_EQ(ui().averagedSignalOption->accessibleDescription(), QStringLiteral("Реализации сигналов"));
    EXPECT_EQ(ui().spectrumOption->accessibleDescription(), QStringLiteral("Спектры сигналов"));
    EXPECT_EQ(ui().averagedSpectrumOption->accessibleDescription(), QStringLiteral("Спектры сигналов"));
    EXPECT_EQ(ui().coverage2Option->accessibleDescription(), QStringLiteral("Гистограммы"));
}

// A screen reader hears a read-out as its caption and its number, and never
// hears the true mean under the analyzer's screen.
TEST_F(LookTest, ReadOutsAreNamedByTheirCaptionsAndReadTheirNumbers) {
    open();
    const std::pair<QLabel*, QString> readOuts[] = {
        {ui().meanReadout, QStringLiteral("Оценка среднего <Xo>")},
        {ui().varianceReadout, QStringLiteral("Оценка дисперсии D")},
        {ui().coveredShareReadout, QStringLiteral("Кол-во зеленых (%)")},
        {ui().binCountReadout, QStringLiteral("Гистограмма Y")},
    };
    for (const auto& [readOut, caption] : readOuts) {
        SCOPED_TRACE(readOut->objectName().toStdString());
        readOut->setText(QStringLiteral("4,469728"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(readOut);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), caption);
        EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("4,469728"));
        ASSERT_NE(face->textInterface(), nullptr);
        EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), QStringLiteral("4,469728"));
    }
    const QString trueMean = ui().trueMeanReadout->text();
    ASSERT_FALSE(trueMean.isEmpty());
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(ui().trueMeanReadout);
    ASSERT_NE(hidden, nullptr);
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        EXPECT_FALSE(hidden->text(t).contains(trueMean.trimmed())) << hidden->text(t).toStdString();
    }
    EXPECT_EQ(hidden->textInterface(), nullptr);
    EXPECT_TRUE(hidden->state().invisible);
}

TEST(BenchScale, FillsTheScreenInTwentiethsAndNeverShrinks) {
    struct Case {
        QSize available;
        double dpi;
        double expectedDpi, expectedFill;
    };
    const std::vector<Case> cases = {
        {{1366, 728}, 96, 1, 1.2},    // the common laptop, with a 40-pixel taskbar
        {{1366, 768}, 96, 1, 1.25},
        {{1024, 728}, 96, 1, 1.2},
        {{1024, 768}, 96, 1, 1.25},
        {{800, 600}, 96, 1, 1},       // never below 1
        {{640, 480}, 96, 1, 1},
        {{1280, 1024}, 96, 1, 1.5},   // fits 1,55: halves from 1,5 on
        {{1920, 1040}, 96, 1, 1.5},
        {{1920, 1080}, 96, 1, 1.5},   // room for the manual beside it
        {{2560, 1440}, 96, 1, 2},
        {{1024, 768}, 120, 1.25, 1},
        {{3840, 2160}, 192, 2, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.available.width()) + "x" + std::to_string(c.available.height()) + " at " +
                     std::to_string(c.dpi));
        const BenchScale scale = BenchScaleFor(c.available, c.dpi);
        EXPECT_EQ(scale.dpi, c.expectedDpi);
        EXPECT_NEAR(scale.fill, c.expectedFill, 1e-9);
        // The window (11985 x 8385 twips of bench under a 20-pixel menu bar,
        // a 32-pixel title bar and 8 pixels of side frames) fits, and one
        // step more would not.
        auto fits = [&](double fill) {
            const double total = c.expectedDpi * fill;
            return 11985 / 15.0 * total + 8 * c.expectedDpi <= c.available.width() &&
                   (8385 / 15.0 + 20) * total + 32 * c.expectedDpi <= c.available.height();
        };
        if (scale.fill > 1) {
            EXPECT_TRUE(fits(scale.fill));
        }
        EXPECT_FALSE(fits(scale.fill + (scale.fill >= 1.5 ? 0.5 : 0.05)));
    }
}


TEST_F(LookTest, TheRestoredWindowShowsTheWholeBenchAtEveryScale) {
    for (const double fill : kScales) {
        SCOPED_TRACE(fill);
        ScaledBench scaled(fill);
        open();
        // The restored window's client area under the menu bar holds every
        // control, the bottom row of commands included, with a margin of at
        // least two pixels.
        const QSize normal = window->normalGeometry().size();
        const QRect shown = QRect(0, 0, normal.width(), normal.height() - window->menuBar()->height()).adjusted(0, 0, -2, -2);
        for (QWidget* w : ui().client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(shown.contains(w->geometry())) << w->objectName().toStdString();
        }
        // The offscreen screen (800 x 600) holds the restored window at the
        // designed size: it shows without scroll bars.
        if (fill == 1) {
            QScrollArea* scroll = window->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
            ASSERT_NE(scroll, nullptr);
            window->showNormal();
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == normal; }, 2000));
            // The scroll bars settle once the restored size has reached the
            // scroll area.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible();
            }, 2000));
        }
        window.reset();
    }
}

TEST_F(LookTest, ListFieldsShowTheirWidestValuesWholeAtEveryScale) {
    // Beyond the items: the widest value each list accepts (a 16-bit count,
    // step or correlation time; a probability with three decimals).
    const std::vector<std::pair<const char*, QString>> widest = {
        {"ComN", QStringLiteral("15360")},  {"ComN", QStringLiteral("32767")},
        {"ComM", QStringLiteral("32767")},  {"ComTysred", QStringLiteral("32767")},
        {"ComTkorr", QStringLiteral("32767")}, {"ComBeta", QStringLiteral("0,999")},
    };
    for (const double fill : kScales) {
        SCOPED_TRACE(fill);
        ScaledBench scaled(fill);
        open();
        for (QComboBox* box : ui().lists()) {
            SCOPED_TRACE(box->objectName().toStdString());
            QStringList texts{box->currentText()};
            for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
            for (const auto& [name, text] : widest) {
                if (box->objectName() == QLatin1String(name)) texts << text;
            }
            // The line edit keeps two pixels of margin on each side, and
            // one for the cursor after the text; a wider text scrolls.
            const int room = box->lineEdit()->contentsRect().width() - 4;
            for (const QString& text : texts) {
                const double advance = QFontMetricsF(box->lineEdit()->font()).horizontalAdvance(text);
                EXPECT_LE(std::ceil(advance) + 1, room) << text.toStdString();
            }
        }
        window.reset();
    }
}

TEST_F(LookTest, EveryPlaceAndFontFollowsTheBenchScale) {
    const BenchScale before = CurrentBenchScale();
    const QFont fontBefore = QApplication::font();
    SetBenchScale(BenchScale{1, 1.5});
    ApplyProgramStyle(*qApp);
    open();
    // FRM1Pic at 2040, 2520 twips, 6030 x 4200: 15 twips are now 1.5 pixels.
    EXPECT_EQ(ui().analyzerScreen->geometry(), QRect(204, 252, 603, 420));
    EXPECT_EQ(ui().nList->geometry(), QRect(228, 36, 65, 32));  // 645 x 315 twips
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 10.5);
    click(ui().signalOption);
    ASSERT_NE(window->graphWindow(), nullptr);
    EXPECT_EQ(window->graphWindow()->frameGeometry().width(), 603 + 7);  // 65 twips wider than FRM1Pic
    window.reset();
    SetBenchScale(before);
    QApplication::setFont(fontBefore);
    ApplyProgramStyle(*qApp);
}

}  // namespace
}  // namespace estlab
