// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journalfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/benchlayout.h"
#include "core/errors.h"
#include "core/jsonline.h"
#include "core/numtext.h"
#include "core/session.h"
#include "core/textfile.h"

namespace estlab {

namespace {

// The line form (core/jsonline.h) under the names this file uses.
using Json = JsonValue;
std::string inQuotes(std::string_view text) { return QuotedForMessage(text); }
// The callers below take npos to mean that the whole text is UTF-8, and anything else as a
// zero-based byte position, which messages show plus one.
std::size_t invalidUtf8At(std::string_view s) { return InvalidUtf8At(s); }

// ---------------------------------------------------------------- names

// By BenchListId, DisplayCode - 1, TaskCode - 1, JournalAction and
// JournalStudyEnd: the names the file gives them (the controls' object
// names for lists, displays and tasks).
// (The lists, displays and tasks: core/benchlayout.h.)
template <std::size_t N, std::size_t... I>
constexpr std::array<std::string_view, N> namesOf(const char* const (&names)[N], std::index_sequence<I...>) {
    // The index pack copies the C array into string views at compile time. N comes from the array
    // and the pack from the caller: a pack shorter than N would leave empty names at the end, a
    // longer one would not compile.
    return {std::string_view(names[I])...};
}
constexpr auto kListNames = namesOf(ListControlNames, std::make_index_sequence<BenchListCount>{});
// Codes count from 1 and indexes from 0, so the writer subtracts 1 and the reader adds it back;
// the tasks below work the same way.
constexpr auto kDisplayNames = namesOf(DisplayOptionNames, std::make_index_sequence<13>{});
constexpr auto kTaskNames = namesOf(TaskItemNames, std::make_index_sequence<3>{});
// The position is the enumerator's value: readEntry casts the index found here straight to
// JournalAction, and the same index picks the row of kActionFields. A new action must take the
// same place in the enum and in both tables.
constexpr std::array<std::string_view, 13> kActionNames = {"text",    "type",  "choose",  "leave",
                                                           "generate", "average", "study", "display",
                                                           "task-menu", "task", "curves", "reset", "cursor"};
// In the order of CursorMove, since the reader casts the index to it.
constexpr std::array<std::string_view, 3> kStepNames = {"left", "right", "home"};
// By WindowReadout: the read-outs' object names.
constexpr std::array<std::string_view, WindowReadoutCount> kShownNames = {
    ReadoutName(ReadoutOf(WindowReadout::Points)), ReadoutName(ReadoutOf(WindowReadout::CoveredShare)),
    ReadoutName(ReadoutOf(WindowReadout::CursorValue)), ReadoutName(ReadoutOf(WindowReadout::BinCount))};
constexpr std::array<std::string_view, 3> kEndNames = {"done", "stopped", "closed"};

// Exact, case-sensitive search from the front; nullopt tells the caller that the name is unknown,
// so that it can word the complaint itself.
template <std::size_t N>
std::optional<std::size_t> indexOfName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return i;
    }
    return std::nullopt;
}

// The fields each action writes: `required` always, `optional` when they
// differ from their default (failed: true; readouts: present).
enum Field : unsigned {
    // One bit per field, so that a set of fields is an OR of them and a test for one is an AND.
    FList = 1u << 0,
    FText = 1u << 1,
    FDisplay = 1u << 2,
    FTask = 1u << 3,
    FEnd = 1u << 4,
    FPasses = 1u << 5,
    FFailed = 1u << 6,
    FDraws = 1u << 7,
    FReadouts = 1u << 8,
    FDuring = 1u << 9,  // "nesting" and "beforePass": an action taken between a study's passes
    FStep = 1u << 10,
    FShown = 1u << 11,  // the read-outs the result windows wrote after the action
};
// What one action's line may hold. A field in neither mask is skipped by the writer, and its key
// is refused by the reader; maxDraws is 0 for the actions without FDraws.
struct ActionFields {
    unsigned required;
    unsigned optional;
    std::size_t maxDraws;
};
// By JournalAction. Only the actions that can end in one of the program's
// messages have "failed".
constexpr unsigned kAlways = FDuring | FShown;
// A study's line, for example, must have "end", "passes" and "draws", and may have "failed",
// "nesting" with "beforePass", and "shown". A "generate" line has no required key besides "do",
// and "draws" on it is refused.
constexpr std::array<ActionFields, 13> kActionFields = {{
    {FList | FText, kAlways, 0},                                  // text
    {FList | FText, FFailed | kAlways, 0},                        // type
    {FList | FText, FFailed | kAlways, 0},                        // choose
    {FList, kAlways, 0},                                          // leave
    {0, FFailed | kAlways, 0},                                    // generate
    {FDraws, FFailed | FReadouts | kAlways, MaxAveragingDraws},   // average
    {FEnd | FPasses | FDraws, FFailed | kAlways, MaxStudyDraws},  // study
    {FDisplay, FFailed | kAlways, 0},                             // display
    {0, kAlways, 0},                                              // task-menu
    {FTask, kAlways, 0},                                          // task
    {0, kAlways, 0},                                              // curves
    {0, FFailed | kAlways, 0},                                    // reset
    {FStep, kAlways, 0},                                          // cursor
}};

