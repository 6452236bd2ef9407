// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/output.h"

#include <algorithm>
#include <optional>
#include <string>

namespace estlab::cli {

namespace {

std::string text(float v) { return FloatText(v); }
std::string text(double v) { return DoubleText(v); }
std::string text(std::int16_t v) { return std::to_string(v); }

template <typename T>
std::string optionalText(const std::optional<T>& v) {
    return v ? text(*v) : "null";
}

std::size_t lengthOf(const ColumnValues& values) {
    return std::visit([](const auto& v) { return v.size(); }, values);
}

// Entry i as JSON writes it ("null" when not finite).
std::string jsonCell(const ColumnValues& values, std::size_t i) {
    return std::visit([i](const auto& v) { return text(v[i]); }, values);
}

// Entry i as CSV writes it: empty past the column's end or when not finite.
std::string csvCell(const ColumnValues& values, std::size_t i) {
    return std::visit(
        [i](const auto& v) -> std::string {
            if (i >= v.size()) return "";
            std::string t = text(v[i]);
            return t == "null" ? "" : t;
        },
        values);
}

}  // namespace

void WriteJson(std::ostream& out, const Report& r) {
    const Parameters& p = r.parameters;
    out << "{\n";
    out << "  \"seed\": " << r.seed << ",\n";
    out << "  \"true_mean\": " << FloatText(r.trueMean) << ",\n";
    out << "  \"parameters\": {\"N\": " << optionalText(p.N) << ", \"M\": " << optionalText(p.M)
        << ", \"step\": " << optionalText(p.step) << ", \"tau\": " << optionalText(p.tau)
        << ", \"beta\": " << optionalText(p.beta) << ", \"confidence_factor\": " << optionalText(p.confidenceFactor)
        << "},\n";
    out << "  \"readouts\": ";
    if (r.readouts) {
        const Readouts& o = *r.readouts;
        out << "{\"grand_mean\": " << FloatText(o.grandMean) << ", \"sko\": " << FloatText(o.sko)
            << ", \"half_width\": " << FloatText(o.halfWidth)
            << ", \"variance_estimate\": " << DoubleText(o.varianceEstimate)
            << ", \"variance_of_variance\": " << DoubleText(o.varianceOfVariance) << "}";
    } else {
        out << "null";
    }
    out << ",\n";
    out << "  \"random\": [";
    for (std::size_t i = 0; i < r.random.size(); ++i) {
        const Draws& d = r.random[i];
        out << (i ? ",\n    " : "\n    ") << "{\"action\": \"" << ActionName(d.action) << "\", \"draws\": [";
        for (std::size_t k = 0; k < d.values.size(); ++k) out << (k ? ", " : "") << FloatText(d.values[k]);
        out << "]}";
    }
    out << (r.random.empty() ? "]" : "\n  ]");
    for (const Column& c : r.columns) {
        out << ",\n  \"" << DumpName(c.name) << "\": [";
        const std::size_t n = lengthOf(c.values);
        for (std::size_t i = 0; i < n; ++i) out << (i ? ",\n    " : "\n    ") << jsonCell(c.values, i);
        out << (n ? "\n  ]" : "]");
    }
    out << "\n}\n";
}

void WriteCsv(std::ostream& out, const Report& r) {
    out << "# seed: " << r.seed << "\n";
    out << "# true_mean: " << FloatText(r.trueMean) << "\n";
    std::size_t rows = 0;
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
