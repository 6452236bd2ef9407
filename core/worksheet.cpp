// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/worksheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "core/textfile.h"

namespace estlab {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A column and the names Moodle gives it in English and in Russian (older
// language packs' names too).
struct Column {
    const char* english;  // as the messages name it
    std::vector<std::string_view> names;
};

const Column kIdentifier{"Identifier", {"Identifier", "Идентификатор"}};
const Column kFullName{"Full name", {"Full name", "Полное имя"}};
const Column kGrade{"Grade", {"Grade", "Оценка"}};
const Column kMaximumGrade{"Maximum grade", {"Maximum grade", "Maximum Grade", "Максимальная оценка"}};
const Column kLastModified{"Last modified (grade)", {"Last modified (grade)", "Последнее изменение (оценка)"}};
const Column kFeedback{"Feedback comments", {"Feedback comments", "Отзыв в виде комментария", "Комментарии с отзывом"}};
const Column kCanBeChanged{"Grade can be changed", {"Grade can be changed", "Оценка может быть изменена"}};
// What "Grade can be changed" says of a locked grade.
constexpr std::array<std::string_view, 2> kNo = {"No", "Нет"};
// What a worksheet of an assignment graded on a scale has in place of the
// maximum.
const Column kScale{"Scale", {"Scale", "Шкала"}};

// What "Identifier" holds before the id.
constexpr std::array<std::string_view, 2> kParticipantPrefixes = {"Participant", "Участник"};

// The separators a worksheet's fields may have: Moodle writes ',', a
// spreadsheet saving it again in a Russian locale ';'.
constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

// One field as it stands in the bytes: [begin, end), its quotes included.
struct Field {
    std::size_t begin = 0, end = 0;
    bool quoted = false;
};

struct Record {
    std::size_t line = 0;  // the line it begins on
    std::vector<Field> fields;
};

// The records of the bytes after `start` with `separator` between fields:
// a field is quoted when it begins with '"' (a doubled quote inside stands
// for one); a record ends at a line end outside quotes. Empty lines are no
// records. Throws for a quote left open or beyond the bounds.
std::vector<Record> splitRecords(std::string_view bytes, std::size_t start, char separator, std::size_t maxRecords) {
    std::vector<Record> records;
    std::size_t i = start;
    std::size_t line = 1;
    const std::size_t n = bytes.size();
    auto lineEndAt = [&](std::size_t k) { return bytes[k] == '\n' || bytes[k] == '\r'; };
    // Steps over the line end at i, counting it.
    auto skipLineEnd = [&] {
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        if (lineEndAt(i)) {
            skipLineEnd();
            continue;
        }
        if (records.size() == maxRecords) {
            throw WorksheetError("line " + std::to_string(line) + ": the worksheet has more than " +
                                 std::to_string(maxRecords - 1) + " rows");
        }
        Record record;
        record.line = line;
        for (;;) {
            Field f;
            f.begin = i;
            if (i < n && bytes[i] == '"') {
                f.quoted = true;
                const std::size_t opened = line;
                ++i;
                for (;;) {
                    if (i == n) {
                        throw WorksheetError("line " + std::to_string(opened) +
                                             ": a quoted field is not closed before the end of the worksheet");
                    }
                    if (bytes[i] == '"') {
                        if (i + 1 < n && bytes[i + 1] == '"') {
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == n || bytes[i + 1] != '\n'))) ++line;
                    ++i;
                }
            }
            // The rest of the field (all of it when unquoted; what a writer
            // left after a closing quote otherwise).
            while (i < n && bytes[i] != separator && !lineEndAt(i)) ++i;
            f.end = i;
            if (record.fields.size() == MaxWorksheetColumns) {
                throw WorksheetError("line " + std::to_string(record.line) + ": more than " +
                                     std::to_string(MaxWorksheetColumns) + " columns");
            }
            record.fields.push_back(f);
            if (i < n && bytes[i] == separator) {
                ++i;
                continue;
            }
            break;
        }
        records.push_back(std::move(record));
        if (i < n) skipLineEnd();
    }
    return records;
}

// A field's text: its quotes removed and doubled quotes made one.
std::string fieldText(std::string_view bytes, const Field& f) {
    std::string_view raw = bytes.substr(f.begin, f.end - f.begin);
    if (!f.quoted) return std::string(raw);
    std::string text;
    std::size_t k = 1;
    for (; k < raw.size(); ++k) {
        if (raw[k] == '"') {
            if (k + 1 < raw.size() && raw[k + 1] == '"') {
                text += '"';
                ++k;
                continue;
            }
            ++k;
            break;
        }
        text += raw[k];
    }
    text.append(raw.substr(std::min(k, raw.size())));
    return text;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The id of "Participant <id>" (Moodle's Russian pack writes «Участник<id>»,
// without the space), or empty.
std::string participantOfIdentifier(std::string_view identifier) {
    const std::string_view s = trimmed(identifier);
    for (std::string_view prefix : kParticipantPrefixes) {
        if (s.substr(0, prefix.size()) != prefix) continue;
        std::string_view id = s.substr(prefix.size());
        while (!id.empty() && id.front() == ' ') id.remove_prefix(1);
        // An id is an integer of the database.
        if (allDigits(id) && id.size() <= 18) return std::string(id);
    }
    return {};
}

struct Header {
    char separator = ',';
    std::vector<Record> records;  // the header first
    std::size_t identifier = 0, grade = 0, maximum = 0;
    std::optional<std::size_t> fullName, feedback, canBeChanged;
    bool allQuoted = false;  // whether the writer quoted every field of the header
};

std::string quotedNames(const Column& c) {
    std::string out;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
        out += k ? ", \"" : "\"";
        out += c.names[k];
        out += '"';
    }
    return out;
}

// The columns of a header line, and what is wrong with them: a column
// missing, or one there more than once.
struct Found {
    std::map<const Column*, std::size_t> at;
    std::vector<std::string> problems;
};

Found findColumns(std::string_view bytes, const Record& header) {
    Found found;
    std::set<const Column*> twice;
    std::vector<std::string> texts;
    for (const Field& f : header.fields) texts.push_back(std::string(trimmed(fieldText(bytes, f))));
    for (const Column* c :
         {&kIdentifier, &kGrade, &kMaximumGrade, &kLastModified, &kFullName, &kFeedback, &kScale, &kCanBeChanged}) {
        std::vector<std::size_t> where;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            for (std::string_view name : c->names) {
                if (texts[k] == name) where.push_back(k);
            }
        }
        if (where.size() > 1) {
            twice.insert(c);
            found.problems.push_back("the column \"" + std::string(c->english) + "\" " +
                                     std::to_string(where.size()) + " times");
        } else if (where.size() == 1) {
            found.at[c] = where.front();
        }
    }
    for (const Column* c : {&kIdentifier, &kGrade, &kMaximumGrade, &kLastModified}) {
        if (found.at.count(c) || twice.count(c)) continue;
        std::string problem = "no column \"" + std::string(c->english) + "\" (looked for " + quotedNames(*c) + ")";
        if (c == &kMaximumGrade && found.at.count(&kScale)) {
            problem += "; the assignment is graded on a scale, which a score cannot fill";
        }
        found.problems.push_back(problem);
    }
    return found;
}

Header readHeader(std::string_view bytes) {
    if (bytes.size() > MaxWorksheetBytes) {
        throw WorksheetError("the worksheet is larger than " + std::to_string(MaxWorksheetBytes >> 20) + " MiB");
    }
    std::size_t line = 1;
    for (std::size_t k = 0; k < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes.substr(k));
        if (length == 0) {
            throw WorksheetError("line " + std::to_string(line) +
                                 ": the worksheet is not UTF-8 text, as Moodle writes it");
        }
        if (bytes[k] == '\n') ++line;
        k += length;
    }
    const std::size_t start = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    // The separator is the one under which the header has the columns.
    std::optional<Found> best;
    for (char separator : kSeparators) {
        std::vector<Record> records = splitRecords(bytes, start, separator, MaxWorksheetRows + 1);
        if (records.empty()) throw WorksheetError("the worksheet is empty: it has no header line");
        Found found = findColumns(bytes, records.front());
        if (found.problems.empty()) {
            Header h;
            h.separator = separator;
            h.identifier = found.at.at(&kIdentifier);
            h.grade = found.at.at(&kGrade);
            h.maximum = found.at.at(&kMaximumGrade);
            if (found.at.count(&kFullName)) h.fullName = found.at.at(&kFullName);
            if (found.at.count(&kFeedback)) h.feedback = found.at.at(&kFeedback);
            if (found.at.count(&kCanBeChanged)) h.canBeChanged = found.at.at(&kCanBeChanged);
            h.allQuoted = true;
            for (const Field& f : records.front().fields) h.allQuoted = h.allQuoted && f.quoted;
            h.records = std::move(records);
            return h;
        }
        if (!best || found.at.size() > best->at.size()) best = std::move(found);
    }
    std::string why = "line 1: the worksheet's header has ";
    for (std::size_t k = 0; k < best->problems.size(); ++k) {
        if (k) why += "; ";
        why += best->problems[k];
    }
    throw WorksheetError(why);
}

