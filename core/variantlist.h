// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list of the lab's variants as a teacher writes it for a key: ranges
// A-B and single variants K separated by commas ("1-30", "1-5,8,10-12"),
// each from MinVariant to MaxVariant.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace estlab {

// A list that is not one; `range` is the item of a range that ends before
// it starts (empty for any other fault).
class VariantListRefused : public std::invalid_argument {
public:
    explicit VariantListRefused(std::string range = {})
        : std::invalid_argument("not a list of variants"), range_(std::move(range)) {}
    const std::string& range() const { return range_; }

private:
    std::string range_;
};

// The variants in the order first listed, each once.
std::vector<int> ParseVariantList(std::string_view text);

}  // namespace estlab
