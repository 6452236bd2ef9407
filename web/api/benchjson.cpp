// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/api/benchjson.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

#include "core/abouttext.h"
#include "core/benchlayout.h"
#include "core/benchlists.h"
#include "core/chartlook.h"
#include "core/dialogtexts.h"
#include "core/journalfile.h"
#include "core/state.h"
#include "web/api/chartaxesjson.h"

namespace estlab {

// The separator comes from the last byte of `out`: no comma at the start or right after an opening
// bracket, a comma otherwise. So "{" grows to {"ok": and {"ok":false grows to {"ok":false,"error":
// with no first-member flag to carry. After a key the caller must append exactly one complete
// value before the next key; with none, the ':' left at the end would get a comma after it.
void JsonKey(std::string& out, std::string_view name) {
    if (!out.empty() && out.back() != '{' && out.back() != '[') out += ',';
    AppendJsonString(out, name);
    out += ':';
}
// The words true and false are written bare, without AppendJsonString, because a quoted "false"
// would reach a script as a non-empty string and count as true.
void JsonBoolean(std::string& out, std::string_view name, bool value) {
    JsonKey(out, name);
    out += value ? "true" : "false";
}
void JsonText(std::string& out, std::string_view name, std::string_view value) {
    JsonKey(out, name);
    AppendJsonString(out, value);
}

// The member "ok" tells a refusal from a result: here it is false and "error" holds the reason,
// while ReportJson and AboutJson open with "ok" true. The text passes through AppendJsonString, so
// `why` may be any message and need not be escaped beforehand.
std::string RefusalJson(const std::string& why) {
    std::string out = "{";
    JsonBoolean(out, "ok", false);
    JsonText(out, "error", why);
    return out + "}";
}

// Adds one member to an object the caller has already opened and will close. With no messages the
// member is still written, as an empty array, so a reader can loop over it without testing for its
// presence.
void AppendMessagesJson(std::string& out, const std::vector<std::string>& messages) {
    JsonKey(out, "messages");
    out += '[';
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, messages[i]);
    }
    out += ']';
}

// Appends a bare object, with no key and no comma before it, so the caller writes whatever must
// stand in front. The opening brace also restarts JsonKey's comma rule, which lets the members
// follow without regard to what `out` held before.
void AppendChartJson(std::string& out, const ChartContent& c, ChartValuesForm form) {
    out += '{';
    JsonText(out, "title", c.title);
    JsonText(out, "xTitle", c.xTitle);
    JsonText(out, "yTitle", c.yTitle);
    JsonText(out, "kind", c.kind == ChartKind::Histogram ? "histogram" : "curves");
    JsonKey(out, "sets");
    out += '[';
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
        if (i) out += ',';
        out += '{';
        JsonText(out, "name", c.sets[i].name);
        JsonText(out, "style", c.sets[i].style == SetStyle::Theory ? "theory" : "measured");
        out += '}';
    }
    out += ']';
    JsonNumber(out, "pointsPerSet", c.pointsPerSet);
    // With ChartValuesForm::Apart the numbers stay out of the text and only their count is given.
    // ChartValuesOf returns one float per entry of the same vector, so "valueCount" is also the
    // length of its result; a change to one must keep the other in step.
    if (form == ChartValuesForm::Apart) {
        JsonNumber(out, "valueCount", c.values.size());
    } else {
        JsonKey(out, "values");
        out += '[';
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (i) out += ',';
            // This tests whether the optional holds a number, not whether the number is zero. A
            // gap is written as null instead of being skipped, so later values keep their index:
            // 1, gap, 0 becomes [1,null,0].
            if (c.values[i]) {
                AppendJsonNumber(out, *c.values[i]);
            } else {
                out += "null";
            }
        }
        out += ']';
    }
    JsonKey(out, "labels");
    out += '[';
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, c.labels[i]);
    }
    out += ']';
    JsonNumber(out, "step", c.step);
    JsonNumber(out, "halfStep", c.halfStep);
    JsonBoolean(out, "markers", c.look.markers);
    JsonKey(out, "axes");
    AppendChartAxesJson(out, c);
    out += '}';
}

