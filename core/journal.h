// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal of an experiment: how the bench started and each action of the
// student in order, with what the action drew and made. Replaying it on a
// new bench from the same start gives the same state bit for bit; what it
// recorded checks that the replay did. The file form (one JSON object per
// line, `*.estlab`) is read and written by journalfile.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/readouts.h"
#include "core/state.h"

namespace estlab {

// The bench's lists, by the object names of their controls.
enum class BenchListId { N, M, Step, Beta, CorrelationTime, Kind };
inline constexpr int BenchListCount = 6;

// What the student did.
enum class JournalAction {
    Text,          // a list's text changed without a rule of its own (a text set, pasted by the program)
    Type,          // typed into a list (the keyboard guard answers)
    Choose,        // chose an item of a list (or moved through its items)
    LeaveList,     // left the correlation-time list for another control
    Generate,      // "Запуск"
    Average,       // "Усреднение"
    Study,         // "Вычисление с.к.о."
    Display,       // chose one of the thirteen displays
    TaskMenu,      // opened the menu "Задания"
    Task,          // chose a task
    Curves,        // "Несколько графиков" switched
    Reset,         // "Сброс"
    Cursor,        // the coverage picture's cursor moved
};

// How the coverage cursor moved: half a bin left or right (an arrow key), or
// back onto the true mean (the picture drawn anew).
enum class CursorMove { Left, Right, Home };

// How a study ended.
enum class JournalStudyEnd {
    Done,     // every pass ran (or it failed with its message)
    Stopped,  // stopped with «Остановить» after `passes`: the earlier results stand
    Closed,   // the program closed after `passes`: what the passes made stands
};

// The read-outs an averaging writes, as the state holds them.
struct JournalReadouts {
    float grandMean = 0;
    float sko = 0;
    float halfWidth = 0;
    double varianceEstimate = 0;
    double varianceOfVariance = 0;
    friend bool operator==(const JournalReadouts&, const JournalReadouts&) = default;
};

struct JournalEntry {
    JournalAction action = JournalAction::Generate;
    BenchListId list = BenchListId::N;  // Text, Type, Choose, LeaveList
    std::string text;                   // Text, Type, Choose: the list's text
    DisplayCode display = ModeNone;     // Display
    TaskCode task = TaskNone;           // Task
    CursorMove cursor = CursorMove::Left;  // Cursor

    // Study: passes run before it ended (all of them when Done).
    JournalStudyEnd end = JournalStudyEnd::Done;
    std::int32_t passes = 0;

    // An action taken while a study ran (the study against N lets the bench
    // work between its passes): how many studies were running, and the pass
    // of the innermost one it came before. Both 0 for an action of its own.
    std::int32_t nesting = 0;
    std::int32_t beforePass = 0;

    // What the action made, to check a replay against: whether it ended in
    // one of the program's messages, the uniform numbers it drew for its
    // random starts (an averaging: one; a study: one per pass) and the
    // averaging's read-outs.
    bool failed = false;
    std::vector<float> draws;
    std::optional<JournalReadouts> readouts;
    // What the result windows wrote on the bench after the action (by
    // WindowReadout), as shown; the windows' pictures are not replayed, so
    // a bench opened from the journal shows these.
    std::array<std::optional<std::string>, WindowReadoutCount> shown;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

struct JournalStart {
    std::uint64_t seed = 0;
    std::optional<int> variant;  // the lab's variant the seed came from
    std::string program;         // the version that wrote it, for the reader
    float trueMean = 0;          // as the start-up drew it (checked on replay)
    friend bool operator==(const JournalStart&, const JournalStart&) = default;
};

struct Journal {
    JournalStart start;
    std::vector<JournalEntry> entries;
    friend bool operator==(const Journal&, const Journal&) = default;
};

// Whether the journal holds a command («Запуск», «Усреднение», «Вычисление
// с.к.о.»): a bench that ran none has nothing to bring back, so a kept
// journal without one must not be taken for the last experiment.
inline bool HoldsCommand(const Journal& journal) {
    return std::any_of(journal.entries.begin(), journal.entries.end(), [](const JournalEntry& e) {
        return e.action == JournalAction::Generate || e.action == JournalAction::Average ||
               e.action == JournalAction::Study;
    });
}

}  // namespace estlab
