// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the bench keeps the experiments it journals, so that nothing is lost
// by Esc, «Выход», a closed window, a crash or a power cut: one file per
// bench in the user's data folder, written whole through a temporary file
// after the actions, and the newest of the others for «Вернуть последний
// опыт».

#include <QString>

#include <optional>

#include "core/journalfile.h"

namespace estlab {

class JournalStore {
public:
    // The folder: the user's data folder's "journals".
    JournalStore();
    explicit JournalStore(QString folder);

    // Writes the bench's journal, once it holds a command («Запуск»,
    // «Усреднение», «Вычисление с.к.о.»); false when it could not be written
    // (the bench goes on: the journal is a safety net, not a command). All
    // but the last entry are those of the last save with more to them.
    bool save(const Journal& journal);

    // This bench's file; empty before the first save.
    const QString& file() const { return file_; }
    const QString& folder() const { return folder_; }

    // The newest journal of another bench, if any.
    std::optional<QString> latestOther() const;

    // How many journals the folder keeps: the oldest beyond go when a bench
    // saves its first.
    static constexpr int Kept = 50;

private:
    QString folder_;
    QString file_;
    JournalWriter writer_;
};

}  // namespace estlab