// The counterpart of "values" for the form that sends numbers apart. A plain float has no empty
// state, so a gap becomes a quiet NaN and keeps its place in the order. NaN is unequal even to
// itself, so a reader must look for gaps with an is-NaN test, not with ==.
std::vector<float> ChartValuesOf(const ChartContent& chart) {
    std::vector<float> values;
    values.reserve(chart.values.size());
    for (const std::optional<float>& v : chart.values) {
        values.push_back(v ? *v : std::numeric_limits<float>::quiet_NaN());
    }
    return values;
}

namespace {

// These words are part of the JSON, so renaming one changes what its readers must match. A kind
// without a case falls through to the empty string, so a new ControlKind needs its line here.
const char* kindName(ControlKind k) {
    switch (k) {
        case ControlKind::Panel: return "panel";
        case ControlKind::Frame: return "frame";
        case ControlKind::Button: return "button";
        case ControlKind::Combo: return "combo";
        case ControlKind::Option: return "option";
        case ControlKind::Check: return "check";
        case ControlKind::Label: return "label";
        case ControlKind::ReadOut: return "readout";
        case ControlKind::Picture: return "picture";
        case ControlKind::Line: return "line";
    }
    return "";
}

// The Ctrl and F1 entries name the exact keys, while the Standard ones give just a word for the
// action and leave the key combination to the reader. MenuKey::None and a value without a case
// both give an empty string.
const char* menuKeyName(MenuKey k) {
    switch (k) {
        case MenuKey::None: return "";
        case MenuKey::CtrlT: return "Ctrl+T";
        case MenuKey::CtrlN: return "Ctrl+N";
        case MenuKey::F1: return "F1";
        case MenuKey::StandardSave: return "save";
        case MenuKey::StandardOpen: return "open";
        case MenuKey::StandardPrint: return "print";
    }
    return "";
}

// Writes the colour as a bare array in the order red, green, blue, for places where a key is
// already written or none is wanted; rgb() puts the key in front. The casts hand AppendJsonNumber
// an int whatever type the channels are stored in.
void rgbValue(std::string& out, Rgb c) {
    out += '[';
    AppendJsonNumber(out, static_cast<int>(c.r));
    out += ',';
    AppendJsonNumber(out, static_cast<int>(c.g));
    out += ',';
    AppendJsonNumber(out, static_cast<int>(c.b));
    out += ']';
}

void rgb(std::string& out, std::string_view name, Rgb c) {
    JsonKey(out, name);
    rgbValue(out, c);
}

// A list's items, for the page's drop-down (a combo of the layout by its
// object name; none for another control).
std::vector<std::string_view> listItems(std::string_view name) {
    // The table holds pointers, so no list is copied to search it. The returned views own no
    // characters either: they point into the text of the lists, which must outlive them.
    const std::pair<const char*, const BenchList*> lists[] = {
        {"ComN", &NList}, {"ComM", &MList}, {"ComTysred", &StepList}, {"ComBeta", &BetaList},
        {"ComTkorr", &CorrelationTimeList}};
    for (const auto& [listName, list] : lists) {
        if (name == listName) return {list->items.begin(), list->items.end()};
    }
    std::vector<std::string_view> items;
    // The signal kinds are structures with a text field, not a BenchList, so they cannot go in the
    // table above and their texts are gathered one by one. Any name still unmatched here leaves
    // with an empty vector.
    if (name == "ComSignal") {
        for (const SignalKindItem& item : SignalKindItems) items.emplace_back(item.text);
    }
    return items;
}

// The coverage picture's colours, by their palette index.
constexpr PaletteColour kPalette[] = {PaletteColour::Black, PaletteColour::Blue, PaletteColour::Green,
                                      PaletteColour::LightCyan, PaletteColour::LightRed};

}  // namespace

