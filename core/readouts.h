// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench's read-outs, one row each: what the program calls it, its
// label's object name, the label that captions it, who writes it and its
// place in the lab report. Everything else about the read-outs (the bench
// model's view, the journal's names, the report's «Оценки», the windows'
// labels, the page) is taken from this table; a new read-out is a row here
// and an enumerator of ReadoutId (and, for one a result window writes, of
// WindowReadout).

#include <array>
#include <cstddef>
#include <string_view>

namespace estlab {

// The read-outs of the panel «Оценки» and the true mean under the screen,
// in the order of `Readouts`.
enum class ReadoutId {
    Mean,
    Variance,
    HalfWidth,
    Sko,
    VarianceOfVariance,
    TrueMean,
    // Written by the result windows, in the order of WindowReadout.
    Points,
    CoveredShare,
    CursorValue,
    BinCount,
};

// The read-outs a result window writes on the bench when it draws, as the
// journal keeps them with the action they followed: the chart's points per
// set, the coverage picture's share of covering intervals, its cursor's
// place and the count of the bin under it.
enum class WindowReadout { Points, CoveredShare, CursorValue, BinCount };

// Who writes a read-out: the bench model from a command's results, or a
// result window when it draws.
enum class ReadoutWriter { Bench, ChartWindow, CoverageWindow };

struct ReadoutRow {
    ReadoutId id;
    const char* name;     // the label's object name (the layout table's, the journal's)
    const char* caption;  // the label that captions it; nullptr: none (the hidden true mean)
    ReadoutWriter writer;
    int reportRow;  // its row in the lab report's «Оценки», from 1; 0: not there
};

inline constexpr ReadoutRow Readouts[] = {
    {ReadoutId::Mean, "FRM1Label4", "FRM1Label8", ReadoutWriter::Bench, 1},
    {ReadoutId::Variance, "Label12", "Label13", ReadoutWriter::Bench, 2},
    {ReadoutId::HalfWidth, "Label16", "Label17", ReadoutWriter::Bench, 3},
    {ReadoutId::Sko, "FRM1Label7", "Label9", ReadoutWriter::Bench, 4},
    {ReadoutId::VarianceOfVariance, "FRM1Label6", "Label4", ReadoutWriter::Bench, 5},
    // Never in the report: it would show the mean the student estimates.
    {ReadoutId::TrueMean, "Label21", nullptr, ReadoutWriter::Bench, 0},
    {ReadoutId::Points, "Label14", "Label15", ReadoutWriter::ChartWindow, 7},
    {ReadoutId::CoveredShare, "Label10", "Label11", ReadoutWriter::CoverageWindow, 6},
    {ReadoutId::CursorValue, "Label3", "Label19", ReadoutWriter::CoverageWindow, 0},
    {ReadoutId::BinCount, "Label18", "Label20", ReadoutWriter::CoverageWindow, 0},
};

inline constexpr int ReadoutCount = static_cast<int>(std::size(Readouts));
inline constexpr int WindowReadoutCount = static_cast<int>(WindowReadout::BinCount) + 1;

constexpr const ReadoutRow& ReadoutRowOf(ReadoutId id) { return Readouts[static_cast<std::size_t>(id)]; }
constexpr const char* ReadoutName(ReadoutId id) { return ReadoutRowOf(id).name; }

// The read-outs a result window writes are the last rows, in the order of
// WindowReadout.
constexpr ReadoutId ReadoutOf(WindowReadout r) {
    return static_cast<ReadoutId>(ReadoutCount - WindowReadoutCount + static_cast<int>(r));
}

// The read-outs' object names, by ReadoutId.
inline constexpr std::array<const char*, ReadoutCount> ReadoutControlNames = [] {
    std::array<const char*, ReadoutCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = Readouts[i].name;
    return names;
}();

// The read-outs of the lab report's «Оценки», in the report's order.
inline constexpr auto ReportReadoutIds = [] {
    constexpr std::size_t count = [] {
        std::size_t n = 0;
        for (const ReadoutRow& r : Readouts) n += r.reportRow > 0 ? 1 : 0;
        return n;
    }();
    std::array<ReadoutId, count> ids{};
    for (const ReadoutRow& r : Readouts) {
        if (r.reportRow > 0) ids[static_cast<std::size_t>(r.reportRow - 1)] = r.id;
    }
    return ids;
}();

namespace readouts_detail {
constexpr bool sound() {
    for (std::size_t i = 0; i < std::size(Readouts); ++i) {
        const ReadoutRow& r = Readouts[i];
        if (static_cast<std::size_t>(r.id) != i) return false;  // rows in the order of ReadoutId
        // A window's read-out is one of the last rows, and only those are.
        const bool ofWindow = i >= static_cast<std::size_t>(ReadoutCount - WindowReadoutCount);
        if (ofWindow != (r.writer != ReadoutWriter::Bench)) return false;
        // Report rows run 1, 2, … without a gap or a row twice.
        if (r.reportRow < 0 || r.reportRow > static_cast<int>(ReportReadoutIds.size())) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (r.reportRow > 0 && Readouts[j].reportRow == r.reportRow) return false;
            if (std::string_view(Readouts[j].name) == r.name) return false;
        }
    }
    return static_cast<int>(ReadoutId::BinCount) + 1 == ReadoutCount;
}
static_assert(sound(), "the read-out table");
}  // namespace readouts_detail

}  // namespace estlab
