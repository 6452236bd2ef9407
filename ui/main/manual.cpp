// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/manual.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

#include "core/datadir.h"

namespace estlab {

namespace {

QString manualPathText(const std::filesystem::path& p) {
    return QDir::toNativeSeparators(QString::fromStdString(p.lexically_normal().string()));
}

// The window's size where the screen leaves it the choice, and the least
// width beside the bench at which the page's pictures fit without scrolling
// sideways.
constexpr QSize kPreferredSize(820, 660);
constexpr int kLeastWidthBeside = 660;
// Room kept free to the right of the bench's last control.
constexpr int kControlsMargin = 12;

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

    // Ctrl+Home and Ctrl+End go to the manual's beginning and end: a
    // read-only browser takes the keys but has no text cursor to move.
    browser_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);

    // Room for the text and the screenshots, within a 1024x768 screen.
    QSize size = kPreferredSize;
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

QRect ManualFrameBeside(const QRect& area, const QRect& bench, const QSize& preferred, int leastWidth) {
    const int right = area.right() - bench.right();
    const int left = bench.left() - area.left();
    // Lines much wider than the preferred window are hard to read.
    const int widest = 2 * preferred.width();
    if (right >= leastWidth) return QRect(bench.right() + 1, area.top(), std::min(right, widest), area.height());
    if (left >= leastWidth) {
        const int width = std::min(left, widest);
        return QRect(bench.left() - width, area.top(), width, area.height());
    }
    // No room beside the bench: at the right of the screen the window
    // covers the least of the bench's controls, which start at its left.
    const QSize size = preferred.boundedTo(area.size());
    return QRect(QPoint(area.right() - size.width() + 1, area.top()), size);
}

void ManualWindow::placeBeside(const QWidget& bench) {
    const QScreen* screen = bench.screen() ? bench.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect benchFrame = bench.frameGeometry();
    // The window manager's frame is not known before the window is shown:
    // the bench's own frame stands for it.
    const QRect inner = bench.geometry();
    const QMargins frame(inner.left() - benchFrame.left(), inner.top() - benchFrame.top(),
                         benchFrame.right() - inner.right(), benchFrame.bottom() - inner.bottom());
    // A maximized bench leaves the screen's right part empty: what counts
    // is where its controls end.
    QRect used = benchFrame;
    if (const auto* client = bench.findChild<const QWidget*>(QStringLiteral("client")); client && client->isVisible()) {
        const QRect controls = client->childrenRect();
        if (!controls.isEmpty()) {
            const QRect onScreen(client->mapToGlobal(controls.topLeft()), controls.size());
            used.setRight(std::min(benchFrame.right(), onScreen.right() + kControlsMargin));
        }
    }
    const QRect outer = ManualFrameBeside(screen->availableGeometry(), used, size().grownBy(frame),
                                          kLeastWidthBeside + frame.left() + frame.right());
    setGeometry(outer.marginsRemoved(frame));
}

bool ManualWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Home and End count too.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            if (event->type() == QEvent::KeyPress) {
                // Moving the browser's own cursor lays the document out up
                // to its end first, which scrolling alone would not wait for.
                browser_->moveCursor(key->key() == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End);
                browser_->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Home
                                                                 ? QAbstractSlider::SliderToMinimum
                                                                 : QAbstractSlider::SliderToMaximum);
            }
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
