// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the dialogs both front ends make themselves (the desktop's
// message boxes and progress dialog, the page's): their title, and the
// progress of «Вычисление с.к.о.» with its stop button.

#include <string>
#include <string_view>

namespace estlab {

// The title of every message box and of the progress dialog.
inline constexpr const char* DialogTitle = "Лабораторная работа";

// The progress dialog's button, which stops the study between two passes.
inline constexpr const char* StopStudyText = "Остановить";

// The progress dialog's line: "<what>: проход P из N", what runs (the study
// button's caption), the pass about to run and how many there are. As its
// three texts around the two numbers, for a front end that writes the
// numbers itself.
struct PassLineParts {
    std::string beforePass, beforePasses, after;
};
inline PassLineParts PassLineAround(std::string_view what) { return {std::string(what) + ": проход ", " из ", ""}; }
inline std::string PassLine(std::string_view what, std::string_view pass, std::string_view passes) {
    PassLineParts parts = PassLineAround(what);
    return parts.beforePass.append(pass).append(parts.beforePasses).append(passes).append(parts.after);
}
inline std::string PassLine(std::string_view what, int pass, int passes) {
    return PassLine(what, std::to_string(pass), std::to_string(passes));
}

// The line once the stop is asked for, until the study has stopped.
inline std::string StoppingLine(std::string_view what) { return std::string(what) + ": остановка…"; }

}  // namespace estlab
