// SPDX-License-Identifier: GPL-3.0-or-later
// The experiment kept as a journal in the window: saved and opened it shows
// the bench as it was (lists, read-outs, displays, curves, the result
// window); the bench keeps it after every action, so «Вернуть последний
// опыт» brings it back after «Выход»; a damaged or edited file changes
// nothing and says which line is at fault.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/journalfile.h"
#include "core/numtext.h"
#include "tests/ui/benchlook.h"
#include "tests/ui/fixed_messages.h"
#include "ui/common/messages.h"
#include "ui/common/savedialog.h"
#include "ui/main/bench.h"

namespace estlab {
namespace {

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        SetMessageHandler([this](QWidget*, const QString& text) { shown << text; });
        SetSaveFileNameHandler([this](QWidget*, const QString&, const QString&, const QString&) { return file; });
    }
    void TearDown() override {
        SetMessageHandler(nullptr);
        SetSaveFileNameHandler(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // «Открыть опыт…» of `bytes` saved as bad.estlab: the one message it
    // shows, which must refuse the file by name.
    QString openRefused(Bench& bench, const std::string& bytes) {
        file = folder.filePath(QStringLiteral("bad.estlab"));
        QFile bad(file);
        EXPECT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(bytes.data(), static_cast<qint64>(bytes.size()));
        bad.close();
        shown.clear();
        bench.window().controls().openJournalItem->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.size(), 1);
        const QString said = shown.value(0);
        EXPECT_TRUE(said.startsWith(kJournalNotOpened)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("«bad.estlab»"))) << said.toStdString();
        return said;
    }

    // A student's lab: typed and chosen texts, an averaging, a refused one,
    // a display, the study against N with two curves, a chart open.
    static void workOn(MainWindow& w) {
        const MainControls& c = w.controls();
        c.nList->setEditText(QStringLiteral("64"));
        c.mList->setEditText(QStringLiteral("128"));
        press(c.averageButton);
        c.mList->setEditText(QStringLiteral("1000"));
        press(c.averageButton);  // refused: M·N too large
        press(c.coverage1Option);
        for (int i = 0; i < 3; ++i) QTest::keyClick(w.coverageWindow()->pictureWidget(), Qt::Key_Right);
        QTest::keyClick(w.coverageWindow()->pictureWidget(), Qt::Key_Left);
        emit c.tasksMenu->aboutToShow();
        c.nTaskItem->trigger();
        press(c.severalCurvesCheck);
        c.nList->setEditText(QStringLiteral("8"));
        press(c.studyButton);
        press(c.studyButton);
        press(c.spreadOption);
    }

    // Opens the file through «Открыть опыт…» and waits for the new bench.
    void open(Bench& bench, const QString& path) {
        file = path;
        MainWindow* before = &bench.window();
        bench.window().controls().openJournalItem->trigger();
        QTRY_VERIFY(&bench.window() != before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
    QString file;
    QStringList shown;
};

bool sameResults(const ExperimentState& a, const ExperimentState& b) {
    return a.TrueMean == b.TrueMean && a.GrandMean == b.GrandMean && a.EstimateSko == b.EstimateSko &&
           std::memcmp(a.SignalBuffer.data(), b.SignalBuffer.data(), sizeof(float) * SignalLength) == 0 &&
           a.StudyResults == b.StudyResults && a.MeanEstimates == b.MeanEstimates && a.CurveCount == b.CurveCount &&
           a.TaskMode == b.TaskMode && a.DisplayMode == b.DisplayMode;
}

TEST_F(JournalTest, ASavedExperimentOpensAsItWas) {
    Bench worked(ESTLAB_DATA_DIR, VariantSeed(5), 5);
    worked.show();
    workOn(worked.window());
    ASSERT_TRUE(worked.window().graphWindow() && worked.window().graphWindow()->isVisible());
    // The cursor moved off the true mean: its read-outs are the student's.
    ASSERT_NE(worked.window().controls().cursorReadout->text().toStdString(), formatGeneral(worked.state().TrueMean));
    const QStringList messages = shown;
    // The refusal with what is wrong under it.
    ASSERT_EQ(messages.size(), 1);
    ASSERT_TRUE(messages.front().startsWith(kTooLarge + QLatin1Char('\n'))) << messages.front().toStdString();

    file = folder.filePath(QStringLiteral("опыт"));
    worked.window().controls().saveJournalItem->trigger();
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".estlab")));

    Bench other(ESTLAB_DATA_DIR, 1234, std::nullopt);
    other.show();
    open(other, file + QStringLiteral(".estlab"));
    EXPECT_EQ(other.window().variant(), std::optional<int>(5));
    EXPECT_EQ(BenchLook(other.window()), BenchLook(worked.window()));
    EXPECT_TRUE(sameResults(other.state(), worked.state()));
    EXPECT_EQ(other.window().model().journal(), worked.window().model().journal());
    // Replaying shows no message: the refused run was the student's.
    EXPECT_EQ(shown, messages);

    // The bench goes on from there as the worked one does.
    press(other.window().controls().studyButton);
    press(worked.window().controls().studyButton);
    EXPECT_EQ(other.state().CurveCount, 3);
    EXPECT_TRUE(sameResults(other.state(), worked.state()));
}

