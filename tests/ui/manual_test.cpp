// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the lab manual and the manual's pages: the window opens
// beside the bench and shows the manual, every picture and link of the
// pages leads somewhere, and without the manual the window says where it
// looked.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ui/main/manual.h"

namespace {

namespace fs = std::filesystem;
using estlab::ManualWindow;

// The manual as the build copies it beside the executables, and its source.
const fs::path kBuiltData = ESTLAB_DATA_DIR;
const QString kSourceManual = QStringLiteral(ESTLAB_MANUAL_SOURCE_DIR);

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The images the document laid out, by the names the page gives them.
QStringList imageNames(const QTextDocument& doc) {
    QStringList names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) names << f.toImageFormat().name();
        }
    }
    return names;
}

// Every letter of the document with a combining circumflex (m̂, σ̂, m̂ᵣ)
// as it is drawn: the letter itself must be inked in its place, and the
// mark over it, between the letter's x-height and the top of its line. A
// face that cannot place the mark draws it elsewhere or not at all, and the
// reader sees m where the text says m̂. `dpi` is the resolution the
// document was laid out for. Returns a description of every letter whose
// mark is missing; `checked` counts the letters looked at.
QStringList lettersWithoutTheirMark(QTextDocument& doc, double dpi, int& checked) {
    static const QChar kCircumflex(0x0302);
    QStringList missing;
    checked = 0;
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    // The document is laid out bit by bit as it is shown: all of it now.
    doc.markContentsDirty(0, doc.characterCount());
    layout->documentSize();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (int i = 1; i < text.size(); ++i) {
            if (text.at(i) != kCircumflex) continue;
            ++checked;
            const QTextLayout* lines = b.layout();
            const QTextLine line = lines->lineForTextPosition(i - 1);
            if (!line.isValid()) {
                missing << QStringLiteral("%1: not laid out").arg(text.mid(i - 1, 2));
                continue;
            }
            QTextCursor at(&doc);
            at.setPosition(b.position() + i);
            const QFont font = at.charFormat().font().resolve(doc.defaultFont());
            // Font metrics for the resolution the document was laid out for.
            QImage probe(1, 1, QImage::Format_RGB32);
            probe.setDotsPerMeterX(qRound(dpi / 0.0254));
            probe.setDotsPerMeterY(qRound(dpi / 0.0254));
            const QFontMetricsF metrics(font, &probe);
            const QPointF origin = layout->blockBoundingRect(b).topLeft();
            const double left = origin.x() + line.cursorToX(i - 1);
            const double right = origin.x() + line.cursorToX(i + 1);
            const double baseline = origin.y() + line.y() + line.ascent();
            const QRectF cell(left, origin.y() + line.y(), std::max(1.0, right - left), line.height());

            QImage image(cell.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
            image.setDotsPerMeterX(probe.dotsPerMeterX());
            image.setDotsPerMeterY(probe.dotsPerMeterY());
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.translate(-cell.topLeft());
                doc.drawContents(&painter, cell);
            }
            // Dark pixels of the cell within [top, bottom) from its top.
            auto inkBetween = [&](double top, double bottom) {
                int ink = 0;
                for (int y = std::max(0, int(top)); y < std::min(image.height(), int(bottom)); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (qGray(image.pixel(x, y)) < 128) ++ink;
                    }
                }
                return ink;
            };
            const double xHeightTop = baseline - metrics.xHeight() - cell.top();
            const int letter = inkBetween(xHeightTop + 1, baseline - cell.top());
            const int mark = inkBetween(baseline - metrics.ascent() - cell.top(), xHeightTop - 1);
            if (letter == 0 || mark == 0) {
                missing << QStringLiteral("%1 in «…%2…» (%3): letter %4, mark %5 dark pixels")
                               .arg(text.mid(i - 1, 2), text.mid(std::max(0, i - 20), 40), font.family())
                               .arg(letter)
                               .arg(mark);
            }
        }
    }
    return missing;
}

