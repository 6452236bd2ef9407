// SPDX-License-Identifier: GPL-3.0-or-later
// The lab as a class runs it: a variant chosen from the menu starts the
// bench exactly as the program starts with that variant, the about window
// and the exports name it, and the report of the menu "Печать" holds the
// parameters and read-outs (never the hidden true mean) on one page per
// open result window.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/numtext.h"
#include "core/session.h"
#include "ui/common/messages.h"
#include "ui/common/savedialog.h"
#include "ui/main/about.h"
#include "ui/main/bench.h"
#include "ui/main/mainwindow.h"
#include "ui/main/manual.h"
#include "ui/main/report.h"
#include "ui/main/variantdialog.h"
#include "ui/results/gistogr.h"
#include "ui/results/grform.h"
#include "tests/ui/benchlook.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace estlab {
namespace {

bool sameSignal(const ExperimentState& a, const ExperimentState& b) {
    return std::memcmp(&a.SignalBuffer[0], &b.SignalBuffer[0], sizeof(float) * SignalLength) == 0;
}

class VariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageHandler([this](QWidget*, const QString& text) { shown << text; });
    }
    void TearDown() override {
        SetMessageHandler(nullptr);
        SetVariantHandler(nullptr);
        SetSaveFileNameHandler(nullptr);
        SetPrintDialogHandler(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Works the bench into a state far from its start: another task, several
    // curves, an averaging with other sizes, a chart and the about window.
    static void workOn(MainWindow& w) {
        const MainControls& c = w.controls();
        c.nList->setEditText(QStringLiteral("64"));
        c.mList->setEditText(QStringLiteral("128"));
        press(c.averageButton);
        press(c.meanOption);
        c.nTaskItem->trigger();
        press(c.severalCurvesCheck);
        c.aboutItem->trigger();
    }

    QStringList shown;
};

// The digits of a variant from 1 to 9999 and nothing else start the bench
// anew; the number field takes digits only.
TEST_F(VariantTest, TheDialogAcceptsOnlyAVariantsNumber) {
    struct Case {
        const char* typed;
        QString field;
        std::optional<int> variant;
    };
    const std::vector<Case> cases = {
        {"23", "23", 23},     {"1", "1", 1},         {"9999", "9999", 9999}, {"0", "0", std::nullopt},
        {"", "", std::nullopt}, {"12345", "1234", 1234}, {"2a3", "23", 23},    {"-5", "5", 5},
        {" 7", "7", 7},       {"0,5", "05", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        VariantDialog dialog(std::nullopt);
        QTest::keyClicks(dialog.numberField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.numberField()->text(), c.field);
        EXPECT_EQ(dialog.variant(), c.variant);
        EXPECT_EQ(dialog.startButton()->isEnabled(), c.variant.has_value());
    }
    VariantDialog again(42);
    EXPECT_EQ(again.numberField()->text(), QStringLiteral("42"));
}

// "Задания" → "Вариант…" builds the bench anew: it looks and holds exactly
// what the program started with that variant holds.
TEST_F(VariantTest, ChoosingAVariantStartsTheBenchAsAtStartUp) {
    Bench bench(ESTLAB_DATA_DIR, 777, std::nullopt);
    bench.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.window()));
    workOn(bench.window());
    ASSERT_TRUE(bench.window().graphWindow() && bench.window().aboutWindow());
    const QPointer<About> oldAbout = bench.window().aboutWindow();
    // The program started with the variant, to compare with; the worked-on
    // bench differs from it in what the comparison looks at.
    ExperimentState freshState;
    MainWindow fresh(freshState, StartupOptions{VariantSeed(23), ESTLAB_DATA_DIR, 23});
    ASSERT_NE(BenchLook(bench.window()), BenchLook(fresh));

    std::optional<int> offered = -1;
    SetVariantHandler([&](QWidget*, std::optional<int> current) {
        offered = current;
        return std::optional<int>(23);
    });
    bench.window().controls().variantItem->trigger();
    EXPECT_EQ(offered, std::nullopt);
    QTRY_COMPARE(bench.window().variant(), std::optional<int>(23));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldAbout.isNull() || !oldAbout->isVisible());
    EXPECT_TRUE(bench.window().isVisible());

    EXPECT_EQ(bench.state().TrueMean, freshState.TrueMean);
    EXPECT_TRUE(sameSignal(bench.state(), freshState));
    EXPECT_EQ(bench.state().TaskMode, freshState.TaskMode);
    EXPECT_EQ(bench.state().MultiCurve, freshState.MultiCurve);
    EXPECT_EQ(bench.state().PointCount, freshState.PointCount);
    EXPECT_EQ(BenchLook(bench.window()), BenchLook(fresh));

    // The same presses then give the same read-outs as in the program
    // started with the variant.
    press(bench.window().controls().averageButton);
    press(fresh.controls().averageButton);
    EXPECT_EQ(BenchLook(bench.window()), BenchLook(fresh));
    EXPECT_EQ(bench.window().controls().meanReadout->text(), fresh.controls().meanReadout->text());

    // The dialog offers the variant running now; cancelling keeps the bench.
    MainWindow* before = &bench.window();
    SetVariantHandler([&](QWidget*, std::optional<int> current) {
        offered = current;
        return std::optional<int>();
    });
    bench.window().controls().variantItem->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(offered, std::optional<int>(23));
    EXPECT_EQ(&bench.window(), before);
    EXPECT_EQ(bench.window().controls().meanReadout->text(), fresh.controls().meanReadout->text());
    EXPECT_EQ(shown, QStringList{});
}

