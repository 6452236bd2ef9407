// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench as the program runs it: the experiment state and the main
// window built on it. Choosing a variant from the menu builds both anew, so
// the experiment starts exactly as the program does at start-up.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/state.h"

namespace estlab {

class MainWindow;
struct Journal;

class Bench : public QObject {
    Q_OBJECT

public:
    // Builds the bench seeded with `seed` (the variant's seed when a variant
    // is given); the window is shown by show().
    Bench(std::filesystem::path coefficientDir, std::uint64_t seed, std::optional<int> variant);
    ~Bench() override;

    // Shows the window maximized, as the program opens.
    void show();

    MainWindow& window() { return *window_; }
    ExperimentState& state() { return *state_; }

    // Starts the experiment anew from `variant`: the result windows and the
    // about window close, a new window takes the old one's place and size.
    void restart(int variant);
    // Builds the bench anew from the journal its window accepted.
    void reopen();

private:
    void build(std::uint64_t seed, std::optional<int> variant, std::shared_ptr<const Journal> journal = {});
    // Puts a new window built by `make` in the old one's place.
    template <typename Build>
    void replace(Build make);

    std::filesystem::path coefficientDir_;
    std::unique_ptr<ExperimentState> state_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace estlab