// The coverage picture open with its cursor moved: opened, the picture is
// drawn anew, as every activation of it draws, with the cursor on the true
// mean; every other read-out as it was.
TEST_F(JournalTest, TheCoverageCursorComesBackWhereItWas) {
    Bench worked(ESTLAB_DATA_DIR, VariantSeed(8), 8);
    worked.show();
    const MainControls& c = worked.window().controls();
    press(c.averageButton);
    press(c.coverage2Option);
    GistoGR* coverage = worked.window().coverageWindow();
    ASSERT_TRUE(coverage);
    for (int i = 0; i < 5; ++i) QTest::keyClick(coverage->pictureWidget(), Qt::Key_Left);
    QTest::keyClick(coverage->pictureWidget(), Qt::Key_Right);
    file = folder.filePath(QStringLiteral("cursor.estlab"));
    c.saveJournalItem->trigger();

    Bench other(ESTLAB_DATA_DIR, 3, std::nullopt);
    other.show();
    open(other, file);
    ASSERT_TRUE(other.window().coverageWindow() && other.window().coverageWindow()->isVisible());
    EXPECT_EQ(other.window().coverageWindow()->windowTitle(), coverage->windowTitle());
    EXPECT_EQ(worked.window().model().view().cursorSteps, -4);
    EXPECT_EQ(other.window().model().view().cursorSteps, 0);
    // The worked bench's cursor back on the true mean: the two look alike.
    for (int i = 0; i < 4; ++i) QTest::keyClick(coverage->pictureWidget(), Qt::Key_Right);
    EXPECT_EQ(BenchLook(other.window()), BenchLook(worked.window()));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

TEST_F(JournalTest, TheLastExperimentComesBackAfterExit) {
    QStringList lookBefore;
    auto state = std::make_unique<ExperimentState>();
    {
        Bench worked(ESTLAB_DATA_DIR, 4242, std::nullopt);
        worked.show();
        workOn(worked.window());
        const QString kept = worked.window().journalStore().file();
        ASSERT_TRUE(QFile::exists(kept));
        lookBefore = BenchLook(worked.window()).texts;
        *state = worked.state();
        press(worked.window().controls().exitButton);
    }
    // A bench that ran no command keeps no journal: looking through the
    // menus first does not make it the last experiment.
    Bench next(ESTLAB_DATA_DIR, 1, std::nullopt);
    next.show();
    emit next.window().controls().tasksMenu->aboutToShow();
    press(next.window().controls().signalOption);
    EXPECT_TRUE(next.window().journalStore().file().isEmpty());
    MainWindow* before = &next.window();
    next.window().controls().restoreJournalItem->trigger();
    QTRY_VERIFY(&next.window() != before);
    EXPECT_EQ(BenchLook(next.window()).texts, lookBefore);
    EXPECT_TRUE(sameResults(next.state(), *state));
    // The experiment brought back is kept at once under the new bench.
    EXPECT_FALSE(next.window().journalStore().file().isEmpty());
    EXPECT_TRUE(QFile::exists(next.window().journalStore().file()));
}

// What the coverage window showed and the variant are checked as the
// results are: an edited green share, or variant 7's journal said to be
// variant 8's, is not opened, naming its line.
TEST_F(JournalTest, AnEditedReadOutOfAWindowOrAClaimedVariantIsNotTrusted) {
    Bench worked(ESTLAB_DATA_DIR, VariantSeed(7), 7);
    worked.show();
    press(worked.window().controls().averageButton);
    press(worked.window().controls().coverage2Option);
    ASSERT_TRUE(worked.window().coverageWindow());
    file = folder.filePath(QStringLiteral("good.estlab"));
    worked.window().controls().saveJournalItem->trigger();
    QFile good(file);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const std::string bytes = good.readAll().toStdString();
    const std::string key = "\"Label10\":\"";
    const std::size_t share = bytes.find(key);
    ASSERT_NE(share, std::string::npos) << bytes;
    const std::size_t shareEnd = bytes.find('"', share + key.size());
    std::string editedShare = bytes;
    editedShare.replace(share + key.size(), shareEnd - share - key.size(),
                        bytes.compare(share + key.size(), 8, "80,46875") == 0 ? "98,4375" : "80,46875");
    const auto shareLine = static_cast<int>(std::count(bytes.begin(), bytes.begin() + share, '\n')) + 1;
    std::string otherVariant = bytes;
    const std::size_t variant = otherVariant.find("\"variant\":7");
    ASSERT_NE(variant, std::string::npos);
    otherVariant.replace(variant, 11, "\"variant\":8");

    Bench bench(ESTLAB_DATA_DIR, 99, std::nullopt);
    bench.show();
    MainWindow* window = &bench.window();
    const std::pair<std::string, int> cases[] = {{editedShare, shareLine}, {otherVariant, 1}};
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(line);
        const QString said = openRefused(bench, text);
        EXPECT_TRUE(said.contains(QStringLiteral("(строка %1)").arg(line))) << said.toStdString();
        EXPECT_EQ(&bench.window(), window);
    }
}

