// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/teacherreport.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "core/csv.h"
#include "core/jsonline.h"
#include "core/numtext.h"
#include "core/runparameters.h"
#include "core/session.h"
#include "core/textfile.h"

namespace estlab {

namespace {

// printf's %g with a decimal point whatever the locale (a program with
// windows takes the user's, whose point may be a comma): core/jsonline.h.
std::string general(double v, int digits) {
    std::string text;
    // The text returned is exactly what AppendJsonDigits appends, so the "null" that FloatText and
    // DoubleText give for a value that is not finite comes from this call too.
    AppendJsonDigits(text, v, digits);
    return text;
}

// An empty optional becomes the bare JSON literal null. A value goes through FloatText and is
// therefore narrowed to 32 bits, whatever T is; the one use here passes the float from betaOf.
template <typename T>
std::string optionalFloatText(const std::optional<T>& v) {
    return v ? FloatText(*v) : "null";
}

// Both JSON writers start with this object, so a key and a marking made for the same parameters
// carry the same text there. The two fractional parameters go through FloatText and become null
// when not finite, which keeps the document valid JSON.
std::string parametersJson(const AnswerKeyParameters& p) {
    return "{\"N\": " + std::to_string(p.N) + ", \"M\": " + std::to_string(p.M) +
           ", \"step\": " + std::to_string(p.step) + ", \"tau\": " + std::to_string(p.tau) +
           ", \"beta\": " + FloatText(p.beta) + ", \"confidence_factor\": " + FloatText(p.confidenceFactor) + "}";
}

// A number of the key as the result windows' CSV export writes it; empty
// when not finite.
template <typename T>
std::string keyCell(T v) {
    // T stays the caller's own type up to the call, because formatGeneral writes a float with
    // fewer digits than a double. Converting to double first would change the digits of the true
    // mean.
    return std::isfinite(v) ? formatGeneral(v) : std::string();
}

// A JSON string of `text`: quotes, backslashes, control characters and DEL
// escaped, bytes that are no UTF-8 replaced by U+FFFD (core/jsonline.h).
std::string jsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// The key an averaging was judged against: that of its own signal.
std::string signalKeyJson(const AnswerKeyRow& k) {
    // Unlike a row of WriteKeyJson, this object leaves out the variant and the coverage.
    return "{\"true_mean\": " + FloatText(k.trueMean) + ", \"signal_variance\": " + DoubleText(k.signalVariance) +
           ", \"sko\": " + DoubleText(k.sko) + ", \"half_width\": " + DoubleText(k.halfWidth) +
           ", \"grand_mean_sko\": " + DoubleText(k.grandMeanSko) +
           ", \"sko_relative_spread\": " + DoubleText(k.skoRelativeSpread) + "}";
}

// The result goes into the JSON without quotes, so it has to be a JSON literal.
const char* boolText(bool b) { return b ? "true" : "false"; }

// Under the other verdicts the three rule flags of an averaging carry no answer, so both mark
// writers ask this before showing them: the JSON then has null and the table an empty cell, never
// a false or a "нет".
bool judged(Verdict v) { return v == Verdict::Within || v == Verdict::Outside; }

// The confidence probability is kept as text in the run. Text that textToFloat rejects by throwing
// costs only this one value, null in the JSON and an empty cell in the table, and the rest of the
// report is still written.
std::optional<float> betaOf(const std::string& text) {
    try {
        return textToFloat(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Widening to double is exact, so the 9 digits describe the float itself: 0.1f gives 0.100000001,
// which reads back to the same float. The double 0.1 needs 17 digits and gives
// 0.10000000000000001.
std::string FloatText(float v) { return general(static_cast<double>(v), 9); }
std::string DoubleText(double v) { return general(v, 17); }

void WriteKeyJson(std::ostream& out, const KeyReport& k) {
    out << "{\n";
    out << "  \"parameters\": " << parametersJson(k.parameters) << ",\n";
    out << "  \"variants\": [";
    for (std::size_t i = 0; i < k.rows.size(); ++i) {
        const AnswerKeyRow& r = k.rows[i];
        // The comma goes before each row except the first, so none is left trailing after the last
        // one, which JSON forbids.
        out << (i ? ",\n    " : "\n    ") << "{\"variant\": " << r.variant
            << ", \"true_mean\": " << FloatText(r.trueMean)
            << ", \"signal_variance\": " << DoubleText(r.signalVariance) << ", \"sko\": " << DoubleText(r.sko)
            << ", \"half_width\": " << DoubleText(r.halfWidth) << ", \"coverage\": " << DoubleText(r.coverage)
            << ", \"grand_mean_sko\": " << DoubleText(r.grandMeanSko)
            << ", \"sko_relative_spread\": " << DoubleText(r.skoRelativeSpread) << "}";
    }
    // With no rows the array closes on the same line as "[]"; otherwise the bracket gets a line of
    // its own.
    out << (k.rows.empty() ? "]" : "\n  ]") << "\n}\n";
}

namespace {

// The notes of a CSV table made with the key: the program, what the table
// is, and the parameters the key was worked out for.
std::vector<std::string> keyNotes(const std::string& program, const std::string& what, const AnswerKeyParameters& p) {
    return {
        "Программа: " + program,
        what,
        "Время корреляции: " + formatInt(p.tau),
        "N (отсчетов в реализации): " + formatInt(p.N),
        "M (число реализаций): " + formatInt(p.M),
        "Шаг между отсчетами: " + formatInt(p.step),
        "Доверительная вероятность: " + formatGeneral(p.beta),
        std::string(ConfidenceFactorCaption) + ": " + formatGeneral(p.confidenceFactor),
    };
}

}  // namespace

void WriteKeyCsv(std::ostream& out, const KeyReport& k, const std::string& program) {
    const AnswerKeyParameters& p = k.parameters;
    // The mark has to be the first bytes of the output, since a spreadsheet looks for it only
    // there to recognise UTF-8.
    out << CsvByteOrderMark;
    out << CsvPreamble(keyNotes(program, "Ключ ответов: вариантов " + formatInt(static_cast<std::int64_t>(k.rows.size())),
                                p));
    out << CsvLine({"Вариант", "Истинное среднее", "Дисперсия сигнала", "С.К.О. оценки среднего",
                    "Полуширина интервала", "Ожидаемое покрытие", "С.К.О. общего среднего",
                    "Разброс с.к.о. (отн.)"});
    for (const AnswerKeyRow& r : k.rows) {
        // Cells are matched to the header by position alone, so a new column needs its title and
        // its cell at the same place.
        out << CsvLine({formatInt(r.variant), keyCell(r.trueMean), keyCell(r.signalVariance), keyCell(r.sko),
                        keyCell(r.halfWidth), keyCell(r.coverage), keyCell(r.grandMeanSko),
                        keyCell(r.skoRelativeSpread)});
    }
}

// WriteMarkJson puts these names between quotes without escaping them, so they must hold no quote,
// backslash or control character.
const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Within: return "within";
        case Verdict::Outside: return "outside";
        case Verdict::OtherParameters: return "other parameters";
        case Verdict::OtherSignal: return "other signal";
        case Verdict::NoVariant: return "no variant";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

const char* VerdictTitle(Verdict v) {
    switch (v) {
        case Verdict::Within: return "в пределах";
        case Verdict::Outside: return "вне пределов";
        case Verdict::OtherParameters: return "другие параметры";
        case Verdict::OtherSignal: return "другой сигнал";
        case Verdict::NoVariant: return "без варианта";
    }
    return "?";
}

void WriteMarkJson(std::ostream& out, const MarkReport& m) {
    out << "{\n";
    out << "  \"parameters\": " << parametersJson(m.parameters) << ",\n";
    out << "  \"files\": [";
    for (std::size_t f = 0; f < m.files.size(); ++f) {
        const MarkedFile& file = m.files[f];
        // An empty refusal text means the file was accepted and is written as null. The
        // averagings, steps and score follow even for a refused file, whereas the table stops
        // after one row.
        out << (f ? ",\n    " : "\n    ") << "{\"file\": " << jsonString(file.name)
            << ", \"variant\": " << (file.variant ? std::to_string(*file.variant) : "null")
            << ", \"refused\": " << (file.refused.empty() ? "null" : jsonString(file.refused)) << ", \"averagings\": [";
        for (std::size_t i = 0; i < file.averagings.size(); ++i) {
            const MarkedAveraging& a = file.averagings[i];
            const bool rules = judged(a.verdict);
            // null keeps "not judged" apart from "judged and failed".
            auto rule = [&](bool b) { return rules ? boolText(b) : "null"; };
            out << (i ? ",\n      " : "\n      ") << "{\"line\": " << a.line << ", \"N\": " << a.run.sampleCount
                << ", \"M\": " << a.run.realizationCount << ", \"step\": " << a.run.step
                << ", \"tau\": " << a.run.correlationTime << ", \"signal\": " << jsonString(a.run.kindText)
                << ", \"signal_tau\": " << a.run.signalCorrelationTime
                << ", \"beta\": " << optionalFloatText(betaOf(a.run.betaText))
                << ", \"confidence_factor\": " << FloatText(a.run.confidenceFactor)
                << ", \"grand_mean\": " << FloatText(a.readouts.grandMean) << ", \"sko\": " << FloatText(a.readouts.sko)
                << ", \"half_width\": " << FloatText(a.readouts.halfWidth)
                << ", \"grand_mean_within\": " << rule(a.meanWithin) << ", \"sko_within\": " << rule(a.skoWithin)
                << ", \"half_width_within\": " << rule(a.halfWidthWithin) << ", \"verdict\": \""
                << VerdictName(a.verdict) << "\", \"key\": " << (a.key ? signalKeyJson(*a.key) : "null") << "}";
        }
        out << (file.averagings.empty() ? "]" : "\n    ]") << ", \"steps\": [";
        for (std::size_t i = 0; i < file.steps.size(); ++i) {
            const MarkedStep& step = file.steps[i];
            out << (i ? ",\n      " : "\n      ") << "{\"name\": " << jsonString(step.name) << ", \"status\": \""
                << StepStatusName(step.status) << "\", \"lines\": [";
            // Line numbers stay on one line, as in [3, 7]; a step without lines gives [].
            for (std::size_t k = 0; k < step.lines.size(); ++k) out << (k ? ", " : "") << step.lines[k];
            out << "]}";
        }
        out << (file.steps.empty() ? "]" : "\n    ]") << ", \"score\": " << DoubleText(file.score) << "}";
    }
    out << (m.files.empty() ? "]" : "\n  ]") << "\n}\n";
}

void WriteMarkCsv(std::ostream& out, const MarkReport& m, const std::string& program) {
    const AnswerKeyParameters& p = m.parameters;
    out << CsvByteOrderMark;
    out << CsvPreamble(
        keyNotes(program, "Проверка журналов: файлов " + formatInt(static_cast<std::int64_t>(m.files.size())), p));
    out << CsvLine({"Файл", "Вариант", "Строка", "Сигнал", "Время корреляции", "N", "M", "Шаг",
                    "Доверительная вероятность", "Оценка среднего", "С.К.О. оценки", "Доверит.интервал I",
                    "Среднее в пределах", "С.К.О. в пределах", "Интервал в пределах", "Вывод", "Причина", "Этап работы",
                    "Балл"});
    for (const MarkedFile& file : m.files) {
        // The cell stays empty for a file that was not read, so that it differs from a file read
        // without a variant, whose text VariantText chooses.
        const std::string variant = file.read ? VariantText(file.variant) : "";
        // Two cases share this row. A refused file shows its reason and its score here and is then
        // finished. An accepted file without averagings leaves the score cell empty, because it
        // goes on to its step rows and its score row below.
        if (!file.refused.empty() || file.averagings.empty()) {
            out << CsvLine({file.name, variant, "", "", "", "", "", "", "", "", "", "", "", "", "",
                            file.refused.empty() ? "нет усреднений" : "не принят", file.refused, "",
                            file.refused.empty() ? "" : keyCell(file.score)});
            if (!file.refused.empty()) continue;
        }
        for (const MarkedAveraging& a : file.averagings) {
            const bool rules = judged(a.verdict);
            auto rule = [&](bool b) { return rules ? std::string(b ? "да" : "нет") : std::string(); };
            const auto beta = betaOf(a.run.betaText);
            // Every row of this table fills all 19 columns of the header, with empty strings for
            // those that do not apply. The signal's own correlation time, the confidence factor
            // and the key are found only in the JSON.
            out << CsvLine({file.name, variant, formatInt(static_cast<std::int64_t>(a.line)), a.run.kindText,
                            formatInt(a.run.correlationTime), formatInt(a.run.sampleCount),
                            formatInt(a.run.realizationCount), formatInt(a.run.step), beta ? keyCell(*beta) : "",
                            keyCell(a.readouts.grandMean), keyCell(a.readouts.sko), keyCell(a.readouts.halfWidth),
                            rule(a.meanWithin), rule(a.skoWithin), rule(a.halfWidthWithin), VerdictTitle(a.verdict),
                            "", "", ""});
        }
        for (const MarkedStep& step : file.steps) {
            std::string lines;
            for (const std::size_t line : step.lines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
            // The step's status shares the verdict column and its name has the column before the
            // score.
            out << CsvLine({file.name, variant, lines, "", "", "", "", "", "", "", "", "", "", "", "",
                            StepStatusTitle(step.status), "", step.name, ""});
        }
        // Written once for each file that was not refused, after its steps, so the score is not
        // repeated on the rows above.
        out << CsvLine({file.name, variant, "", "", "", "", "", "", "", "", "", "", "", "", "", "итог", "", "",
                        keyCell(file.score)});
    }
}

}  // namespace estlab