// Adds the member "view" to the object the caller has open. Lists, displays and read-outs carry no
// names in BenchView; their names come from parallel tables by index. Reordering one side alone
// would put values under the wrong control, and a name table shorter than its array would be read
// past its end.
void AppendViewJson(std::string& out, const BenchView& v) {
    JsonKey(out, "view");
    out += '{';
    JsonKey(out, "lists");
    out += '{';
    for (std::size_t i = 0; i < v.lists.size(); ++i) {
        JsonKey(out, ListControlNames[i]);
        out += '{';
        JsonText(out, "text", v.lists[i].text);
        JsonBoolean(out, "enabled", v.lists[i].enabled);
        out += '}';
    }
    out += '}';
    JsonKey(out, "displaysOffered");
    out += '{';
    for (std::size_t i = 0; i < v.displayOffered.size(); ++i) JsonBoolean(out, DisplayOptionNames[i], v.displayOffered[i]);
    out += '}';
    JsonKey(out, "display");
    // Displays are numbered from 1 and the name table from 0: display 1 takes entry 0 and
    // DisplayCount takes the last. Zero or any other number outside the range becomes null, and
    // the check must come before the lookup.
    if (v.display >= 1 && v.display <= DisplayCount) {
        AppendJsonString(out, DisplayOptionNames[v.display - 1]);
    } else {
        out += "null";
    }
    JsonKey(out, "task");
    // Same numbering from 1 as the display, but the upper limit is the size of the table itself,
    // so a task added to TaskItemNames is accepted without a change here.
    if (v.task >= 1 && v.task <= static_cast<int>(std::size(TaskItemNames))) {
        AppendJsonString(out, TaskItemNames[v.task - 1]);
    } else {
        out += "null";
    }
    JsonBoolean(out, "severalCurves", v.severalCurves);
    JsonKey(out, "readouts");
    out += '{';
    for (std::size_t i = 0; i < v.readouts.size(); ++i) JsonText(out, ReadoutControlNames[i], v.readouts[i]);
    out += '}';
    JsonBoolean(out, "chartOpen", v.chartOpen);
    JsonBoolean(out, "coverageOpen", v.coverageOpen);
    JsonText(out, "coverageTitle", v.coverageTitle);
    JsonNumber(out, "cursorSteps", v.cursorSteps);
    out += '}';
}

// The rows go out as an array of name and value pairs, not as one object keyed by name, so their
// order is kept and two rows may share a name.
void AppendRowsJson(std::string& out, std::string_view name, const std::vector<NamedText>& rows) {
    JsonKey(out, name);
    out += '[';
    for (const NamedText& row : rows) {
        // An array element has no key, so JsonKey cannot place its comma. The same look at the
        // last byte does it: '[' means the first element, and after an element the text ends in
        // '}'.
        if (out.back() != '[') out += ',';
        out += '{';
        JsonText(out, "name", row.name);
        JsonText(out, "value", row.value);
        out += '}';
    }
    out += ']';
}

std::string ReportJson(const ReportContent& content, const std::vector<ReportPictureText>& pictures) {
    std::string out = "{";
    JsonBoolean(out, "ok", true);
    JsonText(out, "program", content.program);
    JsonText(out, "variant", VariantText(content.variant));
    AppendRowsJson(out, "parameters", content.parameters);
    AppendRowsJson(out, "readouts", content.readouts);
    JsonKey(out, "pictures");
    out += '[';
    // The pictures are described by their texts alone; no image data goes into this answer.
    for (const ReportPictureText& picture : pictures) {
        if (out.back() != '[') out += ',';
        out += '{';
        JsonText(out, "window", picture.window);
        JsonText(out, "display", picture.display);
        JsonText(out, "title", picture.title);
        out += '}';
    }
    out += ']';
    // The report's fixed texts, as the desktop prints them.
    JsonKey(out, "texts");
    // Several keys here repeat those above, such as "variant", "program" and "parameters". Above
    // they hold the report's data, here the captions printed beside it; the nested object keeps
    // the two apart.
    out += '{';
    JsonText(out, "heading", ReportHeading);
    JsonText(out, "lab", ReportLabTitle);
    JsonText(out, "date", ReportDateCaption);
    JsonText(out, "variant", ReportVariantCaption);
    JsonText(out, "program", ReportProgramCaption);
    JsonText(out, "parameters", ReportParametersTitle);
    JsonText(out, "readouts", ReportReadoutsTitle);
    JsonText(out, "window", ReportWindowCaption);
    JsonText(out, "untitled", ReportUntitledWindow);
    JsonText(out, "noWindows", ReportNoWindowsText);
    JsonText(out, "student", ReportStudentCaption);
    JsonText(out, "group", ReportGroupCaption);
    JsonText(out, "conclusions", ReportConclusionsCaption);
    JsonText(out, "continued", ReportContinuedCaption);
    out += '}';
    return out + "}";
}