// Ties each bit to its key. FDuring stands for two keys but is listed under "nesting" alone, so
// the writer and the reader each add "beforePass" by hand.
struct FieldName {
    Field field;
    std::string_view name;
};
// In the order the writer writes them.
constexpr std::array<FieldName, 12> kFieldNames = {{
    {FList, "list"},
    {FText, "text"},
    {FDisplay, "display"},
    {FTask, "task"},
    {FEnd, "end"},
    {FPasses, "passes"},
    {FFailed, "failed"},
    {FDraws, "draws"},
    {FReadouts, "readouts"},
    {FDuring, "nesting"},
    {FStep, "step"},
    {FShown, "shown"},
}};

// Used to refuse unknown keys inside "readouts". writeEntry and readEntry spell out the same five
// names, so a renamed or added read-out has to change in all three places.
constexpr std::array<std::string_view, 5> kReadoutNames = {"mean", "sko", "halfWidth", "variance",
                                                           "varianceOfVariance"};

// Shared by entryProblem and readEntry, so that writing and reading refuse an overlong list in the
// same words. `action` indexes two tables and must already be a known action.
std::string tooManyDraws(std::size_t count, std::size_t action) {
    return "\"draws\" holds " + std::to_string(count) + " numbers; " + inQuotes(kActionNames[action]) +
           " draws at most " + std::to_string(kActionFields[action].maxDraws);
}

// ---------------------------------------------------------------- checks

// What the reader refuses in a journal whatever the line says it with;
// the writer refuses the same, so that every file it writes reads back.
std::string startProblem(const JournalStart& start) {
    // An empty result means that nothing is wrong; otherwise the first problem found is the one
    // reported.
    if (invalidUtf8At(start.program) != std::string_view::npos) return "\"program\" is not UTF-8 text";
    if (start.program.size() > MaxJournalProgramBytes) {
        return "\"program\" is longer than " + std::to_string(MaxJournalProgramBytes) + " bytes";
    }
    if (start.variant && (*start.variant < MinVariant || *start.variant > MaxVariant)) {
        return "\"variant\" must be from " + std::to_string(MinVariant) + " to " + std::to_string(MaxVariant);
    }
    // JSON has no number form for an infinity or a NaN, so such a value could not be written and
    // read back.
    if (!std::isfinite(start.trueMean)) return "\"trueMean\" is not a finite number";
    return {};
}

