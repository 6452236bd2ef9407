// SPDX-License-Identifier: GPL-3.0-or-later
// The right-click menus of the chart window and the coverage window: the
// picture copied and saved, the data exported and read back, zoom, grid and
// the theory curve beside the measured spread.

#include <QClipboard>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QWheelEvent>
#include <QWindow>

#include <fstream>
#include <limits>

#include "ui/platform/chart.h"
#include "ui/results/chartmenu.h"
#include "core/benchsession.h"
#include "core/generator.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "core/numtext.h"
#include "ui/common/savedialog.h"
#include "core/theory.h"
#include "tests/ui/window_fixture.h"

namespace estlab {
namespace {

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// A CSV file as written: its '#' lines and its tables, one list of fields a row.
struct Csv {
    // Kept byte for byte, mark and line ends included, so that a test can check the start and end
    // of the file or compare it whole.
    QByteArray raw;
    QStringList notes;                   // without "# "
    std::vector<QStringList> rows;       // every other line that is not empty
};

// A file that cannot be opened gives an empty Csv, so callers check raw before they index rows.
// The split is a plain one: quoted fields are not put together again, so a file with ';' or a line
// break inside a field would come back with too many fields.
Csv readCsv(const QString& path) {
    Csv csv;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return csv;
    csv.raw = file.readAll();
    QString text = QString::fromUtf8(csv.raw);
    // A mark left in front would hide the "# " of the first line, and that note would land among
    // the table rows.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("# "))) {
            csv.notes << line.mid(2);
        } else if (!line.isEmpty()) {
            // Empty fields are kept: ";1E-08;6;" gives four. The tests rely on it when they
            // compare the row size with the number of columns.
            csv.rows.push_back(line.split(QLatin1Char(';')));
        }
    }
    return csv;
}

// Share of the image's pixels close to the colour.
double shareOf(const QImage& image, QColor colour) {
    long hits = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up and the pixel counts when the sum is
            // below 60. For the colour (0, 90, 200), a pixel (20, 100, 190) differs by 20 + 10 +
            // 10 = 40 and counts; (30, 110, 210) differs by exactly 60 and does not. The margin
            // lets in the blended edges of a smoothed line.
            hits += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <
                    60;
        }
    }
    // The product is formed in double, so it cannot overflow an int and the division keeps its
    // fraction.
    return static_cast<double>(hits) / (static_cast<double>(image.width()) * image.height());
}

