// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/api/webteacher.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/answerkey.h"
#include "core/errors.h"
#include "core/generator.h"
#include "core/jsonline.h"
#include "core/marking.h"
#include "core/markingprofile.h"
#include "core/numtext.h"
#include "core/refusal.h"
#include "core/session.h"
#include "core/state.h"
#include "core/teacherreport.h"
#include "core/variantlist.h"
#include "core/worksheet.h"
#include "web/api/request.h"

namespace estlab {

namespace {

// A text the program would refuse: which field, and the teacher's message.
struct FieldRefused {
    std::string field;
    std::string message;
};

// The request's object (web/api/request.h): its members, each a string.
class TextRequest {
public:
    TextRequest(std::string_view text, const std::vector<std::string_view>& known) : request_(text) {
        request_.onlyKeys(known);
        for (const JsonMember& m : request_.object().members) static_cast<void>(request_.string(m.key));
    }
    // The member's text, or `otherwise` when it is left out.
    std::string text(std::string_view key, const std::string& otherwise) const {
        return request_.find(key) ? request_.string(key) : otherwise;
    }

private:
    WebRequest request_;
};

std::string refusal(const std::string& why) {
    std::string out = "{\"ok\":false,\"error\":";
    AppendJsonString(out, why);
    return out + "}";
}

std::string fieldRefusal(const FieldRefused& f) {
    std::string out = "{\"ok\":false,\"field\":";
    AppendJsonString(out, f.field);
    out += ",\"message\":";
    AppendJsonString(out, f.message);
    return out + "}";
}

// The key's parameters as the companion reads its options. A text it
// refuses is refused in the bench's words (core/refusal.h: what «Запуск» and
// «Усреднение» would say of the same texts), the field marked the one that
// words name first.
AnswerKeyParameters keyParameters(const TextRequest& r) {
    const AnswerKeyTexts defaults;
    const AnswerKeyTexts texts{r.text("N", defaults.NText), r.text("M", defaults.MText),
                               r.text("step", defaults.StepText), r.text("beta", defaults.BetaText),
                               r.text("tau", defaults.TauText)};
    struct Named {
        KeyParameter parameter;
        const char* field;
        const char* list;  // as the bench's words name it
    };
    static constexpr Named names[] = {{KeyParameter::N, "N", "N"},
                                      {KeyParameter::M, "M", "M"},
                                      {KeyParameter::Step, "step", "шаг"},
                                      {KeyParameter::Beta, "beta", "β"},
                                      {KeyParameter::Tau, "tau", "τ"}};
    const auto refused = [&](KeyParameter parameter, const std::string& fallback) {
        std::string why = GenerationRefusal(texts.TauText);
        if (why.empty()) why = AveragingRefusal({texts.NText, texts.MText, texts.StepText, texts.BetaText});
        const char* field = "";
        for (const Named& n : names) {
            if (n.parameter == parameter) field = n.field;
        }
        for (const Named& n : names) {
            const std::string_view list = n.list;
            if (why.starts_with(std::string(list) + " = ") || why.starts_with(std::string(list) + " пусто")) {
                field = n.field;
                break;
            }
        }
        return FieldRefused{field, why.empty() ? fallback : why};
    };
    AnswerKeyParameters p;
    try {
        p = ReadAnswerKeyParameters(texts);
    } catch (const KeyParameterRefused& e) {
        // The bench generates with any whole τ and says nothing of its file.
        std::string fallback = e.what();
        if (e.parameter() == KeyParameter::Tau) {
            fallback = "τ = " + QuotedListText(texts.TauText) + ": файлы коэффициентов есть для τ";
            for (std::size_t k = 0; k < CoefficientCorrelationTimes.size(); ++k) {
                fallback += (k == 0 ? " " : k + 1 == CoefficientCorrelationTimes.size() ? " и " : ", ") +
                            formatInt(CoefficientCorrelationTimes[k]);
            }
        }
        throw refused(e.parameter(), fallback);
    }
    // The averaging holds at most this many estimates, as the companion
    // refuses a key beyond them.
    if (p.M > static_cast<std::int32_t>(ShortBuffer)) {
        throw refused(KeyParameter::M, "M = " + QuotedListText(texts.MText) + ": не больше " +
                                           formatInt(static_cast<std::int64_t>(ShortBuffer)));
    }
    return p;
}

// A key that could not be worked out, as the companion says it: the
// program's message and why.
std::string keyFailure(int variant, const std::exception& e) {
    std::string message = "Ключ варианта " + std::to_string(variant) + " не составлен: " + e.what();
    if (const auto* failed = dynamic_cast<const CommandFailed*>(&e); failed && !failed->reason().empty()) {
        message += " (" + failed->reason() + ")";
    }
    return fieldRefusal({"", message});
}

// What a WriteKeyCsv or WriteMarkCsv writes, as bytes.
template <typename Write>
std::string written(Write write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

// A list of texts as a JSON array.
std::string jsonTexts(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (k) out += ",";
        AppendJsonString(out, texts[k]);
    }
    return out + "]";
}

// A worksheet's row as the teacher finds it: its identifier and name.
std::string rowText(const WorksheetRow& row) {
    return row.identifier + (row.fullName.empty() ? "" : " (" + row.fullName + ")");
}

}  // namespace

std::string TeacherProgram() { return std::string("estlab-cli ") + ESTLAB_VERSION; }

// The journals named as Moodle's submissions graded into the worksheet
// as the companion's `mark --worksheet` grades them (FillWorksheetFromMarks);
// what was not graded or filled, as the answer's "worksheet" member.
std::string WebTeacher::fillWorksheet(const std::vector<JournalToMark>& journals,
                                      const std::vector<MarkedFile>& files) {
    WorksheetOfMarks w;
    try {
        w = FillWorksheetFromMarks(worksheet_.bytes, journals, files);
    } catch (const WorksheetError& e) {
        throw FieldRefused{"worksheet", "Ведомость " + QuotedForMessage(worksheet_.name) + " не заполнена: " + e.what()};
    }
    worksheetOut_ = std::move(w.filled.bytes);
    std::vector<std::string> notSubmissions, withoutJournal, notFilled, withoutRow, setAside;
    for (const std::size_t k : w.notSubmissions) notSubmissions.push_back(journals[k].name);
    for (const WorksheetRow& row : w.filled.rowsWithoutMark) withoutJournal.push_back(rowText(row));
    for (const FilledWorksheet::Unfilled& u : w.filled.rowsNotFilled) {
        notFilled.push_back(rowText(u.row) + ": " + u.reason);
    }
    // A mark named by its journal and participant.
    const auto journalOf = [&](std::size_t k) {
        return journals[w.journalOfMark[k]].name + " (" + w.marks[k].participant + ")";
    };
    for (const std::size_t k : w.filled.marksWithoutRow) withoutRow.push_back(journalOf(k));
    for (const std::size_t k : w.filled.marksSetAside) setAside.push_back(journalOf(k));
    return "{\"notSubmissions\":" + jsonTexts(notSubmissions) + ",\"withoutJournal\":" + jsonTexts(withoutJournal) +
           ",\"notFilled\":" + jsonTexts(notFilled) + ",\"withoutRow\":" + jsonTexts(withoutRow) +
           ",\"setAside\":" + jsonTexts(setAside) + ",\"feedbackColumn\":" + (w.feedbackColumn ? "true" : "false") +
           "}";
}

WebTeacher::WebTeacher(std::filesystem::path coefficientDir) : coefficientDir_(std::move(coefficientDir)) {}

std::string WebTeacher::keys(std::string_view request) const {
    try {
        const TextRequest r(request, {"variants", "N", "M", "step", "beta", "tau"});
        std::vector<int> variants;
        const std::string list = r.text("variants", "");
        try {
            variants = ParseVariantList(list);
        } catch (const VariantListRefused& e) {
            throw FieldRefused{"variants",
                               "Варианты: от " + std::to_string(MinVariant) + " до " + std::to_string(MaxVariant) +
                                   ", диапазоны A-B и отдельные номера через запятую (1-30, 1-5,8,10-12)" +
                                   (e.range().empty() ? "" : "; диапазон «" + QuotedListText(e.range()) +
                                                                 "» кончается раньше, чем начинается")};
        }
        AnswerKeyParameters p;
        try {
            p = keyParameters(r);
        } catch (FieldRefused& f) {
            f.message = "Ключ не составлен: " + f.message;
            throw;
        }
        std::vector<AnswerKeyRow> rows;
        rows.reserve(variants.size());
        for (const int variant : variants) {
            try {
                rows.push_back(ComputeAnswerKeyRow(variant, p, coefficientDir_));
            } catch (const std::exception& e) {
                return keyFailure(variant, e);
            }
        }
        const KeyReport key{p, std::move(rows)};
        std::string out = "{\"ok\":true,\"csv\":";
        AppendJsonString(out, written([&](std::ostream& o) { WriteKeyCsv(o, key, TeacherProgram()); }));
        return out + "}";
    } catch (const FieldRefused& f) {
        return fieldRefusal(f);
    } catch (const RequestRefused& e) {
        return refusal(e.what());
    }
}

void WebTeacher::addJournal(std::string name, std::string bytes, std::string pathInDownload) {
    if (pathInDownload.empty()) pathInDownload = name;
    journals_.push_back({std::move(name), std::move(bytes), std::move(pathInDownload)});
}

void WebTeacher::setWorksheet(std::string name, std::string bytes) {
    worksheet_ = {std::move(name), std::move(bytes), {}};
}

void WebTeacher::clearJournals() { journals_.clear(); }

void WebTeacher::setProfile(std::string name, std::string bytes) { profile_ = {std::move(name), std::move(bytes), {}}; }

std::string WebTeacher::defaultProfile() { return std::string(DefaultMarkingProfileText()); }

std::string WebTeacher::mark(std::string_view request) {
    markCsv_.clear();
    worksheetOut_.clear();
    try {
        const TextRequest r(request, {"N", "M", "step", "beta", "tau"});
        MarkReport report;
        try {
            report.parameters = keyParameters(r);
        } catch (FieldRefused& f) {
            f.message = "Журналы не проверены: " + f.message;
            throw;
        }
        MarkingProfile profile = DefaultMarkingProfile();
        if (!profile_.name.empty()) {
            try {
                profile = ReadMarkingProfile(profile_.bytes, profile_.name);
            } catch (const ProfileError& e) {
                // The reason as the companion says it: the profile's words
                // are its keys, which are English.
                throw FieldRefused{"profile", "Профиль проверки " + QuotedForMessage(profile_.name) +
                                                  " не прочитан" +
                                                  (e.line() ? ", строка " + std::to_string(e.line()) : std::string()) +
                                                  ": " + e.reason()};
            }
        }
        // As the companion marks (MarkJournals): a key that cannot be worked
        // out and a bench that generates no signal fail the whole marking,
        // anything else that stops a journal is its row.
        std::vector<JournalToMark> journals;
        journals.reserve(journals_.size());
        for (const Journal& j : journals_) {
            journals.push_back({j.name, SubmissionOf(j.path), [&j] { return j.bytes; }});
        }
        MarkedJournals marked = MarkJournals(journals, report.parameters, coefficientDir_, profile, 1);
        if (marked.stop) {
            try {
                std::rethrow_exception(marked.stop);
            } catch (const MarkingStopped& stopped) {
                try {
                    std::rethrow_exception(stopped.error);
                } catch (const CommandFailed& e) {
                    if (stopped.cause == MarkingStopped::Cause::Key) return keyFailure(stopped.variant, e);
                    // Why the bench generated no signal, in its own words:
                    // the message names the journal already.
                    return fieldRefusal({"", "Журнал " + QuotedForMessage(stopped.journal) + " не проверен: " +
                                                 e.what() +
                                                 (stopped.benchReason.empty() ? "" : " (" + stopped.benchReason + ")")});
                } catch (const std::exception& e) {
                    return keyFailure(stopped.variant, e);
                }
            }
        }
        report.files = std::move(marked.files);
        const std::size_t refused = static_cast<std::size_t>(std::count_if(
            report.files.begin(), report.files.end(), [](const MarkedFile& f) { return !f.refused.empty(); }));
        std::string out = "{\"ok\":true,\"files\":" + std::to_string(report.files.size()) +
                          ",\"refused\":" + std::to_string(refused);
        if (!worksheet_.name.empty()) {
            out += ",\"worksheet\":" + fillWorksheet(journals, report.files);
        }
        markCsv_ = written([&](std::ostream& o) { WriteMarkCsv(o, report, TeacherProgram()); });
        return out + "}";
    } catch (const FieldRefused& f) {
        return fieldRefusal(f);
    } catch (const RequestRefused& e) {
        return refusal(e.what());
    }
}

}  // namespace estlab