// Checks the members that the action's line carries and ignores the others: a stray `list` in a
// Generate entry is no problem, because writeEntry leaves it out. It has to run before writeEntry,
// which indexes the name tables with these values unchecked.
std::string entryProblem(const JournalEntry& e) {
    const auto action = static_cast<std::size_t>(e.action);
    // Comes before the row lookup below, which would otherwise read past the table for an action
    // outside the enum.
    if (action >= kActionFields.size()) return "unknown action " + std::to_string(action);
    const ActionFields& f = kActionFields[action];
    // The cast to an unsigned type turns a negative value into a huge one, so a single comparison
    // covers both ends of the range. The study's end and the cursor's step are tested in the same
    // way.
    if ((f.required & FList) && static_cast<std::size_t>(e.list) >= kListNames.size()) {
        return "unknown list " + std::to_string(static_cast<int>(e.list));
    }
    if (f.required & FText) {
        if (invalidUtf8At(e.text) != std::string_view::npos) return "\"text\" is not UTF-8 text";
        if (e.text.size() > MaxJournalTextBytes) {
            return "\"text\" is longer than " + std::to_string(MaxJournalTextBytes) + " bytes";
        }
    }
    // Codes run from 1 to 13. A 0 has to be caught here because the writer's `display - 1` would
    // wrap round to a huge index.
    if ((f.required & FDisplay) && (e.display < 1 || e.display > static_cast<int>(kDisplayNames.size()))) {
        return "unknown display " + std::to_string(e.display);
    }
    if ((f.required & FTask) && (e.task < 1 || e.task > static_cast<int>(kTaskNames.size()))) {
        return "unknown task " + std::to_string(e.task);
    }
    if ((f.required & FEnd) && static_cast<std::size_t>(e.end) >= kEndNames.size()) {
        return "unknown study end " + std::to_string(static_cast<int>(e.end));
    }
    // Zero is allowed, for a study that ended before its first pass, while `beforePass` below
    // starts at 1.
    if ((f.required & FPasses) && (e.passes < 0 || e.passes > MaxStudyPasses)) {
        return "\"passes\" must be from 0 to " + std::to_string(MaxStudyPasses);
    }
    if (f.required & FDraws) {
        if (e.draws.size() > f.maxDraws) return tooManyDraws(e.draws.size(), action);
        for (float d : e.draws) {
            if (!std::isfinite(d)) return "\"draws\" holds a number that is not finite";
        }
    }
    if ((f.required & FStep) && static_cast<std::size_t>(e.cursor) >= kStepNames.size()) {
        return "unknown cursor step " + std::to_string(static_cast<int>(e.cursor));
    }
    // Not tied to a mask, since kAlways lets every action carry "shown". A read-out that was not
    // written is an empty optional and passes.
    for (const auto& text : e.shown) {
        if (text && (text->size() > MaxJournalShownBytes || invalidUtf8At(*text) != std::string_view::npos)) {
            return "\"shown\" holds a text that is not UTF-8 or longer than " + std::to_string(MaxJournalShownBytes) +
                   " bytes";
        }
    }
    // Both zero marks an action of its own; as soon as one is set, both must be in range. Nesting
    // 0 with beforePass 3 is refused, for instance: the writer decides by `nesting` alone and
    // would silently drop the 3.
    if ((e.nesting != 0 || e.beforePass != 0) &&
        (e.nesting < 1 || e.nesting > MaxJournalNesting || e.beforePass < 1 || e.beforePass > MaxStudyPasses)) {
        return "\"nesting\" must be from 1 to " + std::to_string(MaxJournalNesting) + " and \"beforePass\" from 1 to " +
               std::to_string(MaxStudyPasses);
    }
    // Read-outs set on an action that does not write them are ignored, as writeEntry skips them
    // too.
    if (e.readouts && (f.optional & FReadouts)) {
        const JournalReadouts& r = *e.readouts;
        if (!std::isfinite(r.grandMean) || !std::isfinite(r.sko) || !std::isfinite(r.halfWidth) ||
            !std::isfinite(r.varianceEstimate) || !std::isfinite(r.varianceOfVariance)) {
            return "\"readouts\" holds a number that is not finite";
        }
    }
    return {};
}

// ---------------------------------------------------------------- writing

void writeStart(std::string& out, const JournalStart& start) {
    JsonWriter w(out);
    w.beginObject();
    // These two must stay the first key and value: beginsAsStart compares the opening bytes of the
    // line with exactly this text.
    w.key("estlab");
    w.string("journal");
    w.key("format");
    w.number(JournalFormat);
    w.key("program");
    w.string(start.program);
    w.key("seed");
    w.number(start.seed);
    // No variant means no key, and readStart leaves the optional empty when the key is missing.
    if (start.variant) {
        w.key("variant");
        w.number(*start.variant);
    }
    w.key("trueMean");
    w.number(start.trueMean);
    w.endObject();
    out += '\n';
}