TEST(ManualWindowTest, OpensBesideTheBenchAndShowsTheManual) {
    QPixmap icon(16, 16);
    icon.fill(Qt::darkCyan);
    QApplication::setWindowIcon(QIcon(icon));
    auto* window = new ManualWindow(kBuiltData);
    window->show();
    QApplication::processEvents();

    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Методические указания"));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_LE(window->frameGeometry().width(), 1024);
    EXPECT_LE(window->frameGeometry().height(), 768);
    EXPECT_GE(window->width(), 600) << "too narrow to read the pictures";

    EXPECT_EQ(window->page(), kBuiltData / "manual" / "index.html");
    QTextBrowser* browser = window->browser();
    // Read down, never sideways: the text and the pictures fit the width.
    QApplication::processEvents();
    EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0)
        << "document " << browser->document()->size().width() << " in a viewport of " << browser->viewport()->width();
    const QString text = browser->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Методические указания к лабораторной работе"))) << text.left(200).toStdString();
    for (const char* heading : {"1. Цель работы", "2. Теоретические сведения", "3. Лабораторная установка",
                                "4. Порядок выполнения работы", "5. Контрольные вопросы", "6. Содержание отчёта"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
    }

    // The browser itself finds every picture the page shows.
    const QStringList images = imageNames(*browser->document());
    EXPECT_GE(images.size(), 10);
    for (const QString& name : images) {
        const QVariant loaded = browser->loadResource(QTextDocument::ImageResource, QUrl(name));
        QImage image;
        if (loaded.canConvert<QImage>()) image = loaded.value<QImage>();
        if (image.isNull() && loaded.canConvert<QByteArray>()) image.loadFromData(loaded.toByteArray());
        EXPECT_FALSE(image.isNull()) << name.toStdString();
    }

    // Clicking the contents' link to the last section scrolls down to it and
    // stays on the page.
    const QUrl page = browser->source();
    QTextCursor link;
    for (QTextBlock b = browser->document()->begin(); b.isValid() && link.isNull(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && f.anchorHref() == QStringLiteral("#report")) {
                link = QTextCursor(browser->document());
                link.setPosition(it.fragment().position() + 1);
                break;
            }
        }
    }
    ASSERT_FALSE(link.isNull()) << "no link to #report";
    browser->verticalScrollBar()->setValue(0);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, browser->cursorRect(link).center());
    QApplication::processEvents();
    EXPECT_GT(browser->verticalScrollBar()->value(), 0);
    EXPECT_EQ(browser->source().adjusted(QUrl::RemoveFragment), page);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("report"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Контрольные вопросы")));
    window->close();
}

