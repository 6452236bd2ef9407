// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/variantlist.h"

#include <cstddef>
#include <optional>

#include "core/session.h"

namespace estlab {

// Walks the text from comma to comma, expands each item into its variants and throws at the first
// item it refuses, so no partial list is returned.
std::vector<int> ParseVariantList(std::string_view text) {
    std::vector<int> variants;
    std::vector<bool> listed(static_cast<std::size_t>(MaxVariant) + 1, false);
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const std::size_t dash = item.find('-');
        // Without a dash, npos makes substr take the whole item, and "8" becomes the range 8 to 8.
        const std::optional<int> first = ParseVariant(item.substr(0, dash));
        const std::optional<int> last = dash == std::string_view::npos ? first : ParseVariant(item.substr(dash + 1));
        if (!first || !last) throw VariantListRefused();
        if (*last < *first) throw VariantListRefused(std::string(item));
        for (int k = *first; k <= *last; ++k) {
            // Overlaps add nothing twice: "1-3,2-5" gives 1, 2, 3, then 4, 5.
            if (!listed[static_cast<std::size_t>(k)]) variants.push_back(k);
            listed[static_cast<std::size_t>(k)] = true;
        }
        if (comma == std::string_view::npos) break;
        // After a trailing comma start equals text.size(), which substr accepts, so an empty item
        // is still parsed.
        start = comma + 1;
    }
    return variants;
}

}  // namespace estlab