// Expects an entry for which entryProblem returned no problem. Keys come out in the order of
// kFieldNames, whatever the order of the members.
void writeEntry(std::string& out, const JournalEntry& e) {
    const auto action = static_cast<std::size_t>(e.action);
    const ActionFields& f = kActionFields[action];
    JsonWriter w(out);
    w.beginObject();
    w.key("do");
    w.string(kActionNames[action]);
    for (const FieldName& field : kFieldNames) {
        // The masks only permit a field; whether a permitted optional one is written is decided in
        // its own case below.
        if (!(f.required & field.field) && !(f.optional & field.field)) continue;
        switch (field.field) {
            case FList:
                w.key(field.name);
                w.string(kListNames[static_cast<std::size_t>(e.list)]);
                break;
            case FText:
                w.key(field.name);
                w.string(e.text);
                break;
            case FDisplay:
                w.key(field.name);
                // Display code 3, for example, is written as the name at index 2.
                w.string(kDisplayNames[static_cast<std::size_t>(e.display - 1)]);
                break;
            case FTask:
                w.key(field.name);
                w.string(kTaskNames[static_cast<std::size_t>(e.task - 1)]);
                break;
            case FEnd:
                w.key(field.name);
                w.string(kEndNames[static_cast<std::size_t>(e.end)]);
                break;
            case FPasses:
                w.key(field.name);
                w.number(e.passes);
                break;
            case FFailed:
                if (e.failed) {
                    w.key(field.name);
                    w.boolean(true);
                }
                break;
            case FDraws:
                // Required for its actions, so an empty list still writes its key with an empty
                // array; without the key the reader would report it missing.
                w.key(field.name);
                w.beginArray();
                for (float d : e.draws) w.number(d);
                w.endArray();
                break;
            case FReadouts:
                if (e.readouts) {
                    const JournalReadouts& r = *e.readouts;
                    w.key(field.name);
                    w.beginObject();
                    w.key("mean");
                    w.number(r.grandMean);
                    w.key("sko");
                    w.number(r.sko);
                    w.key("halfWidth");
                    w.number(r.halfWidth);
                    w.key("variance");
                    w.number(r.varianceEstimate);
                    w.key("varianceOfVariance");
                    w.number(r.varianceOfVariance);
                    w.endObject();
                }
                break;
            case FStep:
                w.key(field.name);
                w.string(kStepNames[static_cast<std::size_t>(e.cursor)]);
                break;
            case FShown: {
                // The key and the opening brace wait for the first read-out that holds a text, so
                // an entry with none gets no "shown" at all rather than an empty object.
                bool first = true;
                for (std::size_t r = 0; r < e.shown.size(); ++r) {
                    if (!e.shown[r]) continue;
                    if (first) {
                        w.key(field.name);
                        w.beginObject();
                        first = false;
                    }
                    w.key(kShownNames[r]);
                    w.string(*e.shown[r]);
                }
                // Closes the object only if the loop opened one; an unmatched end would spoil the
                // line.
                if (!first) w.endObject();
                break;
            }
            case FDuring:
                // Testing `nesting` alone is enough, because entryProblem has made sure that both
                // numbers are zero or both are in range.
                if (e.nesting != 0) {
                    w.key("nesting");
                    w.number(e.nesting);
                    w.key("beforePass");
                    w.number(e.beforePass);
                }
                break;
        }
    }
    w.endObject();
    out += '\n';
}

// ---------------------------------------------------------------- reading

// One line's object read field by field (core/jsonline.h); every complaint
// names the file and the line.
class LineReader : public JsonFields {
public:
    LineReader(const Json& object, const std::string& fileName, std::size_t line)
        : JsonFields(object), fileName_(fileName), line_(line) {}

    // The name and line are handed on to the readers of the nested "shown" and "readouts" objects,
    // so that a complaint inside them points at the same line of the file.
    const std::string& fileName() const { return fileName_; }
    std::size_t line() const { return line_; }

private:
    // Must throw and not return: the reading functions go on after a complaint as if the checked
    // condition held, and would otherwise use a null `format` or an empty `action`.
    void refuse(const std::string& reason) const override { throw JournalError(fileName_, line_, reason); }

    // A reference, so the string must outlive the reader. In ReadJournal it is the caller's
    // argument, which lives through the whole call.
    const std::string& fileName_;
    std::size_t line_;
};

// Some editors put these three bytes in front of UTF-8 text. ReadJournal drops them once, before
// the first line is looked at, as they would otherwise hide its opening brace.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How the writer begins a journal: a first line that begins otherwise and
// does not read as a journal's start is some other file.
bool beginsAsStart(std::string_view line) {
    while (line.starts_with(' ') || line.starts_with('\t')) line.remove_prefix(1);
    // A comparison of bytes and not a parse, so it also answers for a line that is cut short or
    // malformed. It only chooses the wording of a refusal: a start line spaced as { "estlab":
    // "journal" gives false here and can still be read.
    return line.starts_with("{\"estlab\":\"journal\"");
}

