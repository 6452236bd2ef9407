// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the program's text files (coefficient files, signal files) without
// waiting on what is no file: a FIFO, a device such as /dev/zero, a folder,
// a file far larger than any valid one or a line without end.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>

namespace estlab {

// The length of the well-formed UTF-8 sequence at the start of `s` (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when there
// is none (and for an empty text).
std::size_t Utf8SequenceAt(std::string_view s);

// The longest line either file format accepts, its line end not counted.
// Numbers need a few dozen characters; the rest is room for blanks.
inline constexpr std::size_t MaxLineLength = 4096;

// A file of `lines` lines of at most MaxLineLength characters, each ended
// by CR LF, after a UTF-8 byte-order mark: the largest valid file of a
// format of that many lines.
inline constexpr std::uintmax_t MaxFileBytes(std::uintmax_t lines) { return 3 + lines * (MaxLineLength + 2); }

// Opens `path` for reading only when it is a regular file (links followed)
// of at most maxBytes. The check comes before the open, so a FIFO is never
// opened and a device never read. Throws ProcError saying why the file
// cannot be read ("it is a FIFO, not a regular file"), for the caller to
// put after the file's name.
std::ifstream OpenRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

enum class LineRead { Line, End, TooLong, Failed };

// One line of at most MaxLineLength characters, its '\n' removed (a '\r'
// before it stays). Reads no further into a longer line than the limit.
// Failed: the file could not be read (the stream is left bad).
LineRead ReadBoundedLine(std::istream& in, std::string& line);

}  // namespace estlab
