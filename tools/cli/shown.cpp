// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cli/shown.h"

#include <cstdint>
#include <cstdio>

namespace estlab::cli {

namespace {

constexpr std::size_t ShownCharacters = 40;

// The length of the valid UTF-8 sequence of a printable character at the
// start of s, or 0.
std::size_t printableSequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b = byte(0);
    if (b >= 0x20 && b < 0x7f) return 1;
    std::size_t n = 0;
    std::uint8_t lo = 0x80, hi = 0xbf;  // range of the second byte
    if (b >= 0xc2 && b <= 0xdf) {
        n = 2;
        if (b == 0xc2) lo = 0xa0;  // C1 controls U+0080..U+009F
    } else if (b >= 0xe0 && b <= 0xef) {
        n = 3;
        if (b == 0xe0) lo = 0xa0;  // overlong forms
        if (b == 0xed) hi = 0x9f;  // surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4;
        if (b == 0xf0) lo = 0x90;
        if (b == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    }
    return n;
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

std::string Shown(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < ShownCharacters) {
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
