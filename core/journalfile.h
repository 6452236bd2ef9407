// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal's file form (`*.estlab`, README.md): UTF-8 text, one JSON
// object per line ended by LF; the first line says how the bench started,
// each further line holds one entry. Numbers are written in their shortest
// form that reads back to the same float or double bit for bit, with a
// decimal point whatever the locale, and read back without the locale.
//
// Journals come from students and a teacher's tool reads many of them, so
// the reader refuses, with the line at fault, anything that is not a journal
// this program wrote or could have written, and bounds everything a file
// could make it hold.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/journal.h"
#include "core/state.h"

namespace estlab {

// The format this program writes and the newest it reads.
inline constexpr int JournalFormat = 1;

// The bounds of a journal file. Each is far above what a student's session
// makes, so that no journal the bench recorded is refused, and low enough
// that a crafted file cannot make a reader or a replay run for long.

// A study draws one number per pass. The study against N runs at most as
// many passes as the results buffer holds points (N above LongBuffer is
// refused before the first pass); the study against the step runs 32.
inline constexpr std::size_t MaxStudyDraws = LongBuffer;
inline constexpr std::int32_t MaxStudyPasses = static_cast<std::int32_t>(LongBuffer);
// How many studies deep an action taken between a study's passes may be:
// the replay goes one call deeper for each.
inline constexpr std::int32_t MaxJournalNesting = 64;
// An averaging draws one number for its random start.
inline constexpr std::size_t MaxAveragingDraws = 1;
// A list's text as the window's editable list holds it: at most 32767
// UTF-16 units (the line edit's longest text), each at most 3 bytes of UTF-8
// (a surrogate pair of 2 units is 4 bytes).
inline constexpr std::size_t MaxJournalTextBytes = 3 * 32767;
// A read-out a result window wrote, as shown ("64,84375").
inline constexpr std::size_t MaxJournalShownBytes = 64;
// The version of the program that wrote the file ("estlab 3.2.0").
inline constexpr std::size_t MaxJournalProgramBytes = 256;
// A line, its line end not counted: above both the longest study line
// (MaxStudyDraws numbers of at most 15 characters and a comma each, about
// 480 KiB) and the longest text line (MaxJournalTextBytes, each byte at
// worst a 6-character \u00XX escape, about 576 KiB).
inline constexpr std::size_t MaxJournalLineBytes = std::size_t{1} << 20;
// Entries after the start: an action every 0.15 s through four hours of
// class (a list's text changed by the mouse wheel or a held key counts one
// each). Reading an entry costs little; what a replay of costly actions
// (averagings, studies) may cost is for the replay to bound.
inline constexpr std::size_t MaxJournalEntries = 100000;
// The whole file: about 140 lines of the longest study against N, far more
// than a class's time allows; reading the largest file these bounds allow
// takes about half a second (README.md).
inline constexpr std::size_t MaxJournalFileBytes = std::size_t{64} << 20;

// A journal that cannot be read (or written): the file's name, the 1-based
// line at fault (0 when it is the file as a whole) and what is wrong, in
// plain English. what() is "work.estlab: line 3: unknown action "jump"".
class JournalError : public std::runtime_error {
public:
    JournalError(const std::string& fileName, std::size_t line, const std::string& reason);
    std::size_t line() const { return line_; }
    // What is wrong, without the file's name and line.
    const std::string& reason() const { return reason_; }

private:
    std::size_t line_;
    std::string reason_;
};

// The file's bytes: the start's line, then one line per entry, each ended by
// LF. Fields an action does not use are not written. Throws JournalError (no
// file name; the line the entry would take) for a journal the reader would
// refuse: a number that is not finite, a display or task of no option, a
// text that is not UTF-8 or longer than its bound, too many draws or
// entries, a file over MaxJournalFileBytes.
std::string WriteJournal(const Journal& journal);

// The bytes of a journal that grows, written again after every action: an
// entry is turned into text once it is settled, so each write costs the new
// entries and a copy, not the whole journal again.
class JournalWriter {
public:
    // WriteJournal(journal), taking entries [0, settled) to be those of the
    // last call with the same start (a bench changes only its last entries:
    // the text being typed, a study still running).
    std::string write(const Journal& journal, std::size_t settled);

private:
    std::string settledBytes_;  // the start's line and the settled entries' lines
    std::size_t settledCount_ = 0;
};

// The journal in `bytes`, or JournalError naming `fileName` and the line.
// Accepted besides what WriteJournal writes: a UTF-8 byte-order mark at the
// start, CR LF line ends, blanks between a line's tokens, members in any
// order, empty lines (or lines of blanks) after the last entry and no line
// end after it.
// Refused: anything else, in particular a first line that is no journal's
// start, a newer format, an unknown action or key, a value of the wrong type
// or outside its list, a line cut short, and every bound above.
Journal ReadJournal(std::string_view bytes, const std::string& fileName);

// How messages name the journal at `path`: its file name in UTF-8, or the
// path as given where that names no file ("/", "notes/", "..").
std::string JournalFileName(const std::filesystem::path& path);

// The bytes of the journal file at `path`, or JournalError (line 0) naming
// it by JournalFileName: a file that is no regular file or larger than
// MaxJournalFileBytes is refused before a byte of it is read, and one that
// grows past the bound while it is read is not read whole.
std::string ReadJournalFileBytes(const std::filesystem::path& path);

// ReadJournal of ReadJournalFileBytes(path), named by JournalFileName.
Journal ReadJournalFile(const std::filesystem::path& path);

}  // namespace estlab