// A study against N lets the window handle events between its passes; a
// variant chosen then would pull the bench away under the running study.
// The item waits (disabled) until the study ends.
TEST_F(VariantTest, AVariantWaitsWhileAStudyRuns) {
    Bench bench(ESTLAB_DATA_DIR, 99, std::nullopt);
    bench.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.window()));
    MainWindow* window = &bench.window();
    const MainControls& c = window->controls();
    c.nTaskItem->trigger();
    SetVariantHandler([](QWidget*, std::optional<int>) { return std::optional<int>(5); });
    std::optional<bool> enabledDuringStudy;
    QTimer::singleShot(0, window, [&] {
        enabledDuringStudy = c.variantItem->isEnabled() || c.printReportItem->isEnabled();
        c.variantItem->trigger();
    });
    press(c.studyButton);
    EXPECT_EQ(enabledDuringStudy, std::optional<bool>(false));
    QCoreApplication::processEvents();
    EXPECT_EQ(&bench.window(), window);
    EXPECT_EQ(window->variant(), std::nullopt);
    EXPECT_TRUE(c.spreadOption->isEnabled());
    EXPECT_TRUE(c.variantItem->isEnabled() && c.printReportItem->isEnabled() && c.saveReportItem->isEnabled());
    EXPECT_EQ(shown, QStringList{});
}

// «Справка» → «Методические указания» opens the manual beside the bench,
// once for the whole program: a second choice brings the same window
// forward, and a new variant leaves it open. F1 still answers «Нету».
TEST_F(VariantTest, TheManualOpensOnceAndOutlivesANewVariant) {
    auto manuals = [] {
        std::vector<ManualWindow*> open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<ManualWindow*>(w); m && m->isVisible()) open.push_back(m);
        }
        return open;
    };
    Bench bench(ESTLAB_DATA_DIR, 31, std::nullopt);
    bench.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.window()));
    bench.window().controls().manualItem->trigger();
    ASSERT_EQ(manuals().size(), 1u);
    ManualWindow* manual = manuals().front();
    EXPECT_FALSE(manual->page().empty());
    EXPECT_FALSE(manual->isModal());
    EXPECT_TRUE(manual->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    SetVariantHandler([](QWidget*, std::optional<int>) { return std::optional<int>(8); });
    bench.window().controls().variantItem->trigger();
    QTRY_COMPARE(bench.window().variant(), std::optional<int>(8));
    bench.window().controls().manualItem->trigger();
    EXPECT_EQ(manuals(), std::vector<ManualWindow*>{manual});

    bench.window().controls().helpItem->trigger();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Нету")});
    manual->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(manuals().empty());
}

