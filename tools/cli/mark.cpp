// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/mark.h"

#include <string>

#include "core/journalfile.h"

namespace estlab::cli {

MarkedFile MarkJournalFile(const std::filesystem::path& path, const AnswerKeyParameters& p, const KeyOfVariant& keyOf,
                           const std::filesystem::path& coefficientDir) {
    const std::u8string given = path.u8string();
    const std::string name(given.begin(), given.end());
    std::string bytes;
    try {
        bytes = ReadJournalFileBytes(path);
    } catch (const JournalError& e) {
        MarkedFile file;
        file.name = name;
        file.refused = e.what();
        return file;
    }
    return MarkJournal(name, bytes, p, keyOf, coefficientDir);
}

}  // namespace estlab::cli