std::string notAJournal() { return "not an estlab journal"; }

// Checks go from the coarse to the fine: that the line is a journal's start, that its format is
// known, that its keys are, and then the values. Each step relies on the one before it.
JournalStart readStart(const LineReader& r) {
    const Json* magic = r.find("estlab");
    if (!magic || magic->kind != Json::Kind::String || magic->string != "journal") r.fail(notAJournal());
    // The format first: a newer one may have keys this program does not know.
    const Json* format = r.find("format");
    if (!format) r.fail("missing \"format\"");
    const std::string readsFormat = "this program reads format " + std::to_string(JournalFormat);
    // The number is still text here. A point, an exponent or a minus sign rules it out, so 1.0,
    // 1e0 and -1 do not pass as whole numbers even where their value would.
    const bool whole = format->kind == Json::Kind::Number && format->number.find_first_of(".eE-") == std::string_view::npos;
    unsigned long long value = 0;
    const auto res = whole ? std::from_chars(format->number.data(), format->number.data() + format->number.size(), value)
                           : std::from_chars_result{nullptr, std::errc::invalid_argument};
    // A number too large for the integer type counts as a newer format as well:
    // 99999999999999999999 has the result result_out_of_range and gets the same message as any
    // format above JournalFormat.
    if (res.ec == std::errc::result_out_of_range || (res.ec == std::errc() && value > JournalFormat)) {
        r.fail("written by a newer estlab (format " + std::string(format->number) + "); " + readsFormat);
    }
    // Left for this message are the forms ruled out above and a plain 0.
    if (res.ec != std::errc() || value < 1) r.fail("\"format\" must be a whole number; " + readsFormat);
    r.onlyKeys({"estlab", "format", "program", "seed", "variant", "trueMean"}, "the journal's start");
    JournalStart start;
    start.program = r.string("program");
    start.seed = r.integer<std::uint64_t>("seed", 0, std::numeric_limits<std::uint64_t>::max());
    if (r.find("variant")) start.variant = r.integer<int>("variant", MinVariant, MaxVariant);
    start.trueMean = r.real<float>("trueMean");
    // The same test as before writing. It also covers what the reads above do not state
    // themselves, such as the longest "program" allowed.
    if (const std::string problem = startProblem(start); !problem.empty()) r.fail(problem);
    return start;
}

