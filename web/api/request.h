// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A request of a front end that passes only strings: one JSON object on one
// line (core/jsonline.h), read member by member, each complaint a
// RequestRefused that the entry point answers as {"ok":false,"error":…}.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/jsonline.h"

namespace estlab {

// A request refused: why, in plain English, for the page's developer.
class RequestRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WebRequest : public JsonFields {
public:
    // Throws RequestRefused for a text that is not UTF-8 or no object on
    // one line.
    explicit WebRequest(std::string_view text) : WebRequest(parsed(text)) {}

    // A whole number may come as its decimal text: JavaScript's numbers
    // hold whole numbers up to 2^53 only.
    template <typename Int>
    Int integer(std::string_view key, Int min, Int max) const {
        return integerOrText(key, min, max);
    }
    double real(std::string_view key) const { return JsonFields::real<double>(key); }

private:
    void refuse(const std::string& reason) const override { throw RequestRefused(reason); }

    // The object lives on the heap, so that the fields it is read by can
    // be given it before the member that owns it is made.
    explicit WebRequest(std::unique_ptr<const JsonValue> object) : JsonFields(*object), object_(std::move(object)) {}

    static std::unique_ptr<const JsonValue> parsed(std::string_view text) {
        if (const std::size_t bad = InvalidUtf8At(text); bad != std::string_view::npos) {
            throw RequestRefused("the request is not UTF-8 text (at byte " + std::to_string(bad + 1) + ")");
        }
        try {
            return std::make_unique<const JsonValue>(ParseJsonLine(text));
        } catch (const JsonLineError& e) {
            throw RequestRefused("the request is no JSON object on one line: " + e.reason());
        }
    }

    std::unique_ptr<const JsonValue> object_;
};

}  // namespace estlab
