// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's fixed messages, written out here on their own (spelling and
// spacing as the program must show them), so a test fails when a message of
// the program changes.

#include <QString>
#include <QStringList>

namespace estlab {

inline const QString kKeyboard = QStringLiteral("Ошибка ввода, данный элемент нельзя вводить с клавиатуры.");
inline const QString kGeneration = QStringLiteral("Произошла ошибка при генерации сигнала, измените параметры");
inline const QString kAveraging = QStringLiteral("Произошла ошибка при усреднении,измените параметры");
inline const QString kTooLarge = QStringLiteral(
    "Слишком большое количество усреднений, измените параметры (произведение M*N не должно превышать 30720");
inline const QString kComputeFirst = QStringLiteral("Произведите вычисления");
inline const QString kTooFewPoints =
    QStringLiteral("Недостаточно точек для постройки графика доверительного интервала");
inline const QString kChooseTask = QStringLiteral("Выберите соответствующее задание.");
inline const QString kStudy = QStringLiteral("Произошла ошибка при вычислении СКО,измените параметры");
inline const QString kMorePoints = QStringLiteral("Выберите большее количество выбоорк");
inline const QString kNoHelp = QStringLiteral("Нету");
inline const QString kDrawing = QStringLiteral("Произошла ошибка при построении графика,измените параметры");
inline const QString kCannotPlace =
    QStringLiteral("Невозможно свернуть окно в этом режиме,воспользуйтесь кнопками в верхнем правом углу");

// The journal's messages: the one without a file, and the beginnings of
// those that name one.
inline const QString kNoSavedJournal = QStringLiteral("Сохранённых опытов нет.");
inline const QString kJournalNotOpened = QStringLiteral("Опыт не открыт: ");
inline const QString kJournalNotSaved = QStringLiteral("Не удалось сохранить опыт в файл «");

// Every message the program can show.
inline const QStringList& FixedMessages() {
    static const QStringList all = {kKeyboard, kGeneration, kAveraging, kTooLarge,   kComputeFirst, kTooFewPoints,
                                    kChooseTask, kStudy,     kMorePoints, kNoHelp,   kDrawing,      kCannotPlace};
    return all;
}

// Whether a text is one of the program's messages.
inline bool IsProgramMessage(const QString& text) {
    return FixedMessages().contains(text) || text == kNoSavedJournal || text.startsWith(kJournalNotOpened) ||
           text.startsWith(kJournalNotSaved);
}

}  // namespace estlab