// Finds the action first, since its row decides which keys may and must be there; only then are
// the values read. The members without a key keep their defaults, so an entry read back may differ
// from the written one in members its action does not use.
JournalEntry readEntry(const LineReader& r) {
    const std::string& actionName = r.string("do");
    const auto action = indexOfName(kActionNames, actionName);
    if (!action) r.fail("unknown action " + inQuotes(actionName));
    const ActionFields& f = kActionFields[*action];
    std::vector<std::string_view> known = {"do"};
    for (const FieldName& field : kFieldNames) {
        if ((f.required | f.optional) & field.field) known.push_back(field.name);
    }
    // kFieldNames knows this pair by "nesting" alone, so without this line a correct "beforePass"
    // would be refused as an unknown key.
    if (f.optional & FDuring) known.push_back("beforePass");
    r.onlyKeys(known, "a " + inQuotes(actionName) + " line");
    // Looks for the required keys before any value is read, so a missing key is reported ahead of
    // a bad value elsewhere on the line.
    for (const FieldName& field : kFieldNames) {
        if ((f.required & field.field) && !r.find(field.name)) r.fail("missing " + inQuotes(field.name));
    }

    JournalEntry e;
    e.action = static_cast<JournalAction>(*action);
    // Every key left is one of the action's.
    if (r.find("list")) e.list = static_cast<BenchListId>(r.named("list", kListNames, "list"));
    if (r.find("text")) e.text = r.string("text");
    if (r.find("display")) {
        // From index to code: the name at index 2 is display 3.
        e.display = static_cast<DisplayCode>(r.named("display", kDisplayNames, "display") + 1);
    }
    if (r.find("task")) e.task = static_cast<TaskCode>(r.named("task", kTaskNames, "task") + 1);
    if (r.find("end")) e.end = static_cast<JournalStudyEnd>(r.named("end", kEndNames, "study end"));
    if (r.find("passes")) e.passes = r.integer<std::int32_t>("passes", 0, MaxStudyPasses);
    if (r.find("failed")) {
        // Written only when true: false would be a second form of the same.
        if (!r.boolean("failed")) r.fail("\"failed\" is written only when true");
        e.failed = true;
    }
    if (r.find("draws")) {
        const Json& draws = r.get("draws");
        r.requireKind("draws", draws, Json::Kind::Array, "an array of numbers");
        // The count is tested before the room is reserved and the numbers are converted, so an
        // overlong list costs no further work.
        if (draws.numbers.size() > f.maxDraws) r.fail(tooManyDraws(draws.numbers.size(), *action));
        e.draws.reserve(draws.numbers.size());
        for (std::string_view d : draws.numbers) e.draws.push_back(r.real<float>("draws", d));
    }
    if (r.find("step")) e.cursor = static_cast<CursorMove>(r.named("step", kStepNames, "cursor step"));
    if (r.find("shown")) {
        const Json& shown = r.get("shown");
        r.requireKind("shown", shown, Json::Kind::Object, "an object");
        const LineReader sr(shown, r.fileName(), r.line());
        sr.onlyKeys({kShownNames.begin(), kShownNames.end()}, "\"shown\"");
        // A name that is not in the object leaves its optional empty, which keeps "not written"
        // apart from an empty text.
        for (std::size_t i = 0; i < kShownNames.size(); ++i) {
            if (sr.find(kShownNames[i])) e.shown[i] = sr.string(kShownNames[i]);
        }
    }
    if (r.find("nesting") || r.find("beforePass")) {
        // Written together, or neither.
        if (!r.find("nesting")) r.fail("missing \"nesting\"");
        if (!r.find("beforePass")) r.fail("missing \"beforePass\"");
        e.nesting = r.integer<std::int32_t>("nesting", 1, MaxJournalNesting);
        e.beforePass = r.integer<std::int32_t>("beforePass", 1, MaxStudyPasses);
    }
    if (r.find("readouts")) {
        const Json& readouts = r.get("readouts");
        r.requireKind("readouts", readouts, Json::Kind::Object, "an object");
        const LineReader ro(readouts, r.fileName(), r.line());
        ro.onlyKeys({kReadoutNames.begin(), kReadoutNames.end()}, "\"readouts\"");
        JournalReadouts v;
        v.grandMean = ro.real<float>("mean");
        v.sko = ro.real<float>("sko");
        v.halfWidth = ro.real<float>("halfWidth");
        v.varianceEstimate = ro.real<double>("variance");
        v.varianceOfVariance = ro.real<double>("varianceOfVariance");
        e.readouts = v;
    }
    // The last word on the entry, and the same one the writer obeys. The lengths of "text" and of
    // the "shown" texts are checked here and not where they are read.
    if (const std::string problem = entryProblem(e); !problem.empty()) r.fail(problem);
    return e;
}

std::string composeMessage(const std::string& fileName, std::size_t line, const std::string& reason) {
    std::string message;
    if (!fileName.empty()) message = fileName + ": ";
    if (line > 0) message += "line " + std::to_string(line) + ": ";
    return message + reason;
}

}  // namespace

// Keeps the line and the bare reason beside the composed message, so a caller can use them without
// taking the text apart.
JournalError::JournalError(const std::string& fileName, std::size_t line, const std::string& reason)
    : std::runtime_error(composeMessage(fileName, line, reason)), line_(line), reason_(reason) {}

namespace {

// Appends entry i's line (line i + 2) after checking it as the reader would.
void appendEntry(std::string& out, const JournalEntry& e, std::size_t i) {
    const std::size_t line = i + 2;
    // Refused before anything is appended. The two size checks further down throw after the line
    // has been added to `out`, so a caller that keeps `out` must discard it then.
    if (const std::string problem = entryProblem(e); !problem.empty()) throw JournalError("", line, problem);
    // The line's length is counted from here, less one for its newline, because ReadJournal
    // measures a line without its newline.
    const std::size_t begin = out.size();
    writeEntry(out, e);
    // Cannot happen for an entry within its bounds; checked all the same,
    // since the reader would refuse the line.
    if (out.size() - begin - 1 > MaxJournalLineBytes) throw JournalError("", line, "the line is too long");
    // `out` already holds the start and all earlier lines, so this bounds the whole text and stops
    // at the first entry that goes beyond it.
    if (out.size() > MaxJournalFileBytes) {
        throw JournalError("", line,
                           "the journal is larger than " + std::to_string(MaxJournalFileBytes) +
                               " bytes, the most a journal file may hold");
    }
}

// Names the line of the first entry too many: the entry at index MaxJournalEntries would stand on
// line MaxJournalEntries + 2. ReadJournal reports the same line for such a file.
void checkCount(const Journal& journal) {
    if (journal.entries.size() > MaxJournalEntries) {
        throw JournalError("", MaxJournalEntries + 2,
                           "more than " + std::to_string(MaxJournalEntries) + " entries, the most a journal may hold");
    }
}

}  // namespace

