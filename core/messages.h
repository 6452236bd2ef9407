// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's fixed messages, each written once: the windows show them and
// estlab-cli prints them. Spelling and spacing are the program's own.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/savefile.h"

namespace estlab {

enum class Message {
    Keyboard,      // a list typed into
    Generation,    // "Запуск" failed
    Averaging,     // "Усреднение" failed
    TooLarge,      // M·N above the signal
    ComputeFirst,  // a display of results before the run that makes them
    TooFewPoints,  // a confidence chart of fewer than two points
    ChooseTask,    // "Вычисление с.к.о." in the averaging task
    Study,         // a study failed
    MorePoints,    // a study chart of fewer than two points
    NoHelp,        // "Помощь" and F1
    Drawing,       // a chart or picture that cannot be drawn
    CannotPlace,   // a result window minimized
};

// The messages of the experiment's journal: saved, opened, brought back.
inline constexpr std::string_view NoSavedJournalText = "Сохранённых опытов нет.";
inline constexpr std::string_view JournalNotOpenedPrefix = "Опыт не открыт: ";

// A journal file that cannot be read; `line` 0 for the file as a whole.
inline std::string JournalUnreadableText(std::string_view fileName, std::size_t line) {
    std::string text(JournalNotOpenedPrefix);
    text += "файл «" + std::string(fileName) + "»";
    if (line != 0) text += ", строка " + std::to_string(line) + ",";
    text += " повреждён, обрезан, записан более новой версией программы или не является опытом.";
    return text;
}

// A journal whose replay does not give what it recorded at `line`.
inline std::string JournalNotTrustedText(std::string_view fileName, std::size_t line) {
    std::string text(JournalNotOpenedPrefix);
    text += "в файле «";
    text += fileName;
    text += "» (строка ";
    text += std::to_string(line);
    text += ") записаны не те результаты, которые даёт повторение опыта: файл изменён или записан с другими "
            "файлами коэффициентов.";
    return text;
}

inline std::string JournalNotSavedText(std::string_view path) {
    std::string text = "Не удалось сохранить опыт в файл «";
    text += path;
    text += "».";
    return text;
}

// Why a file was not saved, for the line under the desktop's message.
constexpr std::string_view SaveFailureText(SaveFailure failure) {
    switch (failure) {
        case SaveFailure::Folder: return "Под этим именем уже есть папка; выберите другое имя.";
        case SaveFailure::Device: return "Под этим именем — устройство, а не файл; выберите другое имя.";
        case SaveFailure::Fifo: return "Под этим именем — именованный канал, а не файл; выберите другое имя.";
        case SaveFailure::Socket: return "Под этим именем — сокет, а не файл; выберите другое имя.";
        case SaveFailure::NotAFile: return "Под этим именем — не обычный файл; выберите другое имя.";
        case SaveFailure::DanglingLink: return "Это имя — ссылка на файл, которого нет; выберите другое имя.";
        case SaveFailure::CannotCreate: return "Проверьте, что папка существует и в неё разрешена запись.";
        case SaveFailure::Full: return "На диске не хватает места.";
        case SaveFailure::TooLarge: return "Файл больше, чем здесь разрешено записывать.";
        case SaveFailure::WriteFailed: return "Произошла ошибка записи на диск.";
    }
    return {};
}

constexpr std::string_view MessageText(Message m) {
    switch (m) {
        case Message::Keyboard: return "Ошибка ввода, данный элемент нельзя вводить с клавиатуры.";
        case Message::Generation: return "Произошла ошибка при генерации сигнала, измените параметры";
        case Message::Averaging: return "Произошла ошибка при усреднении,измените параметры";
        case Message::TooLarge:
            return "Слишком большое количество усреднений, измените параметры (произведение M*N не должно "
                   "превышать 30720";
        case Message::ComputeFirst: return "Произведите вычисления";
        case Message::TooFewPoints: return "Недостаточно точек для постройки графика доверительного интервала";
        case Message::ChooseTask: return "Выберите соответствующее задание.";
        case Message::Study: return "Произошла ошибка при вычислении СКО,измените параметры";
        case Message::MorePoints: return "Выберите большее количество выбоорк";
        case Message::NoHelp: return "Нету";
        case Message::Drawing: return "Произошла ошибка при построении графика,измените параметры";
        case Message::CannotPlace:
            return "Невозможно свернуть окно в этом режиме,воспользуйтесь кнопками в верхнем правом углу";
    }
    return {};
}

}  // namespace estlab