TEST_F(JournalTest, ADamagedOrEditedJournalChangesNothing) {
    Bench worked(ESTLAB_DATA_DIR, 77, std::nullopt);
    worked.show();
    press(worked.window().controls().averageButton);
    file = folder.filePath(QStringLiteral("good.estlab"));
    worked.window().controls().saveJournalItem->trigger();
    QFile good(file);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const std::string bytes = good.readAll().toStdString();
    const std::string start = bytes.substr(0, bytes.find('\n') + 1);
    const std::string average = bytes.substr(start.size());
    ASSERT_NE(average.find("\"mean\":"), std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
        QString says;  // a part of the message
    };
    std::string edited = average;
    edited.insert(edited.find("\"mean\":") + 7, 1, '1');  // a tenfold better mean
    const Case cases[] = {
        {"cut short", start + average.substr(0, average.size() / 2), QStringLiteral("строка 2")},
        {"no journal", "{\"name\":\"x\"}\n", QStringLiteral("строка 1")},
        {"a newer format", "{\"estlab\":\"journal\",\"format\":9}\n", QStringLiteral("строка 1")},
        {"empty", "", QStringLiteral("не является опытом")},
        {"an edited mean", start + edited, QStringLiteral("(строка 2) записаны не те результаты")},
    };
    Bench bench(ESTLAB_DATA_DIR, 99, std::nullopt);
    bench.show();
    press(bench.window().controls().signalOption);
    const BenchLook look(bench.window());
    MainWindow* window = &bench.window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString said = openRefused(bench, c.bytes);
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        EXPECT_EQ(&bench.window(), window);
        EXPECT_EQ(BenchLook(bench.window()), look);
    }
}

// «Сохранить опыт…» replaces only a regular file, keeping its mode, and
// says why it saved nothing over anything else, which stays as it was; the
// journal kept in the data folder is saved the same way.
TEST_F(JournalTest, ASaveReplacesOnlyARegularFile) {
    Bench worked(ESTLAB_DATA_DIR, 77, std::nullopt);
    worked.show();
    press(worked.window().controls().averageButton);
    const std::string journal = WriteJournal(worked.window().model().journal());
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    const auto notSaved = [](const QString& path, const QString& why) {
        return kJournalNotSaved + path + QStringLiteral("».\n") + why;
    };

    const QString own = folder.filePath(QStringLiteral("own.estlab"));
    QFile earlier(own);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier file\n");
    earlier.close();
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0600), 0);
    const QString fifo = folder.filePath(QStringLiteral("fifo.estlab"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString inner = folder.filePath(QStringLiteral("folder.estlab"));
    ASSERT_TRUE(QDir().mkpath(inner));

    struct Case {
        const char* what;
        QString target;
        QString message;  // empty: saved
    };
    const Case cases[] = {
        {"a file of mode 600", own, {}},
        {"a FIFO", fifo,
         notSaved(fifo, QStringLiteral("Под этим именем — именованный канал, а не файл; выберите другое имя."))},
        {"a folder", inner, notSaved(inner, QStringLiteral("Под этим именем уже есть папка; выберите другое имя."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        file = c.target;
        worked.window().controls().saveJournalItem->trigger();
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
    QFile saved(own);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), journal);
    EXPECT_EQ(modeOf(own), 0600u);
    QFileInfo afterFifo(fifo), afterFolder(inner);
    EXPECT_FALSE(afterFifo.isFile());
    EXPECT_TRUE(afterFolder.isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "fifo.estlab folder.estlab own.estlab");

    // The kept journal: its mode stays the one its owner gave it; made a
    // FIFO, it is left alone and the bench goes on.
    const QString kept = worked.window().journalStore().file();
    ASSERT_FALSE(kept.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0600), 0);
    press(worked.window().controls().averageButton);
    EXPECT_EQ(ReadJournalFile(QFile::encodeName(kept).toStdString()).entries.size(),
              worked.window().model().journal().entries.size());
    EXPECT_EQ(modeOf(kept), 0600u);
    ASSERT_TRUE(QFile::remove(kept));
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    const QDir store(QFileInfo(kept).path());
    const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList before = store.entryList(entries);
    shown.clear();
    press(worked.window().controls().averageButton);
    EXPECT_FALSE(QFileInfo(kept).isFile());
    EXPECT_EQ(shown, QStringList{});
    EXPECT_EQ(store.entryList(entries).join(QLatin1Char(' ')).toStdString(),
              before.join(QLatin1Char(' ')).toStdString());
}

}  // namespace
}  // namespace estlab
