// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/journalstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <string>

#include "core/journalfile.h"
#include "ui/common/savedialog.h"

namespace estlab {

namespace {

const QString kPattern = QStringLiteral("*.estlab");

// The folder's journals, newest first (by the time each was last written).
QFileInfoList journalsIn(const QString& folder) {
    return QDir(folder).entryInfoList({kPattern}, QDir::Files, QDir::Time);
}

}  // namespace

JournalStore::JournalStore()
    : JournalStore(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journals")) {}

JournalStore::JournalStore(QString folder) : folder_(std::move(folder)) {}

bool JournalStore::save(const Journal& journal) {
    if (file_.isEmpty()) {
        // A bench that ran no command yet has nothing to bring back: it
        // must not push an experiment out of the folder or be the "last".
        const bool ranCommand = std::any_of(journal.entries.begin(), journal.entries.end(), [](const JournalEntry& e) {
            return e.action == JournalAction::Generate || e.action == JournalAction::Average ||
                   e.action == JournalAction::Study;
        });
        if (!ranCommand) return true;
        if (!QDir().mkpath(folder_)) return false;
        // Named by the time the bench started and the process, so that two
        // benches open at once keep their own files.
        const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz")) +
                             QStringLiteral("_%1.estlab").arg(QCoreApplication::applicationPid());
        file_ = QDir(folder_).filePath(name);
        const QFileInfoList kept = journalsIn(folder_);
        for (qsizetype i = Kept - 1; i < kept.size(); ++i) QFile::remove(kept[i].filePath());
    }
    std::string bytes;
    try {
        // The last entry may still change (the text being typed).
        bytes = writer_.write(journal, journal.entries.empty() ? 0 : journal.entries.size() - 1);
    } catch (const JournalError&) {
        return false;  // beyond the bounds a journal may have: the last good file stays
    }
    return !SaveFileWhole(file_, bytes);
}

std::optional<QString> JournalStore::latestOther() const {
    for (const QFileInfo& info : journalsIn(folder_)) {
        if (info.filePath() != file_) return info.filePath();
    }
    return std::nullopt;
}

}  // namespace estlab
