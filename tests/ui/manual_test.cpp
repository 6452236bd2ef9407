// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the lab manual and the manual's pages: the window opens
// beside the bench and shows the manual, every picture and link of the
// pages leads somewhere, and without the manual the window says where it
// looked.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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
#include <QUrl>

#include <gtest/gtest.h>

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