// An SVG that does not load gives a null image and an invalid defaultSize, so the size check of
// the caller fails instead of passing on a blank picture.
QImage rendered(const QString& svgPath, QSize& defaultSize) {
    QSvgRenderer svg(svgPath);
    defaultSize = svg.isValid() ? svg.defaultSize() : QSize();
    if (!svg.isValid()) return {};
    QImage image(defaultSize, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill, whatever the SVG leaves bare could be
    // counted as a colour.
    image.fill(Qt::white);
    QPainter p(&image);
    svg.render(&p);
    return image;
}

// The file is named by the number itself: rhoOf(10) reads "10" in ESTLAB_DATA_DIR. The result goes
// to MeanSpread as the reference, so the expected curve is not taken from the chart under test.
std::vector<double> rhoOf(int tau) {
    std::ifstream in(std::filesystem::path(ESTLAB_DATA_DIR) / std::to_string(tau));
    return FilterAutocorrelation(ReadCoefficients(in));
}

// The spread of SignalBuffer[0 .. 30719], worked out here.
double signalSigma(const ExperimentState& s) {
    // Two passes in double: the mean first, then the squared distances from it. The sum is divided
    // by the full count, not by one less: for the values 1 and 3 the mean is 2, the sum 2 and the
    // result sqrt(2 / 2) = 1.
    double mean = 0, sum = 0;
    for (int i = 0; i < SignalLength; ++i) mean += s.SignalBuffer[i];
    mean /= SignalLength;
    for (int i = 0; i < SignalLength; ++i) sum += (s.SignalBuffer[i] - mean) * (s.SignalBuffer[i] - mean);
    return std::sqrt(sum / SignalLength);
}

// What one opening of the save dialog was given.
struct AskedFor {
    QString caption, proposed, filters;
};

// Drives the menus with the save dialog replaced: the handler notes its arguments in asked and
// returns answer as the chosen name. A test therefore sets answer, picks an item with chooseOn,
// then looks at the file, at asked and at the messages shown. The menu helpers build on each
// other: menuOf opens the menu by a right click, choose clicks an item and waits until the menu
// has closed.
class ChartMenuTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Pictures and documents in a home of the test's own.
        home = qgetenv("HOME");
        qputenv("HOME", folder.path().toUtf8());
        QDir(folder.path()).mkpath(QStringLiteral("Pictures"));
        // The handler reads answer at the moment of the call, so a test may change it between two
        // saves. It captures this and must be taken out again before the fixture goes; TearDown
        // does that.
        SetSaveFileNameHandler([this](QWidget*, const QString& caption, const QString& proposed, const QString& filters) {
            asked.push_back({caption, proposed, filters});
            return answer;
        });
        // Last, so that the windows open with HOME and the dialog handler already in place.
        open();
    }

    void TearDown() override {
        // The handler points at this fixture; left in place, a later save would call into a
        // destroyed object.
        SetSaveFileNameHandler(nullptr);
        qputenv("HOME", home);
        MainWindowTest::TearDown();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // The chart of a display option, drawn by its click.
    GrForm* show(QRadioButton* option) {
        option->click();
        GrForm* g = window->graphWindow();
        // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_NE(g, nullptr);
        return g;
    }

    // QChartView is a scroll area: mouse and context menu events arrive at its viewport, not at
    // the view, so the tests aim there.
    QWidget* viewportOf(GrForm* g) const { return g->chartAdapter()->findChild<QChartView*>()->viewport(); }

    // A right click as the window system delivers it; the menu opens.
    static QMenu* rightClick(QWidget* target, QPoint at, QMenu* menu) {
        // sendEvent returns after the target has handled the event, so the menu has to open
        // without blocking: a QMenu::exec in the handler would hold this call until the menu
        // closed, and the wait below would not start.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        return menu;
    }
    QMenu* menuOf(GrForm* g) {
        QWidget* vp = viewportOf(g);
        // The plot area is given in the adapter's coordinates and the click in those of the
        // viewport, hence the mapping. The centre keeps the click on the chart whatever the size
        // of the window.
        return rightClick(vp, vp->mapFrom(g->chartAdapter(), g->chartAdapter()->plotArea().center()), g->contextMenu());
    }
    QMenu* menuOf(GistoGR* w) { return rightClick(w->pictureWidget(), QPoint(40, 40), w->contextMenu()); }

    // A right click through the window system's own path, as a mouse makes it.
    static bool opensOnRightClick(QWidget* target, QPoint at, QMenu* menu) {
        // The click goes to the QWindow because a QTest click on a widget delivers the button
        // events alone, with no context menu event. Through the window, Qt makes that event
        // itself, as for a real mouse. The position has to be in window coordinates.
        QWindow* handle = target->window()->windowHandle();
        QTest::mouseClick(handle, Qt::RightButton, {}, target->mapTo(target->window(), at));
        const bool opened = QTest::qWaitFor([menu] { return menu->isVisible(); });
        // Closed here, so a test that goes on starts without an open menu.
        menu->close();
        return opened;
    }

    // Hidden actions are left out and separators read "-", so one list comparison covers the
    // texts, their order and which items the present chart offers.
    static QStringList shownItems(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return out;
    }

    // Clicks an item of an open menu with the mouse; the menu closes.
    static void choose(QMenu* menu, const QString& text) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == text) item = a;
        }
        // An ASSERT leaves choose alone, not the test that called it: the failure is recorded and
        // the test runs on.
        ASSERT_NE(item, nullptr) << text.toStdString();
        // A hidden or disabled item would swallow the click without effect; stopping here names
        // the item instead.
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << text.toStdString();
        // The click goes to the item's place in the menu, which has to be open and laid out by
        // then.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    }
    void chooseOn(GrForm* g, const QString& text) { choose(menuOf(g), text); }
    void chooseOn(GistoGR* w, const QString& text) { choose(menuOf(w), text); }

    // A text that is not in the menu also reads as not checked.
    static bool checked(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) return a->isChecked();
        }
        return false;
    }

    void wheelIn(GrForm* g) {
        ChartAdapter* c = g->chartAdapter();
        // Zooms through the adapter and sends no wheel event. The check after it matters to the
        // callers: a later "not zoomed" proves a reset only if the chart was zoomed before.
        c->zoomAt(c->plotArea().center(), 3);
        ASSERT_TRUE(c->isZoomed());
    }

    // A study of the current task with the given lists, shown as the spread chart.
    GrForm* study(QAction* task, const char* n, const char* m, const char* step, int clicks = 1) {
        task->trigger();
        ui().nList->setEditText(n);
        ui().mList->setEditText(m);
        ui().stepList->setEditText(step);
        for (int i = 0; i < clicks; ++i) ui().studyButton->click();
        return show(ui().spreadOption);
    }

    // Serves as HOME and receives the saved files; QTemporaryDir removes it with its contents when
    // the fixture is destroyed.
    QTemporaryDir folder;
    // The HOME found at the start, put back by TearDown.
    QByteArray home;
    // The name the next save dialog returns; empty stands for a cancelled dialog.
    QString answer;
    // One entry for each dialog opened, so its size also shows that a choice asked exactly once.
    std::vector<AskedFor> asked;
};

