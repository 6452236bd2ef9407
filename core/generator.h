// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal generator and the state side of start-up.

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

#include "core/buffer.h"
#include "core/state.h"
#include "core/textfile.h"

namespace estlab {

inline constexpr std::size_t MaxCoefficients = 1001;

// The count line, the ignored line and 1001 values, each line at most
// MaxLineLength characters: 4 110 297 bytes. A larger file is refused
// before it is read.
inline constexpr std::uintmax_t MaxCoefficientFileBytes = MaxFileBytes(2 + MaxCoefficients);

struct Coefficients {
    std::int32_t K = 0;  // the count of line 1, handed to the filter unchanged
    CheckedBuffer<std::int32_t, MaxCoefficients> values;
};

// A coefficient file: line 1 the count K, line 2 ignored, then K lines of one
// integer each; lines after them are not read. Throws ProcError for a short
// file, a line that is no number or longer than MaxLineLength, or K above
// 1001.
Coefficients ReadCoefficients(std::istream& in);

// The correlation times that have a coefficient file, from the shortest.
inline constexpr std::array<std::int16_t, 5> CoefficientCorrelationTimes = {5, 10, 30, 50, 100};

// The file name of a correlation time and the factor handed to the filter;
// false for a correlation time that has no file.
bool CoefficientFileFor(std::int16_t correlationTime, std::string& name, float& factor);

// The coefficients of the correlation time's file in `dir` (a regular file
// only), and its filter factor in *factor when asked. Throws ProcError naming
// the file and what is wrong with it.
Coefficients LoadCoefficients(const std::filesystem::path& dir, std::int16_t correlationTime,
                              float* factor = nullptr);

struct GeneratorInputs {
    std::string CorrelationTimeText;  // text of ComTkorr
    std::string KindText;             // text of ComSignal
    std::filesystem::path CoefficientDir;
};

// Fills SignalBuffer[0..30719] with a new signal of the named kind shifted by
// TrueMean. Throws ProcError on failure; SignalBuffer is then left exactly as
// it was (CorrelationTime keeps the value read, if reading it succeeded).
void GenerateSignal(ExperimentState& s, const GeneratorInputs& in);

// Start-up steps of the state that come before the lists are filled: the one
// seeding, MultiCurve and TaskMode. The true mean is drawn afterwards.
void BeginStartUp(ExperimentState& s, std::uint64_t seed);

// TrueMean uniform on [3, 6): draws 6u until it is at least 3.
void DrawTrueMean(ExperimentState& s);

}  // namespace estlab