TEST_F(VariantTest, TheAboutWindowNamesTheVariant) {
    for (const auto& [variant, text] : std::vector<std::pair<std::optional<int>, QString>>{
             {std::nullopt, "Вариант:\nбез варианта"}, {9999, "Вариант:\n9999"}}) {
        About about(variant);
        const auto* label = about.findChild<QLabel*>(QStringLiteral("LabelVariant"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        // In the free space: clear of the performers and the OK button.
        for (const char* other : {"Label3", "Command1", "LabelLicence", "Line1"}) {
            const auto* w = about.findChild<QWidget*>(QString::fromLatin1(other));
            ASSERT_NE(w, nullptr);
            EXPECT_FALSE(label->geometry().intersects(w->geometry())) << other;
        }
        EXPECT_LE(label->sizeHint().width(), label->width());
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
    }
}

// pdftotext and pdfinfo read what a teacher reads.
QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfText {
    int pages = 0;
    QString pageSize;
    QString text;
};

PdfText readPdf(const QString& path) {
    PdfText pdf;
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:"))) pdf.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QStringLiteral("Page size:"))) pdf.pageSize = line.mid(10).trimmed();
    }
    pdf.text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    return pdf;
}

class ReportTest : public VariantTest {
protected:
    void open(std::optional<int> variant) {
        bench = std::make_unique<Bench>(ESTLAB_DATA_DIR, variant ? VariantSeed(*variant) : 4242, variant);
        bench->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&bench->window()));
    }
    void TearDown() override {
        bench.reset();
        VariantTest::TearDown();
    }
    QString savedReport() {
        const QString path = dir.filePath(QStringLiteral("отчёт.pdf"));
        SetSaveFileNameHandler([&](QWidget*, const QString&, const QString&, const QString&) {
            return dir.filePath(QStringLiteral("отчёт"));  // ".pdf" added
        });
        bench->window().controls().saveReportItem->trigger();
        return path;
    }
    // The report as a PDF file of the temporary folder.
    QString written(const LabReport& report, const QString& name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ReportPdf(report));
        return file.fileName();
    }
    std::unique_ptr<Bench> bench;
    QTemporaryDir dir;
};

// The saved report: one A4 page with the parameters, the variant and every
// read-out as the bench shows it, and not the hidden true mean.
TEST_F(ReportTest, TheSavedReportHoldsTheParametersAndReadoutsOnOnePage) {
    open(23);
    const MainControls& c = bench->window().controls();
    c.nList->setEditText(QStringLiteral("64"));
    c.mList->setEditText(QStringLiteral("128"));
    c.stepList->setEditText(QStringLiteral("4"));
    press(c.averageButton);
    press(c.meanOption);
    ASSERT_TRUE(bench->window().graphWindow() && bench->window().graphWindow()->isVisible());

    const PdfText pdf = readPdf(savedReport());
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.pageSize.contains(QStringLiteral("(A4)"))) << pdf.pageSize.toStdString();
    const QString text = pdf.text.simplified();
    for (const QString& expected :
         {QStringLiteral("Отчёт по лабораторной работе"), QStringLiteral("Вариант: 23"),
          QStringLiteral("estlab " ESTLAB_TEST_VERSION), QStringLiteral("N (отсчетов в реализации) 64"),
          QStringLiteral("M (число реализаций) 128"), QStringLiteral("Шаг между отсчетами 4"),
          QStringLiteral("Доверительная вероятность 0,8"), QStringLiteral("Вид сигнала Гауссов"),
          QStringLiteral("Время корреляции 10"),
          QStringLiteral("Оценка среднего <Xo> ") + c.meanReadout->text().trimmed(),
          QStringLiteral("С.К.О. оценки ") + c.skoReadout->text().trimmed(),
          QStringLiteral("Доверит.интервал I ") + c.halfWidthReadout->text().trimmed(),
          QStringLiteral("Оценка дисперсии D ") + c.varianceReadout->text().trimmed(),
          QStringLiteral("Кол-во точек в графике ") + c.pointsReadout->text().trimmed(),
          QStringLiteral("Студент (Ф. И. О.):"), QStringLiteral("Группа:"), QStringLiteral("Выводы:")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
    }
    EXPECT_TRUE(c.meanReadout->text().contains(QLatin1Char(',')));
    // β's factor stands right after β (its caption wraps in the PDF).
    const QList<NamedValue> parameters = bench->window().labReport().parameters;
    const auto beta = std::find_if(parameters.begin(), parameters.end(),
                                   [](const NamedValue& p) { return p.name == "Доверительная вероятность"; });
    ASSERT_NE(beta, parameters.end());
    ASSERT_NE(beta + 1, parameters.end());
    EXPECT_EQ((beta + 1)->value, QStringLiteral("1,282"));
    EXPECT_TRUE(text.contains(QStringLiteral("1,282")));
    EXPECT_FALSE(text.contains(QString::fromStdString(formatGeneral(bench->state().TrueMean))));
    EXPECT_FALSE(text.contains(c.trueMeanReadout->text()));
    EXPECT_EQ(shown, QStringList{});
}

