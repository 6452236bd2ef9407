// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/output.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/jsonline.h"

namespace estlab::cli {

namespace {

// Writes a finished run's report as one JSON document or as CSV columns. Both writers go through
// the report's columns, whose values are a variant of number vectors, and std::visit picks the
// overload for the element type, so a new element type needs an overload of both text and
// writeNumber. The JSON side builds its text in memory and sends it out at the end, while the CSV
// side writes to the stream as it goes. Neither changes the report.
std::string text(float v) { return FloatText(v); }
std::string text(double v) { return DoubleText(v); }
std::string text(std::int16_t v) { return std::to_string(v); }

std::size_t lengthOf(const ColumnValues& values) {
    return std::visit([](const auto& v) { return v.size(); }, values);
}

// Entry i as CSV writes it: empty past the column's end or when not finite.
std::string csvCell(const ColumnValues& values, std::size_t i) {
    return std::visit(
        [i](const auto& v) -> std::string {
            // Columns may differ in length, and WriteCsv asks each one for rows up to the longest.
            if (i >= v.size()) return "";
            std::string t = text(v[i]);
            // The number texts spell a value that has no digits as "null"; a CSV field shows it as
            // blank instead, the same as a missing entry.
            return t == "null" ? "" : t;
        },
        values);
}

// A float or a double at the digits FloatText and DoubleText write; a whole
// number as it is.
void writeNumber(JsonWriter& w, float v) { w.digits(v, 9); }
void writeNumber(JsonWriter& w, double v) { w.digits(v, 17); }
void writeNumber(JsonWriter& w, std::int16_t v) { w.number(v); }

template <typename T>
void writeOptional(JsonWriter& w, const std::optional<T>& v) {
    // An unset parameter keeps its key with the value null, so the set of keys does not depend on
    // the run.
    if (v) {
        writeNumber(w, *v);
    } else {
        w.null();
    }
}

}  // namespace

void WriteJson(std::ostream& out, const Report& r) {
    using Layout = JsonWriter::Layout;
    // The writer appends to this string, which must outlive it; the stream sees nothing until the
    // document is closed.
    std::string json;
    JsonWriter w(json, JsonWriter::Spacing::Spaced);
    w.beginObject(Layout::Lines);
    w.key("seed");
    w.number(r.seed);
    w.key("true_mean");
    writeNumber(w, r.trueMean);
    const Parameters& p = r.parameters;
    w.key("parameters");
    w.beginObject();
    w.key("N");
    writeOptional(w, p.N);
    w.key("M");
    writeOptional(w, p.M);
    w.key("step");
    writeOptional(w, p.step);
    w.key("tau");
    writeOptional(w, p.tau);
    w.key("beta");
    writeOptional(w, p.beta);
    w.key("confidence_factor");
    writeOptional(w, p.confidenceFactor);
    w.endObject();
    w.key("readouts");
    // A run without read-outs gets a single null here, not an object of nulls.
    if (r.readouts) {
        const Readouts& o = *r.readouts;
        w.beginObject();
        w.key("grand_mean");
        writeNumber(w, o.grandMean);
        w.key("sko");
        writeNumber(w, o.sko);
        w.key("half_width");
        writeNumber(w, o.halfWidth);
        w.key("variance_estimate");
        writeNumber(w, o.varianceEstimate);
        w.key("variance_of_variance");
        writeNumber(w, o.varianceOfVariance);
        w.endObject();
    } else {
        w.null();
    }
    w.key("random");
    w.beginArray(Layout::Lines);
    for (const Draws& d : r.random) {
        w.beginObject();
        w.key("action");
        w.string(ActionName(d.action));
        w.key("draws");
        w.beginArray();
        for (float v : d.values) writeNumber(w, v);
        w.endArray();
        w.endObject();
    }
    w.endArray();
    // Each column becomes a key of the outermost object, beside "seed" and "random", so a dumped
    // name must not equal one of the keys above.
    for (const Column& c : r.columns) {
        w.key(DumpName(c.name));
        w.beginArray(Layout::Lines);
        std::visit(
            [&w](const auto& values) {
                for (const auto v : values) writeNumber(w, v);
            },
            c.values);
        w.endArray();
    }
    w.endObject();
    json += '\n';
    out << json;
}

void WriteCsv(std::ostream& out, const Report& r) {
    out << "# seed: " << r.seed << "\n";
    out << "# true_mean: " << FloatText(r.trueMean) << "\n";
    std::size_t rows = 0;
    // One pass writes the header and finds the longest column: lengths 3 and 5 give 5 rows, the
    // first column blank in the last two. Without columns the header is an empty line and no row
    // follows.
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        out << (i ? "," : "") << DumpName(r.columns[i].name);
        rows = std::max(rows, lengthOf(r.columns[i].values));
    }
    out << "\n";
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < r.columns.size(); ++i) out << (i ? "," : "") << csvCell(r.columns[i].values, row);
        out << "\n";
    }
}

}  // namespace estlab::cli