// The CSV text of a chart made by hand: sets that run short or are empty,
// texts that need quoting, points without a label.
TEST(ChartCsvText, ShowsWhatTheChartDrawsAndQuotesWhatNeedsIt) {
    const auto csvOf = [](const ChartContent& chart, const std::vector<std::string>& notes) {
        return QString::fromStdString(ChartCsvOf(chart, notes));
    };
    ChartContent m;
    // Unnamed sets are told apart by their position: the first and third become "кривая 1" and
    // "кривая 3", although a named set stands between them.
    m.sets = {{""}, {"Теория"}, {""}, {""}};
    m.pointsPerSet = 3;
    // The separator inside this title and the quotes inside the next one force quoting; a quote
    // within a quoted field is doubled.
    m.xTitle = "f; Гц";
    m.yTitle = "S \"(f)\"";
    m.labels = {"0,00", "0,01"};  // the third point has none
    // Set 1 full, set 2 full, set 3 one value short, set 4 nothing.
    m.values = {1.5f, -2.25f, 1e-8f, 4, 5, 6, 7.125f, 8};
    const QString csv = csvOf(m, {"Окно: проба", "N: 3"});
    // The empty string at the end is what the split leaves after the last line break: the text
    // must end with one.
    const QStringList expected = {
        "# Окно: проба",
        "# N: 3",
        "# Поля разделены знаком ';', десятичный знак ',', кодировка UTF-8",
        "\"f; Гц\";\"S \"\"(f)\"\" (кривая 1)\";\"S \"\"(f)\"\" (Теория)\";\"S \"\"(f)\"\" (кривая 3)\"",
        "0,00;1,5;4;7,125",
        "0,01;-2,25;5;8",
        ";1E-08;6;",
        "",
    };
    EXPECT_EQ(csv.split("\r\n"), expected);
    EXPECT_TRUE(CsvBytes(csv).startsWith("\xEF\xBB\xBF# Окно"));

    // A point the chart leaves empty has an empty cell.
    ChartContent gaps;
    gaps.sets = {{""}, {""}};
    gaps.pointsPerSet = 2;
    gaps.xTitle = "m";
    gaps.yTitle = "D";
    // An unset value keeps its place, unlike a list that runs short. Index 0 is the first point of
    // the first set and index 3 the second point of the second, which gives the rows "1;;3" and
    // "2;2;".
    gaps.values = {std::nullopt, 2, 3, std::nullopt};
    // mid(1) drops the line about separators, which is written even when there are no notes.
    EXPECT_EQ(csvOf(gaps, {}).split("\r\n").mid(1),
              (QStringList{"m;D (кривая 1);D (кривая 2)", "1;;3", "2;2;", ""}));

    // One unnamed set: the vertical title alone; points numbered from 1.
    ChartContent one;
    one.pointsPerSet = 2;
    one.xTitle = "t";
    one.yTitle = "x(t)";
    // The float nearest to 123456789 is 123456792; seven significant digits make it 1,234568E+08.
    one.values = {0.5f, 123456789.0f};
    EXPECT_EQ(csvOf(one, {}).split("\r\n").mid(1),
              (QStringList{"t;x(t)", "1;0,5", "2;1,234568E+08", ""}));
}

