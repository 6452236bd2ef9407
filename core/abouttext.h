// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the about window «О программе» (the desktop's and the
// browser edition's): what the bench is, its version and who made it.

#include <optional>
#include <string>

#include "core/session.h"

namespace estlab {

inline constexpr const char* AboutTitle = "О лабораторной установке";
// The leading spaces indent the first line, as the window has always shown it.
inline constexpr const char* AboutLabText =
    "         Лабораторная установка по определению статистических характеристик случайного процесса";
inline constexpr const char* AboutVersionText = "Версия 3.02          2001 г.";
// The performers: the team, no personal names.
inline constexpr const char* AboutPerformersText = "Исполнители проекта:\nколлектив разработчиков estlab";
inline constexpr const char* AboutLicenceText = "Лицензия: GNU GPL версии 3 или более поздней";
inline constexpr const char* AboutOkText = "OK";

// The variant the bench runs, as the window shows it.
inline std::string AboutVariantText(std::optional<int> variant) {
    std::string text = "Вариант:\n";
    text.append(VariantText(variant));
    return text;
}

}  // namespace estlab