// The estimates' marks (m̂, σ̂, m̂ᵣ) are drawn over their letters, in the
// manual's window and in the document laid out as the PDF lays it out
// (tools/manual_pdf: A4 at 300 dpi): a mark lost or drawn a line higher
// turns the estimate m̂ into the true mean m.
TEST(ManualWindowTest, TheEstimatesKeepTheirMarks) {
    auto* window = new ManualWindow(kBuiltData);
    window->show();
    QApplication::processEvents();
    ASSERT_FALSE(window->page().empty());
    int checked = 0;
    const QStringList inWindow = lettersWithoutTheirMark(*window->browser()->document(),
                                                        window->browser()->logicalDpiY(), checked);
    EXPECT_GE(checked, 10) << "the manual's estimates m̂, σ̂ are gone";
    EXPECT_TRUE(inWindow.isEmpty()) << "in the window:\n" << inWindow.join(QLatin1Char('\n')).toStdString();
    window->close();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QPdfWriter pdf(folder.filePath(QStringLiteral("manual.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter);
    pdf.setResolution(300);
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&pdf);
    const QString index = QString::fromStdString((kBuiltData / "manual" / "index.html").string());
    doc.setBaseUrl(QUrl::fromLocalFile(index));
    doc.setHtml(readText(index));
    doc.setPageSize(pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    const QStringList inPdf = lettersWithoutTheirMark(doc, pdf.resolution(), checked);
    EXPECT_GE(checked, 10);
    EXPECT_TRUE(inPdf.isEmpty()) << "as printed:\n" << inPdf.join(QLatin1Char('\n')).toStdString();
}

// The manual opens beside the bench where the screen has room for it, the
// whole height of the screen, and never over the bench then; on a screen
// without that room it lies at the right, away from the bench's controls.
TEST(ManualWindowTest, OpensBesideTheBenchWhereTheScreenHasRoom) {
    const QSize preferred(820, 660);
    const int least = 660;
    struct Case {
        const char* name;
        QRect area, bench;
        bool beside;
        bool right;
    };
    const std::vector<Case> cases = {
        {"1920x1080, bench at the left", QRect(0, 0, 1920, 1050), QRect(0, 0, 1212, 900), true, true},
        {"1920x1080, bench at the right", QRect(0, 0, 1920, 1050), QRect(700, 30, 1212, 900), true, false},
        {"1920x1080 beside a side panel", QRect(70, 0, 1850, 1080), QRect(70, 0, 1100, 900), true, true},
        {"2560x1440, bench at the left", QRect(0, 0, 2560, 1400), QRect(0, 0, 1212, 900), true, true},
        {"1920x1080, bench in the middle", QRect(0, 0, 1920, 1080), QRect(354, 90, 1212, 900), false, true},
        {"1024x768", QRect(0, 0, 1024, 768), QRect(0, 0, 806, 600), false, true},
        {"800x600", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect manual = estlab::ManualFrameBeside(c.area, c.bench, preferred, least);
        EXPECT_TRUE(c.area.contains(manual)) << "off the screen";
        if (c.beside) {
            EXPECT_FALSE(manual.intersects(c.bench)) << "over the bench";
            EXPECT_GE(manual.width(), least);
            EXPECT_LE(manual.width(), 2 * preferred.width());
            EXPECT_EQ(manual.top(), c.area.top());
            EXPECT_EQ(manual.height(), c.area.height());
            if (c.right) {
                EXPECT_EQ(manual.left(), c.bench.right() + 1);
            } else {
                EXPECT_EQ(manual.right(), c.bench.left() - 1);
            }
        } else {
            EXPECT_EQ(manual.size(), preferred.boundedTo(c.area.size()));
            EXPECT_EQ(manual.right(), c.area.right());
            EXPECT_EQ(manual.top(), c.area.top());
        }
    }
}

// A bench whose window fills the screen (maximized) but whose controls end
// halfway across: the manual opens in the empty part, beside the controls.
TEST(ManualWindowTest, OpensBesideTheControlsOfAMaximizedBench) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget bench;
    bench.setGeometry(area);
    auto* client = new QWidget(&bench);
    client->setObjectName(QStringLiteral("client"));
    client->setGeometry(QRect(QPoint(0, 0), area.size()));
    auto* controls = new QWidget(client);
    controls->setGeometry(0, 0, area.width() / 8, area.height() / 2);
    bench.show();
    QApplication::processEvents();

    auto* manual = new ManualWindow(kBuiltData);
    manual->placeBeside(bench);
    manual->show();
    QApplication::processEvents();
    const QRect onScreen(controls->mapToGlobal(QPoint(0, 0)), controls->size());
    EXPECT_FALSE(manual->frameGeometry().intersects(onScreen))
        << "manual at " << manual->frameGeometry().x() << "," << manual->frameGeometry().y() << " over the controls up to x "
        << onScreen.right();
    EXPECT_EQ(manual->frameGeometry().height(), area.height());
    manual->close();
}

// Ctrl+End goes to the end of the manual and Ctrl+Home back to its
// beginning, from wherever it is read.
TEST(ManualWindowTest, CtrlHomeAndCtrlEndGoToTheEnds) {
    auto* window = new ManualWindow(kBuiltData);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QScrollBar* bar = window->browser()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const Qt::KeyboardModifiers keys[] = {Qt::ControlModifier, Qt::ControlModifier | Qt::KeypadModifier};
    for (QWidget* focus : {static_cast<QWidget*>(window->browser()), window->browser()->viewport()}) {
        for (const Qt::KeyboardModifiers modifiers : keys) {
            SCOPED_TRACE(modifiers.testFlag(Qt::KeypadModifier) ? "keypad" : "keys");
            bar->setValue(bar->maximum() / 2);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_End, modifiers);
            QApplication::processEvents();
            EXPECT_EQ(bar->value(), bar->maximum());
            // The end of the manual itself, not of the part laid out so far.
            QTextCursor end(window->browser()->document());
            end.movePosition(QTextCursor::End);
            EXPECT_TRUE(window->browser()->viewport()->rect().contains(window->browser()->cursorRect(end)))
                << "the last line is not in view";
            QTest::keyClick(focus, Qt::Key_Home, modifiers);
            QApplication::processEvents();
            EXPECT_EQ(bar->value(), 0);
        }
    }
    window->close();
}

// Every <img> and every link of the manual's pages, in the source and in
// the build's copy, leads to a file that exists (and to an anchor that
// exists on its page); web links are left to the system's browser.
TEST(ManualPagesTest, EveryPictureAndLinkLeadsSomewhere) {
    const QString built = QString::fromStdString((kBuiltData / "manual").string());
    for (const QString& folder : {kSourceManual, built}) {
        SCOPED_TRACE(folder.toStdString());
        const QString index = folder + QStringLiteral("/index.html");
        ASSERT_TRUE(QFileInfo::exists(index));
        static const QRegularExpression reference(QStringLiteral(R"re((src|href)\s*=\s*"([^"]*)")re"));
        static const QRegularExpression anchor(QStringLiteral(R"re((?:name|id)\s*=\s*"([^"]*)")re"));
        QStringList pages{index};
        QSet<QString> seen;
        int pictures = 0, links = 0;
        while (!pages.isEmpty()) {
            const QString pagePath = pages.takeFirst();
            if (seen.contains(pagePath)) continue;
            seen.insert(pagePath);
            const QString html = readText(pagePath);
            ASSERT_FALSE(html.isEmpty()) << pagePath.toStdString();
            const QDir here = QFileInfo(pagePath).dir();
            for (auto it = reference.globalMatch(html); it.hasNext();) {
                const auto m = it.next();
                const QString target = m.captured(2);
                const QUrl url(target);
                SCOPED_TRACE((m.captured(1) + QStringLiteral("=") + target).toStdString());
                if (!url.scheme().isEmpty() && url.scheme() != QStringLiteral("file")) continue;
                EXPECT_FALSE(target.isEmpty());
                (m.captured(1) == QStringLiteral("src") ? pictures : links)++;
                const QString file = url.path().isEmpty() ? pagePath : here.absoluteFilePath(url.path());
                EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
                if (m.captured(1) == QStringLiteral("src")) {
                    EXPECT_FALSE(QImage(file).isNull()) << "not a picture: " << file.toStdString();
                }
                if (file.endsWith(QStringLiteral(".html"))) {
                    pages << file;
                    if (url.hasFragment()) {
                        QSet<QString> names;
                        for (auto a = anchor.globalMatch(readText(file)); a.hasNext();) names.insert(a.next().captured(1));
                        EXPECT_TRUE(names.contains(url.fragment())) << "no anchor " << url.fragment().toStdString();
                    }
                }
            }
        }
        EXPECT_GE(pictures, 10);
        EXPECT_GE(links, 6);
    }
}

TEST(ManualWindowTest, WithoutTheManualSaysWhereItLooked) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    struct Case {
        const char* name;
        std::vector<fs::path> dirs;
    };
    const std::vector<Case> cases = {
        {"one data folder", {fs::path(first.path().toStdString())}},
        {"several data folders", {fs::path(first.path().toStdString()), fs::path(second.path().toStdString())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = c.dirs.size() == 1 ? new ManualWindow(c.dirs.front()) : new ManualWindow(c.dirs);
        window->show();
        QApplication::processEvents();
        EXPECT_TRUE(window->page().empty());
        EXPECT_FALSE(window->isModal());
        const QString text = window->browser()->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("Методические указания не найдены"))) << text.toStdString();
        for (const fs::path& dir : c.dirs) {
            const QString looked = QDir::toNativeSeparators(QString::fromStdString((dir / "manual" / "index.html").string()));
            EXPECT_TRUE(text.contains(looked)) << looked.toStdString();
        }
        window->close();
    }
}

}  // namespace