// Gives the complete text or throws; the errors have no file name, since the text belongs to no
// file here.
std::string WriteJournal(const Journal& journal) {
    if (const std::string problem = startProblem(journal.start); !problem.empty()) throw JournalError("", 1, problem);
    checkCount(journal);
    std::string out;
    writeStart(out, journal.start);
    for (std::size_t i = 0; i < journal.entries.size(); ++i) appendEntry(out, journal.entries[i], i);
    return out;
}

// Keeps the text of the first `settled` entries between calls and writes the later ones anew each
// time. With 5 entries and 3 settled, entries 0 to 2 go into the kept text and 3 and 4 into the
// result alone; a next call with 5 settled adds just 3 and 4. The kept text is not compared with
// the journal, so the start and the settled entries must stay unchanged between calls.
std::string JournalWriter::write(const Journal& journal, std::size_t settled) {
    checkCount(journal);
    // A count beyond the journal would make the loop below index past its entries.
    settled = std::min(settled, journal.entries.size());
    // Empty means not begun, or given up after an error. A smaller count than before, say 3 after
    // 5, means that kept entries may have changed; the text has no marks to cut it back by, so it
    // is built again from the start line.
    if (settledBytes_.empty() || settled < settledCount_) {
        if (const std::string problem = startProblem(journal.start); !problem.empty()) {
            throw JournalError("", 1, problem);
        }
        settledBytes_.clear();
        writeStart(settledBytes_, journal.start);
        settledCount_ = 0;
    }
    // The count moves on only after the entry's line is in, so it matches the lines held in the
    // kept text.
    for (; settledCount_ < settled; ++settledCount_) {
        try {
            appendEntry(settledBytes_, journal.entries[settledCount_], settledCount_);
        } catch (const JournalError&) {
            // The failed line may already be in the text. Emptying it is enough, as the test for
            // an empty text above also sets the count back to 0.
            settledBytes_.clear();  // begun again next time
            throw;
        }
    }
    // A copy, so that the lines of unsettled entries do not get into the kept text.
    std::string out = settledBytes_;
    for (std::size_t i = settled; i < journal.entries.size(); ++i) appendEntry(out, journal.entries[i], i);
    return out;
}