// A read-out is printed whole, however long the bench's number: the widest
// forms of the general number format fit the report's column.
TEST_F(ReportTest, LongReadoutsArePrintedWhole) {
    LabReport report;
    report.program = QStringLiteral("estlab");
    report.made = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    const QStringList values = {QStringLiteral("12129,9967288104"), QStringLiteral("-1,23456789012345E+15"),
                                QStringLiteral("-0,000123456789012345"), QStringLiteral("101,951422154761")};
    for (const QString& v : values) report.readouts.append({QStringLiteral("Диспер. дисперсии"), v});
    report.parameters.append({QStringLiteral("Доверительная вероятность"), QStringLiteral("0,999999999999")});
    const QString path = written(report, QStringLiteral("long.pdf"));
    const PdfText pdf = readPdf(path);
    EXPECT_EQ(pdf.pages, 1);
    for (const QString& v : values + QStringList{QStringLiteral("0,999999999999")}) {
        EXPECT_TRUE(pdf.text.contains(v)) << v.toStdString() << "\nin: " << pdf.text.toStdString();
    }
    // A clipped number still reads whole to pdftotext: the words' boxes must
    // lie within the printable width (A4, 15 mm margins, in points).
    const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
        const auto m = it.next();
        EXPECT_GE(m.captured(1).toDouble(), 15 * 72 / 25.4 - 0.5) << m.captured(3).toStdString();
        EXPECT_LE(m.captured(2).toDouble(), (210 - 15) * 72 / 25.4 + 0.5) << m.captured(3).toStdString();
    }
    EXPECT_GT(words, 20);
}

// Both result windows open: the second picture has a page of its own. The
// printer of the print dialog gets the same report.
TEST_F(ReportTest, EachFurtherResultWindowTakesAPageAndPrintingDrawsTheSame) {
    open(std::nullopt);
    MainWindow& w = bench->window();
    press(w.controls().averageButton);
    press(w.controls().meanOption);
    w.loadCoverageWindow()->showAndDraw();
    ASSERT_TRUE(w.graphWindow() && w.graphWindow()->isVisible() && w.coverageWindow()->isVisible());

    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    SetPrintDialogHandler([&](QWidget*, QPrinter& printer) {
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    w.controls().printReportItem->trigger();
    for (const QString& path : {savedReport(), printed}) {
        SCOPED_TRACE(path.toStdString());
        const PdfText pdf = readPdf(path);
        EXPECT_EQ(pdf.pages, 2);
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("Вариант: без варианта")));
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("(продолжение)")));
    }

    // Nothing open and nothing measured: the read-outs show a dash.
    w.unloadGraphWindow();
    w.unloadCoverageWindow();
    LabReport report = bench->window().labReport();
    EXPECT_TRUE(report.pictures.empty());
    open(std::nullopt);
    report = bench->window().labReport();
    for (const NamedValue& r : report.readouts) EXPECT_EQ(r.value, QStringLiteral("—")) << r.name.toStdString();
    // No run has used any sizes yet: none are reported.
    for (const NamedValue& p : report.parameters) {
        if (p.name.startsWith(QLatin1String("N ")) || p.name.startsWith(QLatin1String("M ")) ||
            p.name.startsWith(QStringLiteral("Шаг"))) {
            EXPECT_EQ(p.value, QStringLiteral("—")) << p.name.toStdString();
        }
    }
    const PdfText empty = readPdf(written(report, QStringLiteral("empty.pdf")));
    EXPECT_EQ(empty.pages, 1);
    EXPECT_TRUE(empty.text.contains(QStringLiteral("Окна результатов не были открыты.")));
    EXPECT_EQ(shown, QStringList{});
}

// A study's report: the task's name reads at the table's size (not shrunk
// and broken like a long number), each curve is listed with its sizes, and
// the picture says which display it is.
TEST_F(ReportTest, TheTaskAndTheCurvesReadAtTheTablesSize) {
    open(5);
    const MainControls& c = bench->window().controls();
    c.nTaskItem->trigger();
    c.nList->setEditText(QStringLiteral("16"));
    c.mList->setEditText(QStringLiteral("64"));
    press(c.studyButton);
    press(c.spreadOption);
    ASSERT_TRUE(bench->window().graphWindow());
    const QString path = savedReport();
    const QString text = readPdf(path).text.simplified();
    for (const QString& expected : {QStringLiteral("Кривая 1 N 1…16, M 64, шаг 1, τ 10"),
                                    QStringLiteral("СРЕДНЕ-КВАДРАТИЧЕСКОЕ ОТКЛОНЕНИЕ — «С.К.О.»")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
    }
    // Word heights in points: the task's words as tall as the captions'.
    const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::map<QString, double> height;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        height.emplace(m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble());
    }
    ASSERT_TRUE(height.count(QStringLiteral("Задание")) && height.count(QStringLiteral("Зависимость")));
    EXPECT_GE(height[QStringLiteral("Зависимость")], 0.95 * height[QStringLiteral("Задание")]);
    EXPECT_EQ(shown, QStringList{});
}

}  // namespace
}  // namespace estlab
