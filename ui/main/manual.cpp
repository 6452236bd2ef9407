// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/manual.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <system_error>

#include "core/datadir.h"

namespace estlab {

namespace {

QString manualPathText(const std::filesystem::path& p) {
    return QDir::toNativeSeparators(QString::fromStdString(p.lexically_normal().string()));
}

// The page of the first folder that holds it, else an empty path.
std::filesystem::path manualPageOf(const std::vector<std::filesystem::path>& dataDirs) {
    for (const std::filesystem::path& dir : dataDirs) {
        std::error_code ec;
        const std::filesystem::path page = ManualIndexIn(dir);
        if (std::filesystem::is_regular_file(page, ec)) return page;
    }
    return {};
}

}  // namespace

ManualWindow::ManualWindow(const std::filesystem::path& dataDir, QWidget* parent)
    : ManualWindow(std::vector<std::filesystem::path>{dataDir}, parent) {}

ManualWindow::ManualWindow(const std::vector<std::filesystem::path>& dataDirs, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("Методические указания"));
    setWindowIcon(QApplication::windowIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("ManualText"));
    // Links between the manual's pages and to its headings open here; a link
    // to the web opens in the system's browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);
    // Text somewhat larger than the bench's captions, for reading.
    QFont font = browser_->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    browser_->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);

    // Room for the text and the screenshots, within a 1024x768 screen.
    QSize size(820, 660);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.92);
    }
    resize(size);

    page_ = manualPageOf(dataDirs);
    if (page_.empty()) {
        std::vector<std::filesystem::path> searched;
        for (const std::filesystem::path& dir : dataDirs) searched.push_back(ManualIndexIn(dir));
        showMissing(searched);
        return;
    }
    browser_->setSearchPaths({QString::fromStdString(page_.parent_path().string())});
    browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(page_.string())));
}

void ManualWindow::showMissing(const std::vector<std::filesystem::path>& searched) {
    QString places;
    for (const std::filesystem::path& p : searched) places += QStringLiteral("<li>%1</li>").arg(manualPathText(p).toHtmlEscaped());
    browser_->setHtml(QStringLiteral("<h2>Методические указания не найдены</h2>"
                                     "<p>Файл методических указаний искали здесь:</p><ul>%1</ul>"
                                     "<p>Его нет ни в одном из этих мест. Методические указания ставятся вместе с "
                                     "программой в папку её данных (manual/index.html); переустановите программу "
                                     "или обратитесь к преподавателю.</p>")
                          .arg(places));
}

}  // namespace estlab
