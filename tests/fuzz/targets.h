// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inputs from outside the program, checked for what must hold whatever they
// contain. Each function aborts when a rule is broken; the fuzzers call them
// with generated inputs and an ordinary test replays the saved corpus.

#include <cstddef>
#include <cstdint>

namespace estlab::fuzz {

// A typed list text through every number conversion and back to text.
int NumberText(const std::uint8_t* data, std::size_t size);

// A coefficient file through the reader of the generator.
int CoefficientFile(const std::uint8_t* data, std::size_t size);

// A signal file through the reader of the command-line tool; the first byte
// picks how many numbers the file must hold (1..16).
int SignalFile(const std::uint8_t* data, std::size_t size);

// JSON through the program's reader and writer (core/jsonline.h): a line
// the reader takes is written back to the same values, and bytes given as a
// text or as the bits of numbers are written to what reads back the same.
int JsonText(const std::uint8_t* data, std::size_t size);

// A journal file through its reader; a journal it reads is written and read
// again to the same journal.
int JournalFile(const std::uint8_t* data, std::size_t size);

// A journal file the reader accepts, replayed by estlab-cli's --open (within
// small bounds, with the start's true mean as its seed draws it, so that
// mutations reach past the start): nothing it reads lies outside the
// replayed journal, a refusal names an entry of the journal, and a journal
// accepted replays to the same entries.
int JournalReplay(const std::uint8_t* data, std::size_t size);

// A marking profile through its reader; a profile it reads has steps of the
// kinds and bounds it promises, and marks a small journal of the whole lab
// (a few of each kind of step) to one status per step and a score from 0 to 1.
int MarkingProfileText(const std::uint8_t* data, std::size_t size);

// A Moodle grading worksheet through its reader; one read is filled with a
// mark for every row (the first byte picks the scores) and must read again
// to the same rows, and filled with no mark must come back byte for byte.
// The bytes as a submission's path must give a participant of digits, or
// none.
int Worksheet(const std::uint8_t* data, std::size_t size);

}  // namespace estlab::fuzz
