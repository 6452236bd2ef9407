// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of the lab manual «Методические указания»: the manual's HTML
// pages from the data folder in a text browser.

#include <QRect>
#include <QWidget>

#include <filesystem>
#include <vector>

class QTextBrowser;

namespace estlab {

// Where the manual's window goes, frame included: in the free part of the
// screen's available `area` to the right of the bench's frame `bench` (else
// to its left), as tall as the area, when it is at least `leastWidth` wide
// (wider than twice `preferred`'s width it is cut to that); otherwise
// `preferred` (cut to the area) at the area's top right corner.
QRect ManualFrameBeside(const QRect& area, const QRect& bench, const QSize& preferred, int leastWidth);

class ManualWindow : public QWidget {
    Q_OBJECT

public:
    // Shows DATA/manual/index.html of the data folder `dataDir` (the folder
    // of the coefficient files). A top-level window, not modal, deleted when
    // closed. Without the page it shows where the page was looked for.
    explicit ManualWindow(const std::filesystem::path& dataDir, QWidget* parent = nullptr);
    // The same for the first of the data folders that holds the manual, in
    // their order (for instance CoefficientDirCandidates(...)); without one
    // it names every page looked for.
    explicit ManualWindow(const std::vector<std::filesystem::path>& dataDirs, QWidget* parent = nullptr);

    // Places the window beside `bench` on the bench's screen: in the free
    // area to the right of it (else to its left), as tall as the screen's
    // available area, when that area is wide enough to read the page;
    // otherwise it keeps its size and lies at the right of the screen. The
    // bench ends where its controls end (the children of its widget named
    // "client"), a maximized bench included.
    void placeBeside(const QWidget& bench);

    QTextBrowser* browser() const { return browser_; }
    // The manual's first page as shown; empty when it was not found.
    const std::filesystem::path& page() const { return page_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMissing(const std::vector<std::filesystem::path>& searched);

    QTextBrowser* browser_ = nullptr;
    std::filesystem::path page_;
};

}  // namespace estlab