// The optional is passed on as it is, so the wording for a missing variant is decided by
// AboutVariantText and "variant" is written in either case.
std::string AboutJson(std::optional<int> variant) {
    std::string out = "{";
    JsonBoolean(out, "ok", true);
    JsonText(out, "title", AboutTitle);
    JsonText(out, "lab", AboutLabText);
    JsonText(out, "version", AboutVersionText);
    JsonText(out, "performers", AboutPerformersText);
    JsonText(out, "licence", AboutLicenceText);
    JsonText(out, "variant", AboutVariantText(variant));
    JsonText(out, "button", AboutOkText);
    return out + "}";
}

// Takes no state: it describes the bench as designed, while what changes in use, such as a list's
// current text or whether it is enabled, goes out through AppendViewJson. Unlike the report and
// about answers it has no "ok" member.
std::string LayoutJson() {
    std::string out = "{";
    JsonText(out, "title", BenchWindowTitle);
    JsonKey(out, "scale");
    out += '{';
    // The sizes named in twips need this factor to become pixels: at 15 twips per pixel, for
    // instance, a width of 255 twips is 17 pixels.
    JsonNumber(out, "twipsPerPixel", DesignTwipsPerPixel);
    JsonNumber(out, "pointSize", DesignPointSize);
    JsonNumber(out, "benchWidth", BenchWidthTwips);
    JsonNumber(out, "benchHeight", BenchHeightTwips);
    JsonNumber(out, "left", BenchLeftTwips);
    JsonNumber(out, "top", BenchTopTwips);
    out += '}';
    JsonKey(out, "colours");
    out += '{';
    rgb(out, "window", WindowColour);
    rgb(out, "text", TextColour);
    rgb(out, "panel", PanelColour);
    rgb(out, "screen", ScreenColour);
    rgb(out, "darkBlueText", DarkBlueTextColour);
    rgb(out, "line", LineColour);
    rgb(out, "readOut", ReadOutColour);
    rgb(out, "nListBase", NListBaseColour);
    rgb(out, "focus", FocusColour);
    out += '}';
    JsonKey(out, "palette");
    out += '{';
    // The keys are the palette indices written as decimal text, since a JSON key must be a string.
    // Just the colours listed in kPalette are sent, so a reader must look them up by key and not
    // by position.
    for (PaletteColour c : kPalette) rgb(out, std::to_string(static_cast<int>(c)), PaletteRgb(c));
    out += '}';
    // How the charts look (core/chartlook.h), as the desktop draws them.
    JsonKey(out, "chartLook");
    // Opens two levels at once by hand: the chartLook object and the array in it. The bracket
    // after the loop closes the array; the object stays open until the "]}" that ends gridDash.
    out += "{\"setColours\":[";
    for (std::size_t i = 0; i < std::size(ChartSetColours); ++i) {
        if (i) out += ',';
        rgbValue(out, ChartSetColours[i]);
    }
    out += ']';
    rgb(out, "theory", ChartTheoryColour);
    JsonNumber(out, "lineWidth", ChartLineWidth);
    JsonNumber(out, "barFillAlpha", ChartBarFillAlpha);
    rgb(out, "grid", ChartGridColour);
    JsonKey(out, "gridDash");
    out += '[';
    AppendJsonNumber(out, ChartGridDash);
    out += ',';
    AppendJsonNumber(out, ChartGridGap);
    out += "]}";
    JsonText(out, "hiddenReadout", HiddenReadoutName);
    // The page's own dialogs in the desktop's words (core/dialogtexts.h):
    // the progress line after the caption of what runs, around its two
    // numbers, and once a stop is asked for.
    JsonKey(out, "dialogs");
    out += '{';
    JsonText(out, "title", DialogTitle);
    JsonText(out, "stop", StopStudyText);
    const PassLineParts pass = PassLineAround({});
    // The order of the three pieces is the contract: the line reads first piece, number of the
    // pass, second piece, number of passes, third piece.
    JsonKey(out, "passLine");
    out += '[';
    AppendJsonString(out, pass.beforePass);
    out += ',';
    AppendJsonString(out, pass.beforePasses);
    out += ',';
    AppendJsonString(out, pass.after);
    out += ']';
    JsonText(out, "stopping", StoppingLine({}));
    out += '}';
    JsonKey(out, "containers");
    out += '[';
    for (const LayoutContainer& container : BenchContainers) {
        if (out.back() != '[') out += ',';
        out += '{';
        JsonKey(out, "name");
        // An unnamed container keeps its "name" key with null, so the pointer is tested before any
        // text is made from it.
        if (container.name) {
            AppendJsonString(out, container.name);
        } else {
            out += "null";
        }
        JsonKey(out, "controls");
        out += '[';
        for (const LayoutControl& c : container.controls) {
            if (out.back() != '[') out += ',';
            out += '{';
            JsonText(out, "name", c.name);
            JsonText(out, "kind", kindName(c.kind));
            JsonNumber(out, "left", c.left);
            JsonNumber(out, "top", c.top);
            JsonNumber(out, "width", c.width);
            JsonNumber(out, "height", c.height);
            JsonText(out, "text", c.text);
            JsonBoolean(out, "enabled", c.enabled);
            JsonKey(out, "tab");
            // The key is written for each control, with null where the kind takes no focus, so a
            // stored tab number that has no effect is not mistaken for a place in the tab order.
            if (TakesFocus(c.kind)) {
                AppendJsonNumber(out, c.tab);
            } else {
                out += "null";
            }
            // Unlike "name" and "tab", "caption" and "panel" are left out altogether when the
            // lookup returns a null pointer, so a reader must test for the key itself.
            if (const char* caption = CaptionLabelOf(c.name)) JsonText(out, "caption", caption);
            if (const char* panel = OptionPanelOf(c.name)) JsonText(out, "panel", panel);
            // The loop does not stop at the first match, because a control may have one row for
            // its text and another for its field. Two rows with the same role would write the same
            // key twice. The string_view makes the comparison go by characters rather than by
            // pointer.
            for (const ControlColour& own : ControlColours) {
                if (std::string_view(own.control) == c.name) {
                    rgb(out, own.role == ColourRole::Text ? "textColour" : "fieldColour", own.colour);
                }
            }
            // Other kinds get no "items" key. A combo whose name listItems does not know gets an
            // empty array, so a new combo needs an entry there too.
            if (c.kind == ControlKind::Combo) {
                JsonKey(out, "items");
                out += '[';
                for (std::string_view item : listItems(c.name)) {
                    if (out.back() != '[') out += ',';
                    AppendJsonString(out, item);
                }
                out += ']';
            }
            out += '}';
        }
        out += ']';
        JsonKey(out, "readingOrder");
        out += '[';
        // The numbers are positions in the "controls" array just written, so both must come from
        // the same unsorted container.controls: [2,0,1] would mean that controls[2] is read first.
        for (std::size_t index : ReadingOrder(container.controls)) {
            if (out.back() != '[') out += ',';
            AppendJsonNumber(out, static_cast<int>(index));
        }
        out += "]}";
    }
    out += ']';
    JsonKey(out, "menus");
    out += '[';
    for (const BenchMenu& m : BenchMenus) {
        if (out.back() != '[') out += ',';
        out += '{';
        JsonText(out, "name", m.name);
        JsonText(out, "title", m.title);
        JsonKey(out, "items");
        out += '[';
        for (const MenuItem& i : m.items) {
            if (out.back() != '[') out += ',';
            // The test must come before the name is used as text. The null still counts as an
            // element: the text then ends in 'l', not '[', so the next item gets its comma.
            if (!i.name) {
                out += "null";  // a separator
                continue;
            }
            out += '{';
            JsonText(out, "name", i.name);
            JsonText(out, "text", i.text);
            JsonText(out, "key", menuKeyName(i.key));
            JsonBoolean(out, "checkable", i.checkable);
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return out + "}";
}

}  // namespace estlab