std::string cellOf(std::string_view bytes, const Record& r, std::optional<std::size_t> column) {
    if (!column || *column >= r.fields.size()) return {};
    return fieldText(bytes, r.fields[*column]);
}

Worksheet worksheetOf(std::string_view bytes, const Header& h) {
    Worksheet w;
    w.hasFeedbackColumn = h.feedback.has_value();
    for (std::size_t k = 1; k < h.records.size(); ++k) {
        const Record& r = h.records[k];
        WorksheetRow row;
        row.line = r.line;
        row.identifier = cellOf(bytes, r, h.identifier);
        row.participant = participantOfIdentifier(row.identifier);
        row.fullName = cellOf(bytes, r, h.fullName);
        const std::string canBeChanged = cellOf(bytes, r, h.canBeChanged);
        row.gradeLocked = std::find(kNo.begin(), kNo.end(), trimmed(canBeChanged)) != kNo.end();
        w.rows.push_back(std::move(row));
    }
    return w;
}

// The number form of a row's maximum ("100,00": the decimal comma, two
// decimals), as the grade is to be written.
struct NumberForm {
    double maximum = 0;
    int decimals = 0;
    char decimalSign = ',';
};

std::optional<NumberForm> numberFormOf(std::string_view text) {
    const std::string_view s = trimmed(text);
    const std::size_t sign = s.find_first_of(",.");
    const std::string_view whole = s.substr(0, sign);
    const std::string_view fraction = sign == std::string_view::npos ? std::string_view() : s.substr(sign + 1);
    if (!allDigits(whole) || whole.size() > 9) return std::nullopt;
    if (sign != std::string_view::npos && (!allDigits(fraction) || fraction.size() > 6)) return std::nullopt;
    NumberForm f;
    f.decimals = static_cast<int>(fraction.size());
    if (sign != std::string_view::npos) f.decimalSign = s[sign];
    std::int64_t units = 0;
    for (char c : whole) units = units * 10 + (c - '0');
    for (char c : fraction) units = units * 10 + (c - '0');
    f.maximum = static_cast<double>(units) / std::pow(10.0, f.decimals);
    return f;
}

