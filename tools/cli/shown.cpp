// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/shown.h"

#include <cstdint>
#include <cstdio>

#include "core/textfile.h"

namespace estlab::cli {

namespace {

constexpr std::size_t ShownCharacters = 40;

// The length of the valid UTF-8 sequence of a printable character at the
// start of s, or 0: no C0 or C1 control character, no DEL.
std::size_t printableSequence(std::string_view s) {
    const auto b = static_cast<std::uint8_t>(s[0]);
    if (b < 0x20 || b == 0x7f) return 0;
    // U+0080..U+009F are C2 80..C2 9F.
    if (b == 0xc2 && s.size() > 1 && static_cast<std::uint8_t>(s[1]) < 0xa0) return 0;
    return Utf8SequenceAt(s);
}

// The code point of a valid UTF-8 sequence of n bytes.
std::uint32_t codePoint(std::string_view s, std::size_t n) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[i])); };
    std::uint32_t c = n == 2 ? byte(0) & 0x1f : n == 3 ? byte(0) & 0x0f : byte(0) & 0x07;
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (byte(i) & 0x3f);
    return c;
}

// Characters that print as nothing or as a plain space, so a reader could
// not tell them from none or from a space: other spaces, joiners,
// direction marks, the byte-order mark.
bool invisible(std::uint32_t c) {
    return c == 0x00a0 || c == 0x00ad || c == 0x034f || c == 0x061c || c == 0x1680 || c == 0x180e ||
           (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) || (c >= 0x205f && c <= 0x206f) ||
           c == 0x3000 || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb);
}

}  // namespace

std::string Shown(std::string_view text) { return ShownUpTo(text, ShownCharacters); }

std::string ShownWhole(std::string_view text) { return ShownUpTo(text, text.size()); }

std::string ShownUpTo(std::string_view text, std::size_t shownCharacters) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < shownCharacters) {
        const std::size_t n = printableSequence(text.substr(i));
        if (n > 1 && invisible(codePoint(text.substr(i), n))) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(codePoint(text.substr(i), n)));
            out += escaped;
            i += n;
        } else if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            const auto b = static_cast<std::uint8_t>(text[i]);
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xf];
            ++i;
        }
        ++characters;
    }
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace estlab::cli
