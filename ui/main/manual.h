// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of the lab manual «Методические указания»: the manual's HTML
// pages from the data folder in a text browser.

#include <QWidget>

#include <filesystem>
#include <vector>

class QTextBrowser;

namespace estlab {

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

    QTextBrowser* browser() const { return browser_; }
    // The manual's first page as shown; empty when it was not found.
    const std::filesystem::path& page() const { return page_; }

private:
    void showMissing(const std::vector<std::filesystem::path>& searched);

    QTextBrowser* browser_ = nullptr;
    std::filesystem::path page_;
};

}  // namespace estlab
