// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a command refuses the texts of the lists, in the bench's words: the
// list, its text and the rule it breaks («M = 3000: M·N не больше 30720»).
// The window shows it under the command's fixed message, which stays as it
// is. The checks are those the command makes, in the order it makes them.

#include <string>
#include <string_view>

#include "core/averaging.h"
#include "core/studies.h"

namespace estlab {

// The first rule the texts of «Усреднение» break; empty when they pass every
// rule the averaging checks before it runs.
std::string AveragingRefusal(const AveragingInputs& in);

// The same for «Вычисление с.к.о.» against the step or against N.
std::string StudyRefusal(const StudyInputs& in, bool againstStep);

// The same for «Запуск»: the correlation time's text, which the generation
// reads before its coefficient file.
std::string GenerationRefusal(std::string_view tauText);

// What fails a run whose texts pass: a value beyond the floats the run sums.
inline constexpr const char* RangeFailureText =
    "сумма или квадрат отсчётов либо полуширина интервала выходит за пределы чисел с плавающей точкой";

// A list's text as a reason quotes it: blanks around it dropped, control
// characters as blanks, at most 20 characters, then «…».
std::string QuotedListText(std::string_view text);

}  // namespace estlab
