// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/bench.h"

#include "core/journal.h"
#include "core/session.h"
#include "ui/main/about.h"
#include "ui/main/mainwindow.h"

namespace estlab {

// The folder is stored before build() reads it, and kept because each later rebuild passes it on
// again.
Bench::Bench(std::filesystem::path coefficientDir, std::uint64_t seed, std::optional<int> variant)
    : coefficientDir_(std::move(coefficientDir)) {
    build(seed, variant);
}

Bench::~Bench() {
    window_.reset();  // before the state it works on
}

// The state comes first because the window is constructed with a reference to it. Without a
// journal the window starts from the seed and variant alone.
void Bench::build(std::uint64_t seed, std::optional<int> variant, std::shared_ptr<const Journal> journal) {
    state_ = std::make_unique<ExperimentState>();
    window_ = std::make_unique<MainWindow>(*state_, StartupOptions{seed, coefficientDir_, variant, std::move(journal)});
    // Queued: the window's menu handler returns before the window goes.
    connect(window_.get(), &MainWindow::variantChosen, this, &Bench::restart, Qt::QueuedConnection);
    // Connections end with their window, so each build makes them anew.
    connect(window_.get(), &MainWindow::journalChosen, this, &Bench::reopen, Qt::QueuedConnection);
}

void Bench::show() { window_->showMaximized(); }

template <typename Build>
void Bench::replace(Build make) {
    // Moving both out empties the members for `make` to fill, while the old pair stays alive to
    // lend its geometry.
    std::unique_ptr<MainWindow> old = std::move(window_);
    std::unique_ptr<ExperimentState> oldState = std::move(state_);
    if (About* about = old->aboutWindow()) about->close();
    old->unloadGraphWindow();
    old->unloadCoverageWindow();

    make();
    // The new window first, so the program never has no window.
    if (old->isMaximized()) {
        window_->showMaximized();
    } else {
        window_->setGeometry(old->geometry());
        window_->show();
    }
    window_->activateWindow();
    // The explicit order matters: left to scope exit, oldState, declared last, would be destroyed
    // first, under a window still referring to it.
    old.reset();
    oldState.reset();
}

void Bench::restart(int variant) {
    replace([&] { build(VariantSeed(variant), variant); });
}

void Bench::reopen() {
    // This shared copy keeps the journal alive after replace() destroys the window it came from.
    std::shared_ptr<const Journal> journal = window_->chosenJournal();
    if (!journal) return;
    replace([&] { build(journal->start.seed, journal->start.variant, journal); });
    // By now window_ is the new window.
    window_->showResultWindows();
}

}  // namespace estlab