// One pass over the lines, throwing at the first problem, so a caller gets a whole journal or
// none. `fileName` serves the messages only.
Journal ReadJournal(std::string_view bytes, const std::string& fileName) {
    const auto fail = [&](std::size_t line, const std::string& reason) { throw JournalError(fileName, line, reason); };
    if (bytes.size() > MaxJournalFileBytes) {
        fail(0, "the file holds " + std::to_string(bytes.size()) + " bytes, more than the " +
                    std::to_string(MaxJournalFileBytes) + " a journal may hold");
    }
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    // Comes after the mark is dropped, so a file holding nothing else counts as empty. It also
    // means that the loop below runs at least once and the start line is always read.
    if (bytes.empty()) fail(0, "the file is empty");

    Journal journal;
    std::size_t pos = 0;
    std::size_t lineNumber = 0;
    std::size_t firstEmptyLine = 0;  // of the empty lines since the last entry
    while (pos < bytes.size()) {
        ++lineNumber;
        const std::size_t newline = bytes.find('\n', pos);
        const bool ended = newline != std::string_view::npos;
        // The last line may lack its newline. For "a\nb" the first round takes "a" and moves to
        // position 2; the second finds no newline, takes "b" and ends the loop.
        std::string_view line = bytes.substr(pos, (ended ? newline : bytes.size()) - pos);
        pos = ended ? newline + 1 : bytes.size();
        // For files saved with Windows line ends; it is done before the tests for blanks and
        // length, so the character counts for neither.
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A line of blanks is as empty as an editor shows it.
        if (line.find_first_not_of(" \t") == std::string_view::npos) line = {};
        const bool first = lineNumber == 1;
        const bool foreign = first && !beginsAsStart(line);

        if (line.size() > MaxJournalLineBytes) {
            if (foreign) fail(1, notAJournal());
            fail(lineNumber, "the line is longer than " + std::to_string(MaxJournalLineBytes) + " bytes");
        }
        // Empty lines may end the file (an editor's), nothing else.
        if (!first && line.empty()) {
            // Remembers the first of a run of empty lines, as the place to report if more text
            // follows.
            if (firstEmptyLine == 0) firstEmptyLine = lineNumber;
            continue;
        }
        // Reached with a line that has text, so an empty line seen earlier was not at the end. As
        // this throws, the number needs no resetting.
        if (firstEmptyLine != 0) fail(firstEmptyLine, "an empty line before the end of the journal");
        // Tested before the line is parsed, so the entry beyond the limit is not read at all.
        if (!first && journal.entries.size() == MaxJournalEntries) {
            fail(lineNumber, "more than " + std::to_string(MaxJournalEntries) + " entries, the most a journal may hold");
        }

        if (const std::size_t bad = invalidUtf8At(line); bad != std::string_view::npos) {
            if (foreign) fail(1, notAJournal());
            fail(lineNumber, "the line is not UTF-8 text (at byte " + std::to_string(bad + 1) + ")");
        }
        Json object;
        try {
            object = ParseJsonLine(line);
        } catch (const JsonLineError& e) {
            if (foreign) fail(1, notAJournal());
            // A parse that ran out of text on a line without a newline points to a file that was
            // cut off, such as one ending in {"do":"gen. With the newline present, the line is
            // simply malformed and gets the parser's own reason.
            if (e.atEnd() && !ended) fail(lineNumber, "the file ends in the middle of a line (it was cut short)");
            fail(lineNumber, e.reason());
        }
        const LineReader reader(object, fileName, lineNumber);
        if (first) {
            journal.start = readStart(reader);
        } else {
            journal.entries.push_back(readEntry(reader));
        }
    }
    return journal;
}

std::string JournalFileName(const std::filesystem::path& path) {
    // As UTF-8 on every system (string() would convert to the Windows
    // code page, which may not hold a Cyrillic name).
    std::u8string name = path.filename().u8string();
    // A path such as "kept/" has an empty last part, and "." or ".." would tell the reader
    // nothing, so the whole path is shown instead.
    if (name.empty() || name == u8"." || name == u8"..") name = path.u8string();
    // Copies the bytes one by one from char8_t to char; the text stays UTF-8.
    return std::string(name.begin(), name.end());
}

std::string ReadJournalFileBytes(const std::filesystem::path& path) {
    const std::string name = JournalFileName(path);
    std::string bytes;
    try {
        std::ifstream in = OpenRegularFile(path, MaxJournalFileBytes);
        // Room for the whole file at once: the bytes are held only once.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        // The size is only a hint for the reservation: if asking for it fails, reading goes on and
        // the string grows as needed. The minimum keeps a wrong or changed size from reserving
        // more than the bound plus one byte.
        if (!ec) bytes.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, MaxJournalFileBytes) + 1));
        // Read in pieces up to one byte beyond the bound: a file that grew
        // since its size was looked at is still refused without being read
        // whole.
        std::array<char, 1 << 16> piece;
        // A piece is 65 536 bytes, so the result can pass the bound by up to that much before the
        // loop stops. It is returned as it is, and ReadJournal refuses it by its size.
        while (bytes.size() <= MaxJournalFileBytes) {
            in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
            if (in.bad()) throw ProcError("it cannot be read");
            // The last piece is usually short and sets the stream's end and fail flags, so its
            // bytes are appended before the stream is tested; the other order would lose the end
            // of the file.
            bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
            if (!in) break;
        }
    } catch (const ProcError& e) {
        throw JournalError(name, 0, e.what());
    }
    return bytes;
}

Journal ReadJournalFile(const std::filesystem::path& path) {
    // Both steps name the file in the same way, whether the reading or the content fails.
    return ReadJournal(ReadJournalFileBytes(path), JournalFileName(path));
}

}  // namespace estlab