std::string gradeText(double score, const NumberForm& f) {
    const double scale = std::pow(10.0, f.decimals);
    // std::round takes halves away from zero, as Moodle's own rounding.
    const auto units = static_cast<std::int64_t>(std::round(score * f.maximum * scale));
    std::string digits = std::to_string(units);
    if (f.decimals == 0) return digits;
    const auto d = static_cast<std::size_t>(f.decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    digits.insert(digits.size() - d, 1, f.decimalSign);
    return digits;
}

// The feedback as the comment editor keeps it: HTML, each line of the text
// escaped, the lines joined by <br>.
std::string feedbackHtml(std::string_view text) {
    std::string html;
    for (char c : text) {
        switch (c) {
            case '&': html += "&amp;"; break;
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '\r': break;
            case '\n': html += "<br>"; break;
            default: html += c;
        }
    }
    return html;
}

// A new field's bytes, quoted as Moodle's writer quotes (a field with the
// separator, a quote, a blank, a backslash or a line break), or always when
// the worksheet quotes every field.
std::string fieldBytes(std::string_view text, const Header& h) {
    const std::string special = std::string(1, h.separator) + "\" \t\r\n\\";
    if (!h.allQuoted && text.find_first_of(special) == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::optional<Submission> SubmissionOf(std::string_view path) {
    constexpr std::string_view plugin = "_assignsubmission_file";
    std::vector<std::string_view> parts;
    for (std::size_t k = 0; k <= path.size();) {
        const std::size_t next = std::min(path.find_first_of("/\\", k), path.size());
        if (next > k) parts.push_back(path.substr(k, next - k));
        k = next + 1;
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::string_view part = parts[p];
        const std::size_t at = part.find(plugin);
        if (at == std::string_view::npos) continue;
        // `<Full name>_<id>` before it: the name's own '_' are blanks.
        std::size_t digitsBegin = at;
        while (digitsBegin > 0 && part[digitsBegin - 1] >= '0' && part[digitsBegin - 1] <= '9') --digitsBegin;
        if (digitsBegin == at || digitsBegin == 0 || part[digitsBegin - 1] != '_' || at - digitsBegin > 18) continue;
        const std::string_view rest = part.substr(at + plugin.size());
        Submission s;
        s.participant = std::string(part.substr(digitsBegin, at - digitsBegin));
        s.fullName = std::string(part.substr(0, digitsBegin - 1));
        if (rest.empty() || rest == "_") {
            // A folder of the participant's files.
            if (p + 1 == parts.size()) return std::nullopt;
            s.fileName = std::string(parts.back());
            return s;
        }
        if (rest.front() != '_' || p + 1 != parts.size()) continue;
        s.fileName = std::string(rest.substr(1));
        return s;
    }
    return std::nullopt;
}

bool IsJournalFileName(std::string_view name) {
    constexpr std::string_view ending = ".estlab";
    if (name.size() < ending.size()) return false;
    for (std::size_t k = 0; k < ending.size(); ++k) {
        char c = name[name.size() - ending.size() + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[k]) return false;
    }
    return true;
}

Worksheet ReadWorksheet(std::string_view bytes) { return worksheetOf(bytes, readHeader(bytes)); }

FilledWorksheet FillWorksheet(std::string_view bytes, const std::vector<WorksheetMark>& marks) {
    for (const WorksheetMark& m : marks) {
        if (!(m.score >= 0 && m.score <= 1)) throw std::invalid_argument("a score outside 0 to 1");
    }
    const Header h = readHeader(bytes);
    const Worksheet w = worksheetOf(bytes, h);
    FilledWorksheet out;

    // The best mark of each participant, and how many each handed in.
    std::map<std::string, std::size_t> best;
    std::map<std::string, std::size_t> handedIn;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        ++handedIn[marks[k].participant];
        auto [it, first] = best.emplace(marks[k].participant, k);
        if (!first && marks[k].score > marks[it->second].score) it->second = k;
    }
    std::map<std::string, bool> hasRow;
    for (const WorksheetRow& row : w.rows) {
        if (!row.participant.empty()) hasRow[row.participant] = true;
    }
    for (std::size_t k = 0; k < marks.size(); ++k) {
        if (!hasRow.count(marks[k].participant)) {
            out.marksWithoutRow.push_back(k);
        } else if (best.at(marks[k].participant) != k) {
            out.marksSetAside.push_back(k);
        }
    }

    // The fields to replace, in the order of the bytes.
    std::map<std::size_t, std::pair<std::size_t, std::string>> replaced;  // begin → (end, bytes)
    for (std::size_t k = 0; k < w.rows.size(); ++k) {
        const WorksheetRow& row = w.rows[k];
        const Record& r = h.records[k + 1];
        const auto it = row.participant.empty() ? best.end() : best.find(row.participant);
        if (it == best.end()) {
            out.rowsWithoutMark.push_back(row);
            continue;
        }
        const WorksheetMark& mark = marks[it->second];
        const std::size_t needed = std::max({h.grade, h.maximum, h.feedback.value_or(std::size_t{0})}) + 1;
        if (r.fields.size() < needed) {
            out.rowsNotFilled.push_back({row, "it has " + std::to_string(r.fields.size()) +
                                                  " fields, fewer than the columns up to those filled (" +
                                                  std::to_string(needed) + ")"});
            continue;
        }
        const std::string maximum = fieldText(bytes, r.fields[h.maximum]);
        const auto form = numberFormOf(maximum);
        if (!form) {
            out.rowsNotFilled.push_back({row, "its maximum grade '" + maximum + "' is no number"});
            continue;
        }
        const Field& grade = r.fields[h.grade];
        replaced[grade.begin] = {grade.end, fieldBytes(gradeText(mark.score, *form), h)};
        if (row.gradeLocked) out.rowsLocked.push_back(row);
        if (h.feedback) {
            std::string text = mark.feedback;
            if (const std::size_t count = handedIn.at(row.participant); count > 1) {
                text = "Сдано журналов: " + std::to_string(count) + "; оценён лучший из них, «" + mark.file + "».\n" +
                       text;
            }
            const Field& feedback = r.fields[*h.feedback];
            replaced[feedback.begin] = {feedback.end, fieldBytes(feedbackHtml(text), h)};
        }
    }
    std::size_t at = 0;
    for (const auto& [begin, field] : replaced) {
        out.bytes.append(bytes.substr(at, begin - at));
        out.bytes += field.second;
        at = field.first;
    }
    out.bytes.append(bytes.substr(at));
    return out;
}

}  // namespace estlab