TEST_F(ChartMenuTest, ChartMenuHasItsItemsAndTheTheoryOnlyOnTheSpreadChart) {
    ui().averageButton->click();
    GrForm* g = show(ui().signalOption);
    EXPECT_TRUE(opensOnRightClick(viewportOf(g), viewportOf(g)->rect().center(), g->contextMenu()));
    // The right button opens the menu and must leave the zoom as it was.
    EXPECT_FALSE(g->chartAdapter()->isZoomed());
    QMenu* menu = menuOf(g);
    // The words are spelled out here rather than taken from the constants, so a change of the
    // visible text is noticed.
    EXPECT_EQ(shownItems(menu), (QStringList{"Копировать изображение", "Сохранить изображение…",
                                             "Экспорт данных (CSV)…", "-", "Сбросить масштаб", "Сетка"}));
    EXPECT_TRUE(checked(menu, "Сетка"));
    menu->close();

    g = study(ui().nTaskItem, "16", "64", "1");
    menu = menuOf(g);
    EXPECT_EQ(shownItems(menu).last(), "Теоретическая кривая");
    EXPECT_FALSE(checked(menu, "Теоретическая кривая"));
    menu->close();
    // Off at start: the spread chart is as it always was.
    EXPECT_EQ(g->chartAdapter()->model().setCount, 1);
    EXPECT_TRUE(g->chartAdapter()->model().setNames.isEmpty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ChartMenuTest, CopyPutsTheChartAsShownOnTheClipboard) {
    ui().averageButton->click();
    GrForm* g = show(ui().signalOption);
    // Zoomed first: a copy drawn afresh at full range would differ from the screen.
    wheelIn(g);
    chooseOn(g, kCopyPictureText);
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage onScreen = g->chartAdapter()->toImage();
    // The widget's size is in logical pixels, the picture's in device pixels: 800 wide at a ratio
    // of 2 gives 1600.
    EXPECT_EQ(copied.size(), g->chartAdapter()->size() * g->chartAdapter()->devicePixelRatioF());
    // Brought to one format, since the clipboard may hand the image back in another one.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), onScreen.convertToFormat(QImage::Format_RGB32));
    // The zoom the picture shows stays.
    EXPECT_TRUE(g->chartAdapter()->isZoomed());
}

TEST_F(ChartMenuTest, SavePictureWritesPngOrSvgByTheName) {
    ui().averageButton->click();
    GrForm* g = show(ui().signalOption);
    const QSize size = g->chartAdapter()->size();
    const QColor setColour(0, 90, 200);
    // A plain file used below as if it were a folder: nothing can be created under "file/",
    // whatever the access rights are.
    QFile plainFile(path("file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // A folder that already bears the name of a picture.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("g.png")));

    struct Case {
        const char* what;
        QString answer;  // the name given in the dialog
        QString written; // the file expected, or empty
        QString message; // the message expected, or empty
    };
    const std::vector<Case> cases = {
        {"png", path("a.png"), path("a.png"), {}},
        {"upper-case ending", path("b.PNG"), path("b.PNG"), {}},
        {"svg", path("c.svg"), path("c.svg"), {}},
        {"no ending", path("d"), path("d.png"), {}},
        {"other ending", path("e.bmp"), {},
         "Изображение сохраняется в формате PNG или SVG: имя файла должно оканчиваться на .png или .svg."},
        {"folder that is a file", path("file/f.png"), {},
         "Не удалось сохранить файл\n" + QDir::toNativeSeparators(path("file/f.png")) +
             "\nПроверьте, что папка существует и в неё разрешена запись."},
        {"a folder of that name", path("g.png"), {},
         "Не удалось сохранить файл\n" + QDir::toNativeSeparators(path("g.png")) +
             "\nПод этим именем уже есть папка; выберите другое имя."},
        {"cancelled", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of earlier cases stay in the folder, so each case compares with the list taken
        // just before it. A refused or cancelled save must not leave even an empty file.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        // The same chart serves all the cases; without clearing, the message or dialog of the case
        // before would be counted again.
        shown.clear();
        asked.clear();
        answer = c.answer;
        chooseOn(g, kSavePictureText);

        ASSERT_EQ(asked.size(), 1u);
        // The proposal is the same each time, even after pictures were saved elsewhere under other
        // names.
        EXPECT_EQ(asked[0].proposed, QDir(folder.path()).filePath("Pictures/график.png"));
        EXPECT_TRUE(asked[0].filters.contains("*.png") && asked[0].filters.contains("*.svg"));
        EXPECT_EQ(texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        const QStringList after = QDir(folder.path()).entryList(QDir::Files);
        if (c.written.isEmpty()) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_TRUE(QFileInfo::exists(c.written));
        if (c.written.endsWith(".svg")) {
            QSize svgSize;
            const QImage image = rendered(c.written, svgSize);
            // The SVG has the logical size of the chart, without the device pixel ratio that the
            // PNG below is multiplied by.
            EXPECT_EQ(svgSize, size);
            // More than 2 pixels in 1000 near the curve's colour show that the curve itself was
            // drawn, not just an empty frame. An exact comparison with the screen would not do, as
            // the SVG is drawn anew.
            EXPECT_GT(shareOf(image, setColour), 2e-3);
        } else {
            const QImage image(c.written);
            EXPECT_EQ(image.size(), size * g->chartAdapter()->devicePixelRatioF());
            // PNG loses nothing, so the pixels can be compared exactly.
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                      g->chartAdapter()->toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST_F(ChartMenuTest, ExportedDataReadsBackAsTheChart) {
    ui().averageButton->click();
    // The notes name the run each chart shows: the signal has no sizes of
    // its own, the averaging has its, each study curve its own.
    const QStringList signalNotes{"N (отсчетов в реализации): —", "M (число реализаций): —",
                                  "Шаг между отсчетами: —", "Доверительная вероятность: —"};
    const QStringList averagingNotes{QString("N (отсчетов в реализации): %1").arg(state->AveragedSampleCount),
                                     QString("M (число реализаций): %1").arg(state->AveragedRealizationCount),
                                     QString("Шаг между отсчетами: %1").arg(state->AveragedStep),
                                     "Доверительная вероятность: 0,8"};
    // The averaging notes above are built from these sizes; zeros would leave nothing worth
    // comparing.
    ASSERT_GT(state->AveragedSampleCount, 0);
    struct Case {
        const char* what;
        std::function<GrForm*()> show;
        // Whether the points carry labels of their own; without them the first column counts from
        // 1.
        bool labelled;
        QStringList notes;
    };
    // The study comes last because it changes the task and the sizes in the lists, while
    // averagingNotes was put together once, before the loop.
    const std::vector<Case> cases = {
        {"signal", [this] { return show(ui().signalOption); }, false, signalNotes},
        {"spectrum", [this] { return show(ui().spectrumOption); }, true, signalNotes},
        {"distribution", [this] { return show(ui().distributionOption); }, true, averagingNotes},
        {"variance, eight sets", [this] { return show(ui().varianceOption); }, false, averagingNotes},
        {"three spread curves against the step",
         [this] {
             ui().severalCurvesCheck->click();
             return study(ui().stepTaskItem, "16", "64", "1", 3);
         },
         true,  // the steps 0..31
         {"N (отсчетов в реализации): 16", "M (число реализаций): 64", "Шаг между отсчетами: 0…31",
          "Доверительная вероятность: —", "Несколько графиков: кривых 3", "Кривая 1: N 16, M 64, шаг 0…31, τ 10",
          "Кривая 3: N 16, M 64, шаг 0…31, τ 10"}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrForm* g = c.show();
        const ChartModel& m = g->chartAdapter()->model();
        // The name has no ending, and the file is then looked for with ".csv" added. A new number
        // for each case keeps an older file from being read by mistake.
        answer = path(QStringLiteral("data%1").arg(++file));
        asked.clear();
        chooseOn(g, kExportDataText);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].proposed.endsWith("/график.csv"));
        const Csv csv = readCsv(answer + ".csv");
        ASSERT_FALSE(csv.raw.isEmpty());

        EXPECT_TRUE(csv.raw.startsWith("\xEF\xBB\xBF# "));
        EXPECT_TRUE(csv.raw.endsWith("\r\n"));
        const ExperimentState& s = *state;
        for (const QString& note :
             QStringList{QString("Программа: estlab " ESTLAB_TEST_VERSION), QString("Окно: ") + g->windowTitle().trimmed(),
                         QString("Вид сигнала: Гауссов"), QString("Время корреляции: %1").arg(s.CorrelationTime)} +
                 c.notes) {
            EXPECT_TRUE(csv.notes.contains(note)) << note.toStdString();
        }
        // The time of the export is not known here, so its form alone is checked, and that it
        // appears once.
        EXPECT_EQ(csv.notes.filter(QRegularExpression("^Дата: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).size(), 1);

        // The header, then one row per point with one value per drawn set.
        std::vector<int> sets;
        for (int set = 0; set < m.setCount; ++set) {
            // Empty sets get no column, so column i + 1 belongs to sets[i] and not to set i. With
            // sets 0 and 2 drawn, the third column holds set 2.
            if (!g->chartAdapter()->setValues(set).empty()) sets.push_back(set);
        }
        ASSERT_FALSE(csv.rows.empty());
        ASSERT_EQ(csv.rows[0].size(), static_cast<qsizetype>(sets.size() + 1));
        EXPECT_EQ(csv.rows[0][0], m.xTitle);
        // Compared by its beginning, as the set's name may follow the title in parentheses.
        for (std::size_t i = 0; i < sets.size(); ++i) EXPECT_TRUE(csv.rows[0][i + 1].startsWith(m.yTitle));
        ASSERT_EQ(static_cast<int>(csv.rows.size()) - 1, m.pointsPerSet);
        for (int k = 0; k < m.pointsPerSet; ++k) {
            const QStringList& row = csv.rows[k + 1];
            ASSERT_EQ(row.size(), static_cast<qsizetype>(sets.size() + 1)) << k;
            // A point beyond the end of the label list has an empty first cell, not a number.
            const QString x = c.labelled ? (k < m.labels.size() ? m.labels[k] : QString()) : QString::number(k + 1);
            EXPECT_EQ(row[0], x) << k;
            for (std::size_t i = 0; i < sets.size(); ++i) {
                const std::vector<float> v = g->chartAdapter()->setValues(sets[i]);
                const QString cell = row[static_cast<qsizetype>(i + 1)];
                ASSERT_LT(k, static_cast<int>(v.size()));
                EXPECT_EQ(cell, qtext(formatGeneral(v[k]))) << k;
                const auto parsed = parseNumber(cell.toStdString());
                ASSERT_TRUE(parsed.has_value()) << cell.toStdString();
                // The cell holds rounded digits, so it reads back close to the value, not equal.
                // 123456792 is written as 1,234568E+08, which is 8 off where about 123 is allowed.
                // Below 1 the tolerance stays at 1e-6 instead of shrinking with the value.
                EXPECT_NEAR(*parsed, v[k], 1e-6 * std::max(1.0f, std::fabs(v[k])));
            }
        }
        if (std::string(c.what) == "signal") {
            // Independently of the chart: the first samples of the signal.
            for (int k = 0; k < 5; ++k) EXPECT_EQ(csv.rows[k + 1][1], qtext(formatGeneral(s.SignalBuffer[k])));
        }
    }
}

// The browser edition exports a chart through the bench session: the same
// file, byte for byte, as the chart window writes (the date the one the
// window wrote), with several curves and the theory curve too.
TEST_F(ChartMenuTest, TheSessionsExportIsTheChartWindowsFile) {
    ui().averageButton->click();
    struct Case {
        const char* what;
        std::function<GrForm*()> show;
        bool theory = false;
    };
    const std::vector<Case> cases = {
        {"signal", [this] { return show(ui().signalOption); }},
        {"spectrum", [this] { return show(ui().spectrumOption); }},
        {"distribution", [this] { return show(ui().distributionOption); }},
        {"variance, eight sets", [this] { return show(ui().varianceOption); }},
        {"two spread curves against the step and the theory",
         [this] {
             ui().severalCurvesCheck->click();
             return study(ui().stepTaskItem, "32", "64", "1", 2);
         },
         true},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrForm* g = c.show();
        if (c.theory) {
            chooseOn(g, kTheoryText);
            // Without this check the files could agree simply because neither holds the theory
            // curve.
            ASSERT_TRUE(window->session().theoryShown());
        }
        answer = path(QStringLiteral("same%1").arg(++file));
        chooseOn(g, kExportDataText);
        const Csv csv = readCsv(answer + ".csv");
        ASSERT_FALSE(csv.raw.isEmpty());
        const QStringList dates = csv.notes.filter(QRegularExpression("^Дата: "));
        ASSERT_EQ(dates.size(), 1);
        // "Дата: " is six characters, so mid(6) leaves the date alone. The session gets the
        // window's own date because the minute could change between the two exports.
        const std::optional<std::string> page = window->session().chartCsv(dates[0].mid(6).toStdString());
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(QByteArray::fromStdString(*page), csv.raw);
        if (c.theory) {
            // The theory line must be in the window's file; by the comparison above it is then in
            // the session's too.
            EXPECT_EQ(csv.notes.filter(QRegularExpression("^Теория .*σx = ")).size(), 1);
        }
    }
}

TEST_F(ChartMenuTest, ZoomGoesBackByTheMenuAndByEveryNewDrawing) {
    ui().averageButton->click();
    GrForm* g = show(ui().signalOption);
    ChartAdapter* c = g->chartAdapter();
    // Taken before the first zoom, for the comparison at the end.
    const ChartAdapter::Range full = c->visibleRange();

    wheelIn(g);
    chooseOn(g, kResetZoomText);
    EXPECT_FALSE(c->isZoomed());

    struct Case {
        const char* what;
        std::function<void()> redraw;
    };
    const std::vector<Case> cases = {
        {"resize", [&] { g->resize(g->size() + QSize(40, 30)); }},
        {"activation",
         [&] {
             // The main window is activated first, so that activating the chart is a real change;
             // a window already active would get no activation event.
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
             g->activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == g; }));
         }},
        {"new signal", [&] { ui().generateButton->click(); }},
        {"double click", [&] { QTest::mouseDClick(viewportOf(g), Qt::LeftButton, {}, viewportOf(g)->rect().center()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case starts zoomed in again, since the one before it has reset the zoom.
        wheelIn(g);
        k.redraw();
        EXPECT_FALSE(c->isZoomed());
    }
    // The start of the horizontal axis alone is compared: a new signal was made on the way, and
    // its values may give another vertical range.
    EXPECT_EQ(c->fullRange().xMin, full.xMin);
}

TEST_F(ChartMenuTest, GridSwitchHoldsOverRedrawings) {
    ui().averageButton->click();
    GrForm* g = show(ui().signalOption);
    auto gridShown = [g] {
        QChart* chart = g->chartAdapter()->findChild<QChartView*>()->chart();
        bool any = false;
        // One axis with lines is enough for "shown", so a false result means that no axis has any.
        for (QAbstractAxis* a : chart->axes()) any = any || a->isGridLineVisible();
        return any;
    };
    EXPECT_TRUE(gridShown());
    chooseOn(g, kGridText);
    EXPECT_FALSE(gridShown());
    // A drawing sets the chart up again; the choice has to survive it and not fall back to the
    // grid of the start.
    g->drawGraph();
    EXPECT_FALSE(gridShown());
    QMenu* menu = menuOf(g);
    EXPECT_FALSE(checked(menu, kGridText));
    choose(menu, kGridText);
    EXPECT_TRUE(gridShown());
}

TEST_F(ChartMenuTest, TheoryCurveSitsBesideTheMeasuredOnes) {
    struct Case {
        const char* what;
        std::function<GrForm*()> run;
        int sets;         // measured sets
        bool againstStep;
        // Against N the step is used and n is not, against the step it is the other way round; the
        // point's index supplies the missing one.
        int n, step;      // of the theory
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"against N", [this] { return study(ui().nTaskItem, "64", "128", "4"); }, 1, false, 64, 4,
         {"Измерение", "Теория"}},
        {"against the step, two curves",
         [this] {
             ui().severalCurvesCheck->click();
             return study(ui().stepTaskItem, "32", "128", "1", 2);
         },
         2, true, 32, 0, {"1: N 32, M 128, τ 10", "2: N 32, M 128, τ 10", "Теория (к кривой 2)"}},
    };
    const std::vector<double> rho = rhoOf(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrForm* g = c.run();
        ChartAdapter* chart = g->chartAdapter();
        // A copy, not a reference: the model changes when the theory is switched on, and the old
        // one is needed for comparison up to the end of the case.
        const ChartModel before = chart->model();
        // Holds for the second case only because the first one switches the theory off again
        // before it ends.
        ASSERT_EQ(before.setCount, c.sets);
        const std::int16_t pointCount = state->PointCount;
        const QString label14 = ui().pointsReadout->text();

        chooseOn(g, kTheoryText);
        const ChartModel& m = chart->model();
        ASSERT_EQ(m.setCount, c.sets + 1);
        EXPECT_TRUE(m.dashedLast);
        EXPECT_EQ(m.setNames, c.names);
        EXPECT_EQ(m.pointsPerSet, before.pointsPerSet);
        // The theory is added after the measured sets, so its index equals their count.
        const std::vector<float> theory = chart->setValues(c.sets);
        ASSERT_EQ(static_cast<int>(theory.size()), m.pointsPerSet);
        const double sigma = signalSigma(*state);
        for (int i = 0; i < m.pointsPerSet; ++i) {
            // Against N the first point stands for N = 1, so index i means N = i + 1. Against the
            // step the first point is step 0, so the index is the step itself: index 5 is N = 6 in
            // the first case and step 5 in the second.
            const double expected = c.againstStep ? MeanSpread(sigma, rho, c.n, i) : MeanSpread(sigma, rho, i + 1, c.step);
            EXPECT_NEAR(theory[i], expected, 1e-5 * expected) << i;
        }
        // Both curves begin at the spread of the signal: one reading, or 32 readings at step 0,
        // which are the same reading repeated, gain nothing by averaging.
        EXPECT_NEAR(theory[0], sigma, 1e-5 * sigma);
        // The measured sets and everything the program shows elsewhere stay.
        for (int set = 0; set < c.sets; ++set) {
            const std::vector<float> measured = chart->setValues(set);
            EXPECT_EQ(std::vector<float>(measured.begin(), measured.end()),
                      std::vector<float>(before.values.begin() + set * before.pointsPerSet,
                                         before.values.begin() + (set + 1) * before.pointsPerSet));
        }
        EXPECT_EQ(state->PointCount, pointCount);
        EXPECT_EQ(ui().pointsReadout->text(), label14);

        // It stays through a new drawing, and goes with the check mark.
        g->drawGraph();
        EXPECT_EQ(chart->model().setCount, c.sets + 1);
        chooseOn(g, kTheoryText);
        // Switching off must give back exactly the values from before, not a new measurement close
        // to them.
        EXPECT_EQ(chart->model().values, before.values);
        EXPECT_EQ(chart->model().setCount, c.sets);
        EXPECT_EQ(chart->model().setNames, before.setNames);
        EXPECT_FALSE(chart->model().dashedLast);
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(ChartMenuTest, TheoryFollowsTheSignalNotTheCorrelationTimeTypedSince) {
    // The signal was made with 10; the study reads 30 from the list.
    ui().correlationTimeList->setEditText("30");
    GrForm* g = study(ui().nTaskItem, "32", "128", "1");
    ASSERT_EQ(state->CorrelationTime, 30);
    chooseOn(g, kTheoryText);
    // Set 0 is the measured curve, set 1 the theory.
    const std::vector<float> theory = g->chartAdapter()->setValues(1);
    ASSERT_EQ(theory.size(), 32u);
    const double sigma = signalSigma(*state);
    // Index 31 is N = 32, at the step 1 given to the study.
    EXPECT_NEAR(theory[31], MeanSpread(sigma, rhoOf(10), 32, 1), 1e-5 * sigma);
    // Shows that the check above can tell the two apart: the curve for 30 lies more than 5 % of
    // sigma away, far beyond the tolerance of 1e-5.
    EXPECT_GT(std::fabs(theory[31] - MeanSpread(sigma, rhoOf(30), 32, 1)), 0.05 * sigma);

    // The exported notes name both correlation times and the theory's inputs.
    answer = path("mismatch.csv");
    chooseOn(g, kExportDataText);
    const Csv csv = readCsv(answer);
    EXPECT_TRUE(csv.notes.contains("Время корреляции: 30"));
    EXPECT_TRUE(csv.notes.contains("Время корреляции, с которым получен сигнал: 10"));
    // Narrowed to float first, because formatGeneral is compared here digit for digit with the
    // text in the file.
    EXPECT_TRUE(csv.notes.contains(QString("Теория: σx = %1 (по сигналу), ρ(k) по файлу коэффициентов «10»")
                                       .arg(qtext(formatGeneral(static_cast<float>(sigma))))));
}

TEST_F(ChartMenuTest, TheoryIsRefusedWithAReasonWhereItHasNone) {
    GrForm* g = study(ui().nTaskItem, "16", "64", "1");
    // The task changed under the chart: no study to compare with.
    state->TaskMode = TaskAveraging;
    chooseOn(g, kTheoryText);
    EXPECT_EQ(texts(), QStringList{"Теоретическая кривая строится в заданиях «Зависимость С.К.О. от N» и "
                                   "«Зависимость С.К.О. от _t»."});
    QMenu* menu = menuOf(g);
    // A refused choice must not leave the check mark on, nor add a set to the chart.
    EXPECT_FALSE(checked(menu, kTheoryText));
    menu->close();
    EXPECT_EQ(g->chartAdapter()->model().setCount, 1);
}

class CoverageMenuTest : public ChartMenuTest {
protected:
    GistoGR* openCoverage() {
        ui().averageButton->click();
        ui().coverageConfidenceOption->click();
        GistoGR* w = window->coverageWindow();
        EXPECT_NE(w, nullptr);
        if (w) {
            // Waits until the activation is over, so that what it may redraw does not fall between
            // the two calls of seen that a test compares.
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->isActiveWindow(); }));
        }
        return w;
    }

    // What the window shows and keeps, to see that the menu leaves it alone.
    struct Seen {
        float cursor;
        std::int16_t covered, pointCount;
        QString label10, label3, label18;
        // The default comparison goes member by member, the cursor exactly and without tolerance;
        // a field added later takes part by itself.
        bool operator==(const Seen&) const = default;
    };
    Seen seen(const GistoGR* w) const {
        // The values are given by position and must keep the order of the members of Seen.
        return {w->view().CursorX, state->CoveredCount, state->PointCount, ui().coveredShareReadout->text(), ui().cursorReadout->text(),
                ui().binCountReadout->text()};
    }
};

TEST_F(CoverageMenuTest, PictureIsCopiedAndSavedAsShownAndNothingElseMoves) {
    GistoGR* w = openCoverage();
    ASSERT_NE(w, nullptr);
    // The keys come before the state and the picture are recorded, so both tests of the menu start
    // from a view that has been worked with, not from a fresh one.
    for (int i = 0; i < 3; ++i) QTest::keyClick(w->pictureWidget(), Qt::Key_Right);
    const Seen before = seen(w);
    const QImage picture = w->picture().convertToFormat(QImage::Format_RGB32);

    EXPECT_TRUE(opensOnRightClick(w->pictureWidget(), QPoint(60, 50), w->contextMenu()));
    EXPECT_EQ(seen(w), before);
    EXPECT_EQ(shownItems(menuOf(w)), (QStringList{"Копировать изображение", "Сохранить изображение…",
                                                  "Экспорт данных (CSV)…"}));
    w->contextMenu()->close();

    chooseOn(w, kCopyPictureText);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);

    answer = path("coverage.png");
    chooseOn(w, kSavePictureText);
    EXPECT_TRUE(asked.back().proposed.endsWith("Pictures/гистограмма.png"));
    EXPECT_EQ(QImage(answer).convertToFormat(QImage::Format_RGB32), picture);

    answer = path("coverage.svg");
    chooseOn(w, kSavePictureText);
    QSize size;
    rendered(answer, size);
    // As with the chart, the SVG has the widget's logical size.
    EXPECT_EQ(size, w->pictureWidget()->size());
    // The cursor line, dark blue, runs down the whole picture where it is
    // on screen, over the intervals. Drawn four times larger, the middle of
    // a line one pixel wide is its own colour.
    QSvgRenderer renderer(answer);
    QImage large(size * 4, QImage::Format_RGB32);
    large.fill(Qt::white);
    QPainter painter(&large);
    renderer.render(&painter);
    // Painting has to be finished before the pixels are read.
    painter.end();
    // CursorX / 15 is the column in the picture, and the enlargement multiplies it by 4: a CursorX
    // of 1500 is column 100 there and column 400 here.
    const int x = static_cast<int>(std::lround(4 * w->view().CursorX / 15.0));
    int rows = 0;
    for (int y = 0; y < large.height(); ++y) rows += large.pixelColor(x, y) == QColor(0, 0, 128);
    // Multiplied before the division, as 95 / 100 alone would be 0 in integers. Of 1200 rows, more
    // than 1140 must show the line.
    EXPECT_GT(rows, large.height() * 95 / 100);

    EXPECT_EQ(seen(w), before);
    EXPECT_TRUE(shown.empty());
}

TEST_F(CoverageMenuTest, ExportedDataHoldsTheHistogramAndEveryInterval) {
    GistoGR* w = openCoverage();
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 2; ++i) QTest::keyClick(w->pictureWidget(), Qt::Key_Left);
    const Seen before = seen(w);
    answer = path("coverage.csv");
    chooseOn(w, kExportDataText);
    EXPECT_TRUE(asked.back().proposed.endsWith("/гистограмма.csv"));
    const Csv csv = readCsv(answer);
    ASSERT_FALSE(csv.raw.isEmpty());
    EXPECT_TRUE(csv.notes.contains(QString("Окно: ") + w->windowTitle().trimmed()));

    const int M = state->RealizationCount;
    // A header, 64 rows of the histogram, a second header and one row per realization: 166 rows
    // for M = 100. The second header is therefore at index 65 and its first row at 66; readCsv
    // drops empty lines, so one between the tables would not shift them.
    ASSERT_EQ(static_cast<int>(csv.rows.size()), 1 + 64 + 1 + M);
    EXPECT_EQ(csv.rows[0].join(';'), "Интервал от;Интервал до;Число оценок");
    for (int j = 0; j < 64; ++j) {
        const QStringList& row = csv.rows[1 + j];
        ASSERT_EQ(row.size(), 3);
        EXPECT_EQ(row[2], QString::number(state->EstimateHistogram[j])) << j;
        const double low = *parseNumber(row[0].toStdString()), high = *parseNumber(row[1].toStdString());
        EXPECT_NEAR(high - low, 1.0, 1e-5);
        // The intervals are one wide and number 31 has TrueMean in its middle. With a TrueMean of
        // 0 the first runs from -31.5 to -30.5, number 31 from -0.5 to 0.5 and the last from 31.5
        // to 32.5.
        EXPECT_NEAR(low, state->TrueMean + j - 31.5, 1e-5) << j;
    }
    EXPECT_EQ(csv.rows[65].join(';'), "Реализация;Оценка среднего;Начало интервала;Конец интервала;Накрывает курсор");
    int covering = 0;
    const double half = static_cast<double>(state->EstimateSko) * state->ConfidenceFactor;
    for (int i = 0; i < M; ++i) {
        const QStringList& row = csv.rows[66 + i];
        ASSERT_EQ(row.size(), 5);
        EXPECT_EQ(row[0], QString::number(i + 1));
        EXPECT_EQ(row[1], qtext(formatGeneral(state->MeanEstimates[i]))) << i;
        // The whole interval is twice the half width. The tolerance is wider than for a single
        // number because both ends were rounded when written, and the difference carries both
        // errors.
        EXPECT_NEAR(*parseNumber(row[3].toStdString()) - *parseNumber(row[2].toStdString()), 2 * half, 1e-4 * half);
        covering += row[4] == "да";
    }
    // The rows marked "да" must add up to the count the program itself keeps for the present
    // cursor.
    EXPECT_EQ(covering, state->CoveredCount);
    EXPECT_EQ(seen(w), before);
}

}  // namespace
}  // namespace estlab
